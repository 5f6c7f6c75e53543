/*
 * Computes the sum, product and partial derivative of sparse polynomials into a caller buffer and
 * answers the number of terms written. Each operation first refuses operands outside the limits,
 * then spends from its own copy of limits.work, paying before each step. The sum and the
 * derivative meet their terms already in canonical order and can append them; the product meets
 * them out of order and has to go through accumulate_term, which merges equal exponent vectors.
 */
#include "multivariate/sparse_arithmetic.hpp"

#include <algorithm>

namespace quorvatrine::multivariate::sparse {

namespace {

// Appends a term to out[0 .. count) unless it is zero; Capacity when the
// output already holds `cap` terms.
template <std::size_t N>
MultivariateResult<void> append_term(std::span<SparseTerm<N>> out, std::size_t& count, std::uint64_t cap,
                                     const SparseTerm<N>& term) {
  // Zero is tested first, so a pair that cancels does not fail on a full output.
  if (term.is_zero()) return {};
  if (count >= cap) return fail(MultivariateError::Capacity);
  out[count++] = term;
  return {};
}

template <std::size_t N>
std::uint64_t output_capacity(std::span<SparseTerm<N>> out, const SparseLimits& limits) {
  return std::min<std::uint64_t>(out.size(), limits.max_terms);
}

}  // namespace

template <std::size_t N>
MultivariateResult<std::size_t> add_into(const SparsePolynomial<N>& left, const SparsePolynomial<N>& right,
                                         std::span<SparseTerm<N>> out, const SparseLimits& limits) {
  if (!left.within(limits) || !right.within(limits)) return fail(MultivariateError::Capacity);
  const std::uint64_t cap = output_capacity(out, limits);
  std::uint64_t counter = limits.work;
  std::size_t count = 0;
  auto a = left.terms();
  auto b = right.terms();
  std::size_t i = 0, j = 0;
  // Both inputs are strictly increasing, so taking the smaller head keeps the output strictly
  // increasing too. For N = 1, (1 + 3x^2) + (−3x^2 + x^5) takes 1, drops the cancelled x^2 pair
  // and copies x^5, for 2 + 2 + 1 = 5 units.
  while (i < a.size() && j < b.size()) {
    QUORVATRINE_TRY(charge(counter, UNIT<N>));
    SparseTerm<N> candidate;
    if (a[i].exponents < b[j].exponents) {
      candidate = a[i++];
    } else if (b[j].exponents < a[i].exponents) {
      candidate = b[j++];
    } else {
      candidate.exponents = a[i].exponents;
      candidate.coefficient = QUORVATRINE_TRY_AS(arithmetic_failure, a[i].coefficient.checked_add(b[j].coefficient));
      ++i;
      ++j;
    }
    QUORVATRINE_TRY(append_term(out, count, cap, candidate));
  }
  // At least one of the tails is empty here, and the terms of the other lie above everything
  // already written, so appending keeps the order.
  for (auto rest : {a.subspan(i), b.subspan(j)}) {
    for (const SparseTerm<N>& term : rest) {
      QUORVATRINE_TRY(charge(counter, 1));
      QUORVATRINE_TRY(append_term(out, count, cap, term));
    }
  }
  return count;
}

template <std::size_t N>
MultivariateResult<std::size_t> multiply_into(const SparsePolynomial<N>& left, const SparsePolynomial<N>& right,
                                              std::span<SparseTerm<N>> out, const SparseLimits& limits) {
  if (!left.within(limits) || !right.within(limits)) return fail(MultivariateError::Capacity);
  if (left.terms().empty() || right.terms().empty()) return std::size_t{0};
  std::uint32_t degree;
  // Rational coefficients have no zero divisors, so the product of two nonzero polynomials has
  // exactly this degree and the test turns away no result that would fit.
  if (__builtin_add_overflow(left.degree(), right.degree(), &degree) || degree > limits.max_degree) {
    return fail(MultivariateError::Capacity);
  }
  std::uint64_t counter = limits.work;
  std::size_t count = 0;
  for (const SparseTerm<N>& a : left.terms()) {
    for (const SparseTerm<N>& b : right.terms()) {
      QUORVATRINE_TRY(charge(counter, UNIT<N>));
      SparseTerm<N> product;
      // Each entry is at most the degree sum checked above.
      for (std::size_t k = 0; k < N; ++k) product.exponents[k] = a.exponents[k] + b.exponents[k];
      product.coefficient = QUORVATRINE_TRY_AS(arithmetic_failure, a.coefficient.checked_mul(b.coefficient));
      // The term limit also binds intermediate lengths: (1 + x)(1 − x + x^2) holds three terms
      // after the first row, although the result 1 + x^3 has two.
      QUORVATRINE_TRY(accumulate_term<N>(out, count, product, limits.max_terms, counter));
    }
  }
  return count;
}

template <std::size_t N>
MultivariateResult<std::size_t> partial_derivative_into(const SparsePolynomial<N>& polynomial, std::size_t variable,
                                                        std::span<SparseTerm<N>> out, const SparseLimits& limits) {
  if (variable >= N) return fail(MultivariateError::InvalidDomain);
  if (!polynomial.within(limits)) return fail(MultivariateError::Capacity);
  if (polynomial.terms().empty()) return std::size_t{0};
  const std::uint64_t cap = output_capacity(out, limits);
  std::uint64_t counter = limits.work;
  std::size_t count = 0;
  for (const SparseTerm<N>& term : polynomial.terms()) {
    QUORVATRINE_TRY(charge(counter, UNIT<N>));
    const std::uint32_t e = term.exponents[variable];
    // The term is constant in this variable, so its derivative is zero; going on would wrap e − 1
    // around.
    if (e == 0) continue;
    SparseTerm<N> lowered{QUORVATRINE_TRY_AS(arithmetic_failure, term.coefficient.checked_mul(Rational128::from_integer(e))),
                          term.exponents};
    // Every kept term loses one from the same entry, so order and distinctness carry over and
    // appending is enough. For example, 3x^2·y becomes 6x·y in the first variable.
    lowered.exponents[variable] = e - 1;
    // The coefficient is nonzero, so append_term's capacity test decides.
    QUORVATRINE_TRY(append_term(out, count, cap, lowered));
  }
  return count;
}

// The template bodies live in this .cpp, so other translation units can link only against the
// instances listed here.
#define QUORVATRINE_SPARSE_ARITHMETIC_INSTANCES(N)                                                                  \
  template MultivariateResult<std::size_t> add_into<N>(const SparsePolynomial<N>&, const SparsePolynomial<N>&,      \
                                                       std::span<SparseTerm<N>>, const SparseLimits&);              \
  template MultivariateResult<std::size_t> multiply_into<N>(const SparsePolynomial<N>&, const SparsePolynomial<N>&, \
                                                            std::span<SparseTerm<N>>, const SparseLimits&);         \
  template MultivariateResult<std::size_t> partial_derivative_into<N>(const SparsePolynomial<N>&, std::size_t,      \
                                                                      std::span<SparseTerm<N>>, const SparseLimits&);
QUORVATRINE_SPARSE_ARITHMETIC_INSTANCES(1)
QUORVATRINE_SPARSE_ARITHMETIC_INSTANCES(2)
QUORVATRINE_SPARSE_ARITHMETIC_INSTANCES(3)
QUORVATRINE_SPARSE_ARITHMETIC_INSTANCES(4)
#undef QUORVATRINE_SPARSE_ARITHMETIC_INSTANCES

}  // namespace quorvatrine::multivariate::sparse
