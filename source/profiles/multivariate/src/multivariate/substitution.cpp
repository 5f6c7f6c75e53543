/*
 * Builds f(A·y) symbolically and, by a separate route, tests a claimed result numerically. The
 * expansion turns each term of f into a product of linear forms, multiplied in one factor at a
 * time between two scratch buffers, and merges the outcome into the output. The test never expands
 * anything: it walks a grid of integer points and compares f at A·y with g at y. Both spend from a
 * local copy of limits.work.
 */
#include "multivariate/substitution.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "support/int128.hpp"

namespace quorvatrine::multivariate::sparse {

namespace {

// C(h + N, N) exactly, or nothing when it does not fit u64.
template <std::size_t N>
std::optional<std::uint64_t> sample_count(std::uint32_t h) {
  // Each prefix C(h + k, k) is an integer, and (h + 4)^4 fits u128.
  u128 count = 1;
  // Multiplying before dividing keeps each step exact. For h = 2 and N = 2 the count goes 1, 3,
  // 3·4 / 2 = 6.
  for (std::size_t k = 1; k <= N; ++k) count = count * (static_cast<u128>(h) + k) / k;
  if (count > static_cast<u128>(std::numeric_limits<std::uint64_t>::max())) return std::nullopt;
  return static_cast<std::uint64_t>(count);
}

// The next sample point in odometer order (y_0 fastest, coordinate sum at
// most h); false after the last point.
template <std::size_t N>
bool next_point(std::array<std::uint32_t, N>& y, std::uint32_t& sum, std::uint32_t h) {
  // For N = 2 and h = 2 the order is (0,0), (1,0), (2,0), (0,1), (1,1), (0,2), the six points that
  // sample_count gives.
  if (sum < h) {
    ++y[0];
    ++sum;
    return true;
  }
  for (std::size_t k = 0; k + 1 < N; ++k) {
    if (y[k] == 0) continue;
    // The sum loses y[k] and gains the carried one, so it must be updated before y[k] is cleared.
    sum -= y[k] - 1;
    y[k] = 0;
    ++y[k + 1];
    return true;
  }
  return false;
}

}  // namespace

template <std::size_t N>
MultivariateResult<std::size_t> substitute_into(const SparsePolynomial<N>& f, const SubstitutionMatrix<N>& matrix,
                                                std::span<SparseTerm<N>> out, std::span<SparseTerm<N>> first_scratch,
                                                std::span<SparseTerm<N>> second_scratch, const SparseLimits& limits) {
  if (!f.within(limits)) return fail(MultivariateError::Capacity);
  std::uint64_t counter = limits.work;
  std::size_t count = 0;
  const std::array<std::span<SparseTerm<N>>, 2> scratch{first_scratch, second_scratch};
  std::size_t current = 0;  // the buffer holding the expansion so far
  for (const SparseTerm<N>& t : f.terms()) {
    QUORVATRINE_TRY(charge(counter, UNIT<N>));
    // Slot 0 is written directly below, without the room check of accumulate_term, so room is
    // tested here.
    if (std::min<std::uint64_t>(scratch[current].size(), limits.max_terms) == 0) return fail(MultivariateError::Capacity);
    scratch[current][0] = SparseTerm<N>{t.coefficient, {}};
    std::size_t len = 1;
    for (std::size_t i = 0; i < N; ++i) {
      // Each round multiplies the expansion by the linear form of row i. With row (1, 1), the
      // square of x_0 goes from 1 to y_0 + y_1 and then to y_0^2 + 2·y_0·y_1 + y_1^2.
      for (std::uint32_t round = 0; round < t.exponents[i]; ++round) {
        QUORVATRINE_TRY(charge(counter, 1));
        // Once an all-zero row has emptied the expansion, each later variable with a positive
        // exponent still pays one unit before its loop ends.
        if (len == 0) break;
        // The old expansion is read while the new one is built, so the two need separate buffers.
        std::span<SparseTerm<N>> spare = scratch[1 - current];
        std::size_t spare_len = 0;
        for (const SparseTerm<N>& s : scratch[current].first(len)) {
          for (std::size_t j = 0; j < N; ++j) {
            QUORVATRINE_TRY(charge(counter, UNIT<N>));
            if (matrix[i][j].is_zero()) continue;
            SparseTerm<N> raised{QUORVATRINE_TRY_AS(arithmetic_failure, s.coefficient.checked_mul(matrix[i][j])),
                                 s.exponents};
            // Below the total degree of t, so no exponent passes u32.
            ++raised.exponents[j];
            QUORVATRINE_TRY(accumulate_term<N>(spare, spare_len, raised, limits.max_terms, counter));
          }
        }
        current = 1 - current;
        len = spare_len;
        if (len == 0) break;
      }
    }
    // Expansions of different terms can meet in the same monomial and even cancel, so they are
    // merged instead of appended.
    for (const SparseTerm<N>& s : scratch[current].first(len)) {
      QUORVATRINE_TRY(accumulate_term<N>(out, count, s, limits.max_terms, counter));
    }
  }
  return count;
}

template <std::size_t N>
MultivariateResult<bool> check_substitution(const SparsePolynomial<N>& f, const SubstitutionMatrix<N>& matrix,
                                            const SparsePolynomial<N>& g, const SparseLimits& limits) {
  if (!f.within(limits) || !g.within(limits)) return fail(MultivariateError::Capacity);
  const std::uint32_t h = std::max(f.degree(), g.degree());
  const std::optional<std::uint64_t> samples = sample_count<N>(h);
  if (!samples) return fail(MultivariateError::Capacity);
  std::uint64_t counter = limits.work;
  // One unit per point is paid up front, so an oversized grid fails before the first evaluation.
  QUORVATRINE_TRY(charge(counter, *samples));

  std::array<std::uint32_t, N> y{};
  std::uint32_t sum = 0;
  // The origin is a sample too, so the body runs before the first step; for h = 0 it is the only
  // point.
  do {
    std::array<Rational128, N> x{};
    std::array<Rational128, N> at{};
    for (std::size_t k = 0; k < N; ++k) at[k] = Rational128::from_integer(y[k]);
    for (std::size_t i = 0; i < N; ++i) {
      QUORVATRINE_TRY(charge(counter, UNIT<N>));
      Rational128 value = Rational128::ZERO;
      for (std::size_t j = 0; j < N; ++j) {
        Rational128 product = QUORVATRINE_TRY_AS(arithmetic_failure, matrix[i][j].checked_mul(at[j]));
        value = QUORVATRINE_TRY_AS(arithmetic_failure, value.checked_add(product));
      }
      x[i] = value;
    }
    Rational128 v = QUORVATRINE_TRY(evaluate_terms<N>(f.terms(), x, counter));
    Rational128 w = QUORVATRINE_TRY(evaluate_terms<N>(g.terms(), at, counter));
    // One differing value settles the answer; false is a result, not an error.
    if (v != w) return false;
  } while (next_point<N>(y, sum, h));
  return true;
}

#define QUORVATRINE_SUBSTITUTION_INSTANCES(N)                                                                        \
  template MultivariateResult<std::size_t> substitute_into<N>(const SparsePolynomial<N>&, const SubstitutionMatrix<N>&, \
                                                              std::span<SparseTerm<N>>, std::span<SparseTerm<N>>,      \
                                                              std::span<SparseTerm<N>>, const SparseLimits&);          \
  template MultivariateResult<bool> check_substitution<N>(const SparsePolynomial<N>&, const SubstitutionMatrix<N>&,   \
                                                          const SparsePolynomial<N>&, const SparseLimits&);
QUORVATRINE_SUBSTITUTION_INSTANCES(1)
QUORVATRINE_SUBSTITUTION_INSTANCES(2)
QUORVATRINE_SUBSTITUTION_INSTANCES(3)
QUORVATRINE_SUBSTITUTION_INSTANCES(4)
#undef QUORVATRINE_SUBSTITUTION_INSTANCES

}  // namespace quorvatrine::multivariate::sparse
