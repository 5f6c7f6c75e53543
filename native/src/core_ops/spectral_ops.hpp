// The metric operations of "core_ops": "eigenvalue" and "residual".
//
// "eigenvalue" brackets the index-th generalized eigenvalue (1-based,
// ascending, with multiplicity) of a symmetric form against a positive
// definite metric by exact bisection; every bracket end is proved by an
// exact inertia probe, so there is no separate re-check. "residual" takes
// one metric steepest-descent step for an operator between two spaces with
// their metrics; the step re-verifies its own identities.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult eigenvalue(const json::Object& arguments);
OperationResult residual(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
