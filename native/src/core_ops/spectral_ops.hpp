// The metric operations of "core_ops": "eigenvalue" and "residual".
//
// "eigenvalue" brackets, by exact bisection, the index-th generalized
// eigenvalue of a symmetric form relative to a positive definite metric
// (counted from 1 in ascending order, repeated by multiplicity); an exact
// inertia probe proves every bracket end, so there is no separate re-check. "residual" takes
// one metric steepest-descent step for an operator between two spaces with
// their metrics; the step re-verifies its own identities.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult eigenvalue(const json::Object& arguments);
OperationResult residual(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
