// The Schur, Gram and inertia operations of "core_ops".
//
// "schur" borders a symmetric matrix with a coupling vector and a corner and
// answers the canonical response (or the obstruction) of the coupling, with a
// direction of negative energy of the bordered matrix when there is one.
// "gram" answers the signed Gram block of two vectors under a weight with its
// constructed direction and invariants. "inertia" answers the inertia of a
// symmetric matrix with its congruence factorisation. Each re-checks what it
// built; a re-check that says no is the failure "generated certificate failed
// verification", so "verified" is always true in an answer.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult schur(const json::Object& arguments);
OperationResult gram(const json::Object& arguments);
OperationResult inertia(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
