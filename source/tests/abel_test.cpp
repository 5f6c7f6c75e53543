/*
 * Tests prefix_abel, which takes n coefficients and n + 1 terms and rewrites the sum of their
 * products as prefix sums times term differences, plus the coefficient sum times the last term.
 * Hand-worked cases fix the numbers and flags, two tests fix which inputs fail and how, and a
 * random comparison recomputes the definitions with GMP rationals.
 */
#include "abel.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Vector = std::vector<Rational128>;

constexpr i128 max_i128 = std::numeric_limits<i128>::max();

TEST(PrefixAbel, WorkedCases) {
  struct Case {
    Vector coefficients;
    Vector terms;
    PrefixAbel expected;
  };
  // Expected numbers are the direct sum, coefficient sum, terminal term, difference sum and the
  // total of the last two; the flags are identity, nonnegative prefix sums, nonincreasing terms,
  // nonnegative last term and certificate. In the second case the prefix sums are 2 and 1, so
  // 2*(3-2) + 1*(2-1) = 3, plus 1*1 = 4, equal to 2*3 - 1*2.
  const Case cases[] = {
      {{q(1)}, {q(3), q(2)}, {q(3), q(1), q(2), q(1), q(3), true, true, true, true, true}},
      {{q(2), q(-1)}, {q(3), q(2), q(1)}, {q(4), q(1), q(1), q(3), q(4), true, true, true, true, true}},
      // A negative prefix sum refuses the certificate although the sum is 1.
      {{q(-1), q(2)}, {q(1), q(1), q(1)}, {q(1), q(1), q(1), q(0), q(1), true, false, true, true, false}},
      // Increasing terms: the identity still holds.
      {{q(1)}, {q(1), q(2)}, {q(1), q(1), q(2), q(-1), q(1), true, true, false, true, false}},
      {{}, {q(5)}, {q(0), q(0), q(0), q(0), q(0), true, true, true, true, true}},
      {{}, {q(-5)}, {q(0), q(0), q(0), q(0), q(0), true, true, true, false, false}},
      // A negative sum comes with a failed condition.
      {{q(-1, 2)}, {q(1, 3), q(0)}, {q(-1, 6), q(-1, 2), q(0), q(-1, 6), q(-1, 6), true, false, true, true, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(abel::prefix_abel(c.coefficients, c.terms).value(), c.expected);
  }
}

TEST(PrefixAbel, LengthsAreCheckedFirst) {
  const Rational128 huge = q(max_i128);
  const Vector two{huge, huge};
  // Two coefficients need three terms. Multiplying these entries would overflow, so the mismatch
  // error shows that no product came first.
  EXPECT_EQ(abel::prefix_abel(two, two).error(), WideError::DimensionMismatch);
  // Even without coefficients one term is required.
  EXPECT_EQ(abel::prefix_abel(Vector{}, Vector{}).error(), WideError::DimensionMismatch);
  EXPECT_EQ(abel::prefix_abel(Vector{huge}, Vector{huge, huge, huge}).error(), WideError::DimensionMismatch);
}

TEST(PrefixAbel, OnlyNeededValuesCanOverflow) {
  const Rational128 huge = q(max_i128);
  // A zero coefficient forms no product; a zero prefix sum takes no term
  // difference (huge − (−1) and huge − (−2) would overflow).
  PrefixAbel skipped = abel::prefix_abel(Vector{q(0), q(1)}, Vector{huge, q(-1), q(-2)}).value();
  EXPECT_EQ(skipped.direct_sum, q(-1));
  EXPECT_EQ(skipped.difference_sum, q(1));
  EXPECT_TRUE(skipped.identity_holds);
  // Prefix sums are 1 and 0, so huge - (-2) is not needed; the first difference, 0 - huge, gives
  // the whole sum.
  PrefixAbel cancelled = abel::prefix_abel(Vector{q(1), q(-1)}, Vector{q(0), huge, q(-2)}).value();
  EXPECT_EQ(cancelled.direct_sum, q(-max_i128));
  EXPECT_EQ(cancelled.difference_sum, q(-max_i128));
  EXPECT_EQ(cancelled.terminal_term, q(0));
  EXPECT_TRUE(cancelled.identity_holds);
  // Needed values that leave 128 bits fail.
  EXPECT_EQ(abel::prefix_abel(Vector{q(2)}, Vector{huge, q(0)}).error(), WideError::Overflow);
  // The products are zero here; it is the coefficient sum that overflows.
  EXPECT_EQ(abel::prefix_abel(Vector{huge, huge}, Vector{q(0), q(0), q(0)}).error(), WideError::Overflow);
  // The product fits, but the prefix sum 1 needs huge - (-1).
  EXPECT_EQ(abel::prefix_abel(Vector{q(1)}, Vector{huge, q(-1)}).error(), WideError::Overflow);
}

// On random inputs the identity always holds, and every field agrees with a
// GMP evaluation of its definition.
TEST(PrefixAbel, AgreesWithGmp) {
  using oracle::Q;
  using Gmp = quorvatrine::testing::GmpRational;
  std::mt19937_64 random(113);
  // Small fractions keep value() from meeting an overflow: denominators of sums divide 60, and
  // those of products 3600.
  std::uniform_int_distribution<int> numerator(-9, 9);
  std::uniform_int_distribution<int> denominator(1, 6);
  std::uniform_int_distribution<std::size_t> length(0, 7);
  for (int round = 0; round < 300; ++round) {
    std::size_t n = length(random);
    Vector coefficients;
    Vector terms;
    for (std::size_t i = 0; i < n; ++i) coefficients.push_back(q(numerator(random), denominator(random)));
    for (std::size_t i = 0; i <= n; ++i) terms.push_back(q(numerator(random), denominator(random)));
    PrefixAbel answer = abel::prefix_abel(coefficients, terms).value();

    Gmp direct;
    Gmp prefix;
    Gmp differences;
    bool prefixes_nonnegative = true;
    bool nonincreasing = true;
    for (std::size_t i = 0; i < n; ++i) {
      direct = direct + Q(coefficients[i]) * Q(terms[i]);
      prefix = prefix + Q(coefficients[i]);
      // The prefix already includes coefficient i, and i + 1 reaches the extra last term.
      differences = differences + prefix * (Q(terms[i]) - Q(terms[i + 1]));
      prefixes_nonnegative = prefixes_nonnegative && prefix.sign() >= 0;
      nonincreasing = nonincreasing && (Q(terms[i]) - Q(terms[i + 1])).sign() >= 0;
    }
    Gmp terminal = prefix * Q(terms[n]);
    EXPECT_EQ(Q(answer.direct_sum), direct);
    EXPECT_EQ(Q(answer.coefficient_sum), prefix);
    EXPECT_EQ(Q(answer.difference_sum), differences);
    EXPECT_EQ(Q(answer.terminal_term), terminal);
    EXPECT_TRUE(answer.identity_holds);
    EXPECT_EQ(answer.prefix_sums_nonnegative, prefixes_nonnegative);
    EXPECT_EQ(answer.terms_nonincreasing, nonincreasing);
    bool certified = prefixes_nonnegative && nonincreasing && terms[n] >= Rational128::ZERO;
    EXPECT_EQ(answer.certifies_nonnegative, certified);
    // The certificate works one way only: its conditions leave no negative part in the rewritten
    // sum, but a sum can be nonnegative without it, as in the third worked case.
    if (certified) {
      EXPECT_GE(direct.sign(), 0);
    }
  }
}

}  // namespace
}  // namespace quorvatrine
