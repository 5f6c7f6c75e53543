// The "core_ops" operation "shift": checks a whole-complement core-shift
// certificate given in the request (form, basis, coordinates, leakage bound
// and shift) and answers the verdict: the leakage and the inertia of the
// shifted core when it holds, the reason when it does not. The library call
// is the check; a refused certificate is an answer, not a failure.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult shift(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
