// Rational term ratios of integer sequences: two polynomials P and Q in the
// index k, both of a degree g from 0 to 3, with s(k) P(k) = s(k+1) Q(k)
// across each pair of neighbouring terms; they are found by exact
// elimination under the budget, and predict further terms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "arbitrary_precision/budget.hpp"

namespace quorvatrine::arbitrary_precision::ratio {

// Coefficients of P and of Q, constant term first; a found candidate has
// g + 1 of each, and Q has constant term 1 and only nonnegative coefficients,
// hence Q(k) >= 1 at each k >= 0.
struct RatioCandidate {
  std::vector<BigRational> numerator;
  std::vector<BigRational> denominator;
};

// The candidate of the lowest degree g (0 to 3, each only while 2g + 1 is
// below the number of samples) that predicts every sample from the one
// before; none when no degree fits. Any budget error ends the search.
Arbitrary<std::optional<RatioCandidate>> search_ratio(std::span<const BigInteger> samples, ArbitraryBudget& budget);

// s(k) P(k) / Q(k), not necessarily an integer; DivisionByZero when Q(k) = 0.
// Costs 4 + 2 (number of coefficients of both lists) units.
Arbitrary<BigRational> next_term(const RatioCandidate& candidate, std::uint64_t index, const BigInteger& term,
                                 ArbitraryBudget& budget);

}  // namespace quorvatrine::arbitrary_precision::ratio
