// The orthogonal-polynomial operation of "core_ops": "laguerre" builds the
// monic Laguerre polynomial of a degree, re-checks it coefficient by
// coefficient, and answers it with the squared norm of the monic polynomial
// of that degree for the weight e^(−2δx) on [0, ∞).
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult laguerre(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
