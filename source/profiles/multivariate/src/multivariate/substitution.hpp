// Linear change of variables g(y) = f(A·y) and its independent replay.
//
// Row i of the N × N matrix writes the old variable x_i in terms of the new
// ones, x_i = Σ_j A[i][j]·y_j. Every matrix is allowed, singular ones too.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "multivariate/sparse.hpp"

namespace quorvatrine::multivariate {

template <std::size_t N>
using SubstitutionMatrix = std::array<std::array<Rational128, N>, N>;

namespace sparse {

// Expands f(A·y) term by term in the two scratch buffers (used alternately)
// and accumulates each expansion into `out`; answers the terms written.
template <std::size_t N>
MultivariateResult<std::size_t> substitute_into(const SparsePolynomial<N>& f, const SubstitutionMatrix<N>& matrix,
                                                std::span<SparseTerm<N>> out, std::span<SparseTerm<N>> first_scratch,
                                                std::span<SparseTerm<N>> second_scratch, const SparseLimits& limits);

// Whether g(y) = f(A·y), compared exactly at the C(h + N, N) nonnegative
// integer points whose coordinates sum to at most h, h the larger degree; two
// polynomials of total degree at most h that agree there are equal.
template <std::size_t N>
MultivariateResult<bool> check_substitution(const SparsePolynomial<N>& f, const SubstitutionMatrix<N>& matrix,
                                            const SparsePolynomial<N>& g, const SparseLimits& limits);

}  // namespace sparse
}  // namespace quorvatrine::multivariate
