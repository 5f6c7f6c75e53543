// The interpolation and integration operations of "core_ops": "hermite" and
// "integral".
//
// "hermite" interpolates prescribed Taylor coefficients at distinct nodes
// with multiplicities, re-checks the interpolant against every condition
// and answers its coefficients (untrimmed) with the normalized confluent
// Vandermonde determinant. "integral" answers the exact integral of the
// product of two piecewise polynomials, optionally times a piecewise
// weight; it has no separate re-check.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult hermite(const json::Object& arguments);
OperationResult integral(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
