// Exact LU factorisation and solve over Rational128 in caller slices.
//
// lu_factor_into factors an n x n row-major block in place as P M = L U
// (Doolittle elimination, pivot = first nonzero entry at or below the
// diagonal, never chosen by size): L unit lower triangular stored below the
// diagonal, U on and above it, (P M)[i] = M[permutation[i]]. A singular block
// answers false, not an error. lu_solve_into solves M z = c from those
// factors. Arithmetic failures are the bare WideError, after which the
// slices hold unspecified values. Lengths are checked before the first write
// (DimensionMismatch); nothing is allocated.
#pragma once

#include <cstddef>
#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::solve {

// The order n is the length of `permutation`; `block` holds at least n·n entries.
Result<bool, WideError> lu_factor_into(std::span<Rational128> block, std::span<std::size_t> permutation);

// Solves M·out = (rhs[0], ..., rhs[r − 1]) for the factors of M; r is the
// length of `permutation`, `lu` holds at least r·r entries, `out` exactly r and every
// permutation entry indexes `rhs`.
Result<void, WideError> lu_solve_into(std::span<const Rational128> lu, std::span<const std::size_t> permutation,
                                      std::span<const Rational128> rhs, std::span<Rational128> out);

}  // namespace quorvatrine::solve
