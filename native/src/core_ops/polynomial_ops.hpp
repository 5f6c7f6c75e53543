// The "core_ops" operation "polynomial": dense polynomials over 64-bit
// rationals. "evaluate" answers the value and one derivative at a point;
// "differentiate", "add", "multiply" and "interpolate" answer the resulting
// coefficients cut after the last nonzero one. An interpolant is re-checked
// against every sample before it is answered.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult polynomial(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
