// The Laurent operation of "core_ops": "laurent" adds, subtracts, multiplies
// or inverts exact series and truncated prefixes below a cutoff exponent and
// answers the result, flagged exact or with the exponent it is known below.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult laurent(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
