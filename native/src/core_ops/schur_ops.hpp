// The Schur, Gram and inertia operations of "core_ops".
//
// "schur" borders a symmetric matrix with a coupling vector and a corner and
// answers the coupling's canonical response (or its obstruction), adding a
// negative-energy direction of the bordered matrix if one exists.
// "gram" answers the signed Gram block of two vectors under a weight with its
// constructed direction and invariants. "inertia" answers a symmetric
// matrix's inertia together with its congruence factorisation. Each
// re-checks what it built; a re-check that says no is the failure "generated
// certificate failed
// verification", so "verified" is always true in an answer.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult schur(const json::Object& arguments);
OperationResult gram(const json::Object& arguments);
OperationResult inertia(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
