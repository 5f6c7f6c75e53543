// Sum, product and partial derivative of sparse polynomials, each written as
// a canonical term sequence to the start of a caller buffer; the answer is the
// number of terms written. On failure the buffer holds unspecified terms.
#pragma once

#include <cstddef>
#include <span>

#include "multivariate/sparse.hpp"

namespace quorvatrine::multivariate::sparse {

// A merge of the two term sequences: u per step while both have terms, one
// unit per leftover term.
template <std::size_t N>
MultivariateResult<std::size_t> add_into(const SparsePolynomial<N>& left, const SparsePolynomial<N>& right,
                                         std::span<SparseTerm<N>> out, const SparseLimits& limits);

// Every pair of terms, u each, summed into `out` by accumulate_term.
template <std::size_t N>
MultivariateResult<std::size_t> multiply_into(const SparsePolynomial<N>& left, const SparsePolynomial<N>& right,
                                              std::span<SparseTerm<N>> out, const SparseLimits& limits);

// The derivative with respect to variable `variable`, u per input term.
template <std::size_t N>
MultivariateResult<std::size_t> partial_derivative_into(const SparsePolynomial<N>& polynomial, std::size_t variable,
                                                        std::span<SparseTerm<N>> out, const SparseLimits& limits);

}  // namespace quorvatrine::multivariate::sparse
