/*
 * Validates sparse polynomials with exact rational coefficients, evaluates them at a point and
 * builds term lists one term at a time. The shared rule is canonical form: exponent vectors
 * strictly increasing and no zero term. create checks it, accumulate_term preserves it and depends
 * on it for its binary search. Evaluation raises each coordinate to its exponent and sums the
 * terms with checked arithmetic, so a step that does not fit becomes an error, not a rounded
 * value. The helpers in sparse spend from the caller's counter, while the class methods start a
 * fresh one from the limits.
 */
#include "multivariate/sparse.hpp"

#include <algorithm>
#include <limits>

#include "support/fault.hpp"

namespace quorvatrine::multivariate {

namespace {

// Saturation keeps a huge price huge; a wrapped product could look cheap and pass charge.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

std::uint64_t saturating_increment(std::uint64_t a) {
  return a == std::numeric_limits<std::uint64_t>::max() ? a : a + 1;
}

}  // namespace

template <std::size_t N>
MultivariateResult<SparsePolynomial<N>> SparsePolynomial<N>::create(std::span<const SparseTerm<N>> terms,
                                                                    const SparseLimits& limits) {
  if (terms.size() > limits.max_terms) return fail(MultivariateError::Capacity);
  if (terms.empty()) return SparsePolynomial(terms, 0);
  std::uint64_t counter = limits.work;
  std::uint32_t degree = 0;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    QUORVATRINE_TRY(charge(counter, UNIT<N>));
    if (terms[i].is_zero()) return fail(MultivariateError::NonCanonicalTerms);
    // Strict comparison with the previous term rejects duplicates as well as wrong order, so
    // checking neighbours is enough for the whole list.
    if (i > 0 && !(terms[i - 1].exponents < terms[i].exponents)) return fail(MultivariateError::NonCanonicalTerms);
    degree = std::max(degree, QUORVATRINE_TRY(sparse::total_degree(terms[i].exponents)));
  }
  // The degree limit is applied after the loop, so a list that is both out of order and too high
  // in degree reports NonCanonicalTerms.
  if (degree > limits.max_degree) return fail(MultivariateError::Capacity);
  return SparsePolynomial(terms, degree);
}

template <std::size_t N>
MultivariateResult<Rational128> SparsePolynomial<N>::evaluate(std::span<const Rational128, N> point,
                                                              const SparseLimits& limits) const {
  // These limits may be tighter than the ones the polynomial was created under, so they are tested
  // again.
  if (!within(limits)) return fail(MultivariateError::Capacity);
  std::uint64_t counter = limits.work;
  return sparse::evaluate_terms<N>(terms_, point, counter);
}

namespace sparse {

MultivariateResult<std::uint32_t> total_degree(std::span<const std::uint32_t> exponents) {
  std::uint32_t sum = 0;
  for (std::uint32_t e : exponents) {
    if (__builtin_add_overflow(sum, e, &sum)) return fail(MultivariateError::Capacity);
  }
  return sum;
}

MultivariateResult<Rational128> rational_pow(const Rational128& x, std::uint32_t e, std::uint64_t& work) {
  Rational128 result = Rational128::ONE;
  // Exponent 0 gives 1 for every x, zero included, and costs nothing, so variables absent from a
  // term are free.
  if (e == 0) return result;
  Rational128 base = x;
  for (;;) {
    QUORVATRINE_TRY(charge(work, 1));
    if (e & 1U) result = QUORVATRINE_TRY_AS(arithmetic_failure, result.checked_mul(base));
    // Returning before another square avoids an Arithmetic failure from a value the result does
    // not need. Exponent 5 takes three rounds: x, then x^4 by two squares, then x · x^4.
    if (e == 1) return result;
    base = QUORVATRINE_TRY_AS(arithmetic_failure, base.checked_mul(base));
    e >>= 1;
  }
}

template <std::size_t N>
MultivariateResult<Rational128> evaluate_terms(std::span<const SparseTerm<N>> terms, std::span<const Rational128, N> point,
                                               std::uint64_t& work) {
  Rational128 sum = Rational128::ZERO;
  for (const SparseTerm<N>& term : terms) {
    QUORVATRINE_TRY(charge(work, UNIT<N>));
    Rational128 value = term.coefficient;
    for (std::size_t k = 0; k < N; ++k) {
      // The term 3·x²·y at (2, 5) goes 3, 12, 60, and its powers cost 2 + 1 units on top of
      // UNIT<2>.
      Rational128 power = QUORVATRINE_TRY(rational_pow(point[k], term.exponents[k], work));
      value = QUORVATRINE_TRY_AS(arithmetic_failure, value.checked_mul(power));
    }
    sum = QUORVATRINE_TRY_AS(arithmetic_failure, sum.checked_add(value));
  }
  return sum;
}

template <std::size_t N>
MultivariateResult<void> accumulate_term(std::span<SparseTerm<N>> buffer, std::size_t& len, const SparseTerm<N>& term,
                                         std::uint64_t cap, std::uint64_t& work) {
  if (term.is_zero()) return {};
  // The price assumes the worst case, a pass over the existing terms plus the new one, and is
  // taken even when the term is simply appended.
  QUORVATRINE_TRY(charge(work, saturating_mul(saturating_increment(len), UNIT<N>)));
  ensure(len <= buffer.size(), "term count beyond its buffer");
  // Being full blocks only a new exponent vector; a term that merges with an existing entry or
  // cancels it is still accepted.
  const bool full = len >= std::min<std::uint64_t>(buffer.size(), cap);

  // Terms arriving in increasing order append without a search.
  if (len == 0 || buffer[len - 1].exponents < term.exponents) {
    if (full) return fail(MultivariateError::Capacity);
    buffer[len++] = term;
    return {};
  }
  auto used = buffer.first(len);
  auto place = std::lower_bound(used.begin(), used.end(), term.exponents,
                                [](const SparseTerm<N>& entry, const Exponents<N>& key) { return entry.exponents < key; });
  if (place != used.end() && place->exponents == term.exponents) {
    // The sum is formed apart from the entry, so a failed addition leaves the buffer as it was.
    Rational128 sum = QUORVATRINE_TRY_AS(arithmetic_failure, place->coefficient.checked_add(term.coefficient));
    if (sum.is_zero()) {
      // A cancelled entry is removed by moving the later ones down, which keeps the list sorted
      // and without zeros.
      std::move(place + 1, used.end(), place);
      --len;
    } else {
      place->coefficient = sum;
    }
    return {};
  }
  if (full) return fail(MultivariateError::Capacity);
  auto grown = buffer.first(len + 1);
  // The ranges overlap, so the tail moves from its end. Inserting exponent 3 into 1, 4, 6 shifts 6
  // and 4 up one slot, then writes 3 at index 1.
  std::move_backward(grown.begin() + (place - used.begin()), grown.end() - 1, grown.end());
  grown[place - used.begin()] = term;
  ++len;
  return {};
}

// The template bodies stand in this source file, so other translation units can link only against
// the sizes instantiated here.
#define QUORVATRINE_SPARSE_INSTANCES(N)                                                                          \
  template MultivariateResult<Rational128> evaluate_terms<N>(std::span<const SparseTerm<N>>,                     \
                                                             std::span<const Rational128, N>, std::uint64_t&);   \
  template MultivariateResult<void> accumulate_term<N>(std::span<SparseTerm<N>>, std::size_t&, const SparseTerm<N>&, \
                                                       std::uint64_t, std::uint64_t&);
QUORVATRINE_SPARSE_INSTANCES(1)
QUORVATRINE_SPARSE_INSTANCES(2)
QUORVATRINE_SPARSE_INSTANCES(3)
QUORVATRINE_SPARSE_INSTANCES(4)
#undef QUORVATRINE_SPARSE_INSTANCES

}  // namespace sparse

// These follow the member definitions because an explicit instantiation covers only members
// already defined at that point.
template class SparsePolynomial<1>;
template class SparsePolynomial<2>;
template class SparsePolynomial<3>;
template class SparsePolynomial<4>;

}  // namespace quorvatrine::multivariate
