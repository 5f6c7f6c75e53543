// The orthogonal-polynomial operation of "core_ops": "laguerre" builds the
// monic Laguerre polynomial of a degree, re-checks it coefficient by
// coefficient, and answers it beside the squared norm, under the weight
// e^(−2δx) on [0, ∞), of the monic orthogonal polynomial of that degree.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult laguerre(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
