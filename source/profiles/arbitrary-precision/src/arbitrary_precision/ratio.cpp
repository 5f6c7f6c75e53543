/*
 * Fits s(k+1) / s(k) = P(k) / Q(k) to integer samples by exact linear algebra. search_ratio tries
 * degrees upward; for one degree, try_degree collects rows from equation, hands them to solve,
 * splits the solution into P and Q, and replays the samples through next_term, the same function
 * callers use to extend the sequence. One ArbitraryBudget is passed down by reference, so failed
 * degrees still use up work. An error leaves through QUORVATRINE_TRY, while an empty optional
 * means that this degree does not fit.
 */
#include "arbitrary_precision/ratio.hpp"

#include <cstddef>
#include <utility>

namespace quorvatrine::arbitrary_precision::ratio {
namespace {

using Row = std::vector<BigRational>;

// Built without the budget, so it costs no unit and skips the width test; used here for the
// constants 0 and 1.
BigRational integer(std::int64_t value) { return BigRational{BigInteger(value), BigInteger(1)}; }

// k / 1, one unit; Capacity when k is wider than the limit.
Arbitrary<BigRational> index_value(std::uint64_t k, ArbitraryBudget& budget) {
  return budget.rational_of(BigInteger::from_unsigned(k), BigInteger(1));
}

Arbitrary<BigRational> horner_eval(std::span<const BigRational> coefficients, const BigRational& x,
                                   ArbitraryBudget& budget) {
  // Coefficients run from the highest power down: for 1 + 2k at k = 3, acc goes 0, 2, 7. The first
  // product, by zero, is charged too, so each coefficient costs two units.
  BigRational acc = integer(0);
  for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c) {
    acc = QUORVATRINE_TRY(budget.multiply(acc, x));
    acc = QUORVATRINE_TRY(budget.add(acc, *c));
  }
  return acc;
}

// The equation that index k gives at degree g, with r = s(k+1) / s(k):
// coefficients 1, k, ..., k^g, then -r k, ..., -r k^g, and right-hand side r.
// A zero s(k) gives no equation.
Arbitrary<std::optional<Row>> equation(std::span<const BigInteger> samples, std::uint64_t k, std::size_t g,
                                       ArbitraryBudget& budget) {
  if (samples[k].is_zero()) return std::optional<Row>();
  BigRational r = QUORVATRINE_TRY(budget.rational_of(samples[k + 1], samples[k]));
  BigRational x = QUORVATRINE_TRY(index_value(k, budget));
  // The unknowns are p0..pg and q1..qg; Q's constant term is fixed at 1, and its share r moves to
  // the right. Samples 1, 1, 2, 6 at k = 2, g = 1 give r = 3 and the row 1, 2, -6, 3.
  Row row;
  row.reserve(2 * g + 2);
  row.push_back(integer(1));
  for (std::size_t j = 1; j <= g; ++j) row.push_back(QUORVATRINE_TRY(budget.multiply(row.back(), x)));
  BigRational minus_r{r.numerator.negated(), r.denominator};
  for (std::size_t j = 1; j <= g; ++j) row.push_back(QUORVATRINE_TRY(budget.multiply(row[j], minus_r)));
  row.push_back(std::move(r));
  return std::optional<Row>(std::move(row));
}

// Gauss-Jordan to a unit upper triangle, then back substitution; none when
// a column has no non-zero pivot at or below the diagonal.
Arbitrary<std::optional<std::vector<BigRational>>> solve(std::vector<Row>& rows, ArbitraryBudget& budget) {
  using Solution = std::optional<std::vector<BigRational>>;
  const std::size_t size = rows.size();
  const std::size_t last = size;  // the right-hand side's column
  for (std::size_t t = 0; t < size; ++t) {
    std::size_t pivot = t;
    while (pivot < size && rows[pivot][t].is_zero()) ++pivot;
    if (pivot == size) return Solution();
    std::swap(rows[t], rows[pivot]);
    // A copy, since the step j = t overwrites rows[t][t] with 1 and the later columns still need
    // the old pivot; factor below is copied for the same reason.
    const BigRational pivot_value = rows[t][t];
    for (std::size_t j = t; j <= last; ++j) rows[t][j] = QUORVATRINE_TRY(budget.divide(rows[t][j], pivot_value));
    for (std::size_t i = t + 1; i < size; ++i) {
      if (rows[i][t].is_zero()) continue;
      const BigRational factor = rows[i][t];
      for (std::size_t j = t; j <= last; ++j) {
        BigRational scaled = QUORVATRINE_TRY(budget.multiply(factor, rows[t][j]));
        rows[i][j] = QUORVATRINE_TRY(budget.subtract(rows[i][j], scaled));
      }
    }
  }
  std::vector<BigRational> solution(size, integer(0));
  for (std::size_t i = size; i-- > 0;) {
    BigRational acc = rows[i][last];
    for (std::size_t j = i + 1; j < size; ++j) {
      BigRational product = QUORVATRINE_TRY(budget.multiply(rows[i][j], solution[j]));
      acc = QUORVATRINE_TRY(budget.subtract(acc, product));
    }
    // The diagonal is 1 by now, so no division is left.
    solution[i] = std::move(acc);
  }
  return Solution(std::move(solution));
}

// The candidate of degree g when its system is regular, Q has no negative
// coefficient and it predicts every sample exactly.
Arbitrary<std::optional<RatioCandidate>> try_degree(std::span<const BigInteger> samples, std::size_t g,
                                                    ArbitraryBudget& budget) {
  using Found = std::optional<RatioCandidate>;
  std::vector<Row> rows;
  rows.reserve(2 * g + 1);
  // 2g + 1 rows match the 2g + 1 unknowns and read samples up to index 2g + 1, which the loop
  // bound in search_ratio guarantees.
  for (std::uint64_t k = 0; k <= 2 * g; ++k) {
    std::optional<Row> row = QUORVATRINE_TRY(equation(samples, k, g, budget));
    if (!row) return Found();
    rows.push_back(std::move(*row));
  }
  std::optional<std::vector<BigRational>> solution = QUORVATRINE_TRY(solve(rows, budget));
  if (!solution) return Found();
  RatioCandidate candidate;
  candidate.numerator.assign(solution->begin(), solution->begin() + static_cast<std::ptrdiff_t>(g + 1));
  candidate.denominator.push_back(integer(1));
  for (std::size_t j = g + 1; j <= 2 * g; ++j) {
    // A negative coefficient could make Q vanish at a sample index, and next_term's DivisionByZero
    // would then end the whole search. Samples 1, 1, 1, 2 give q1 = -1/2 at g = 1, so Q(2) = 0.
    if ((*solution)[j].numerator.sign() < 0) return Found();
    candidate.denominator.push_back((*solution)[j]);
  }
  for (std::uint64_t m = 0; m + 1 < samples.size(); ++m) {
    BigRational predicted = QUORVATRINE_TRY(next_term(candidate, m, samples[m], budget));
    // The denominator counts as well: a prediction of 7/5 must not pass for a sample of 7.
    if (predicted.denominator != BigInteger(1) || predicted.numerator != samples[m + 1]) return Found();
  }
  return Found(std::move(candidate));
}

}  // namespace

Arbitrary<std::optional<RatioCandidate>> search_ratio(std::span<const BigInteger> samples, ArbitraryBudget& budget) {
  for (std::size_t g = 0; g <= 3 && 2 * g + 1 < samples.size(); ++g) {
    std::optional<RatioCandidate> found = QUORVATRINE_TRY(try_degree(samples, g, budget));
    if (found) return found;
  }
  return std::optional<RatioCandidate>();
}

Arbitrary<BigRational> next_term(const RatioCandidate& candidate, std::uint64_t index, const BigInteger& term,
                                 ArbitraryBudget& budget) {
  BigRational x = QUORVATRINE_TRY(index_value(index, budget));
  BigRational p = QUORVATRINE_TRY(horner_eval(candidate.numerator, x, budget));
  BigRational q = QUORVATRINE_TRY(horner_eval(candidate.denominator, x, budget));
  BigRational ratio = QUORVATRINE_TRY(budget.divide(p, q));
  BigRational t = QUORVATRINE_TRY(budget.rational_of(term, BigInteger(1)));
  return budget.multiply(t, ratio);
}

}  // namespace quorvatrine::arbitrary_precision::ratio
