// The "core_ops" operation "weighted_gram": for weights w (any sign) and two
// vectors x and y of 64-bit rationals, the weighted 2x2 Gram matrix, its
// determinant, the weighted sum of squared 2x2 minors taken over ordered
// pairs of indices, and the signed energy of x + scale·y. Twice the
// determinant is re-checked against the minors (Lagrange's identity) before
// "scale" is read.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult weighted_gram(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
