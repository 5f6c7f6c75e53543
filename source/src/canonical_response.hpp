// The canonical response of a symmetric prepared system: the one solution
// of A x = b that is orthogonal to the kernel of A, with its range
// coordinates alpha, or the checked obstruction of solve::solve_into when
// there is none.
//
// With C the r x (n − r) coefficient table of the system's certificate
// (C[k][t] = coefficients[k·(n − r) + t]) and z the solution of the
// certified block, alpha solves (I + C Cᵀ) alpha = z. Then x is alpha[k] at
// certified column k and the sum over k of alpha[k]·C[k][t] at free column
// t; that choice is what makes x orthogonal to every kernel vector of
// solve::kernel_basis_into.
// The response is re-checked with solve::check_solution before it is
// returned. Everything lives in caller slices; after a failure they hold
// unspecified values, and the obstruction is written only when the answer is
// Inconsistent.
#pragma once

#include <cstddef>
#include <span>

#include "solve.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// Caller scratch: rationals take z (r entries) followed by the LU of
// I + C Cᵀ (r² entries); indices take its permutation (r entries).
struct CanonicalWorkspace {
  std::span<Rational128> rationals;
  std::span<std::size_t> indices;
};

// (r, 0) when r = n, else (r + r², r).
struct CanonicalWorkspaceSize {
  std::size_t rationals = 0;
  std::size_t indices = 0;
  friend bool operator==(const CanonicalWorkspaceSize&, const CanonicalWorkspaceSize&) = default;
};

namespace canonical_response {

// DimensionMismatch when r > n; Arithmetic(Overflow) when a length does not fit.
Result<CanonicalWorkspaceSize, SolveError> canonical_workspace_size(std::size_t columns, std::size_t rank);

// For a symmetric system of order n: b, x and obstruction of n entries,
// alpha of exactly r. A non-symmetric matrix is Arithmetic(InvalidDomain).
// No output or workspace span may overlap another, b or the system's storage.
Result<SolveOutcome, SolveError> canonical_response_into(const LinearSystem& system, std::span<const Rational128> b,
                                                         std::span<Rational128> x, std::span<Rational128> alpha,
                                                         std::span<Rational128> obstruction,
                                                         CanonicalWorkspace workspace);

// Whether x is the response built from alpha and solves A x = b.
Result<bool, SolveError> check_canonical_response(const LinearSystem& system, std::span<const Rational128> b,
                                                  std::span<const Rational128> x,
                                                  std::span<const Rational128> alpha);

}  // namespace canonical_response
}  // namespace quorvatrine
