/*
 * Pins the parsers, the fraction arithmetic and the four queries with tables of exact values, most
 * of them at the edge of a rule. Expected failures are compared by error kind, because a text can
 * break two rules and the order of the checks decides the answer. Comparison of fractions is also
 * tested on random pairs against GMP, which has no width limit. The other tests build their
 * operands with f, so they depend on the parser being right.
 */
#include "analytic_core.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gmp_rational.hpp"
#include "printing.hpp"

namespace quorvatrine::analytic_core {
// GoogleTest finds the debug-text printer by argument lookup here too.
using quorvatrine::PrintTo;

namespace {

using testing::GmpRational;

const AnalyticError INVALID = AnalyticError::InvalidInput;
const AnalyticError LIMIT = AnalyticError::ArithmeticLimit;

// The text has to be canonical: "1/2" works, but "2/4" is an error and holds no value to return.
Fraction f(std::string_view text) { return parse_canonical_fraction(text).value(); }

TEST(ParseCanonicalInteger, Table) {
  struct Case {
    std::string text;
    Result<i128, AnalyticError> expected;
  };
  // The largest magnitude, 2^127 - 1, has 39 digits and is accepted with either sign. One more is
  // a limit error on both sides, although -2^127 itself fits an i128.
  const std::vector<Case> cases = {
      {"0", i128{0}},
      {"-5", i128{-5}},
      {"123", i128{123}},
      {"170141183460469231731687303715884105727", I128_MAX},
      {"-170141183460469231731687303715884105727", -I128_MAX},
      {"", fail(INVALID)},
      {"-", fail(INVALID)},
      {"+5", fail(INVALID)},
      {"05", fail(INVALID)},
      {"-0", fail(INVALID)},
      {"1.0", fail(INVALID)},
      {" 1", fail(INVALID)},
      {"--1", fail(INVALID)},
      {std::string(40, '1'), fail(LIMIT)},
      // Too many digits wins over the leading zero.
      {"0" + std::string(39, '1'), fail(LIMIT)},
      {"0" + std::string(38, '1'), fail(INVALID)},
      {"170141183460469231731687303715884105728", fail(LIMIT)},
      {"-170141183460469231731687303715884105728", fail(LIMIT)},
      {"-170141183460469231731687303715884105729", fail(LIMIT)},
  };
  for (const Case& c : cases) {
    auto parsed = parse_canonical_integer(c.text);
    // Stops the test on a mismatch, since the branches below read a value or an error that only
    // one of the outcomes holds.
    ASSERT_EQ(parsed.ok(), c.expected.ok()) << c.text;
    if (parsed.ok()) {
      EXPECT_EQ(*parsed, *c.expected) << c.text;
    } else {
      EXPECT_EQ(parsed.error(), c.expected.error()) << c.text;
    }
  }
}

TEST(ParseCanonicalFraction, Table) {
  struct Case {
    std::string text;
    Result<std::pair<i128, i128>, AnalyticError> expected;
  };
  using P = std::pair<i128, i128>;
  // The last row is exactly 80 bytes long, so it passes the length check and fails on its letters.
  // The row "3/-2" has two valid integers and fails only because the denominator is below 2.
  const std::vector<Case> cases = {
      {"3/4", P{3, 4}},     {"-1/2", P{-1, 2}},    {"7", P{7, 1}},        {"0", P{0, 1}},
      {"2/4", fail(INVALID)}, {"0/5", fail(INVALID)}, {"3/1", fail(INVALID)}, {"3/-2", fail(INVALID)},
      {"1/0", fail(INVALID)}, {"1/2/3", fail(INVALID)}, {"/2", fail(INVALID)}, {"1/", fail(INVALID)},
      {"1/" + std::string(40, '1'), fail(LIMIT)},
      // Over 80 bytes is checked before anything else.
      {std::string(81, 'x'), fail(LIMIT)},
      {"1/2" + std::string(77, 'x'), fail(INVALID)},
  };
  for (const Case& c : cases) {
    auto parsed = parse_canonical_fraction(c.text);
    ASSERT_EQ(parsed.ok(), c.expected.ok()) << c.text;
    if (parsed.ok()) {
      EXPECT_EQ(P(parsed->numerator(), parsed->denominator()), *c.expected) << c.text;
    } else {
      EXPECT_EQ(parsed.error(), c.expected.error()) << c.text;
    }
  }
}

TEST(Fraction, ArithmeticAndOverflow) {
  EXPECT_EQ(*f("1/6").checked_add(f("1/3")), f("1/2"));
  EXPECT_EQ(*f("1/2").checked_sub(f("1/2")), f("0"));
  // Both factors cancel crosswise, leaving 1 * 3 over 1 * 2.
  EXPECT_EQ(*f("2/3").checked_mul(f("9/4")), f("3/2"));
  EXPECT_EQ(*f("0").checked_mul(f("5/7")), f("0"));
  EXPECT_EQ(*f("-2/3").checked_square(), f("4/9"));
  const Fraction max = f("170141183460469231731687303715884105727");
  EXPECT_EQ(max.checked_add(f("1")).error(), LIMIT);
  EXPECT_EQ(max.checked_square().error(), LIMIT);
  // -MAX - 1 is -2^127, which no Fraction holds.
  EXPECT_EQ(f("-170141183460469231731687303715884105727").checked_sub(f("1")).error(), LIMIT);
  EXPECT_EQ(Fraction::reciprocal(7), f("1/7"));
}

TEST(Fraction, OrderAgreesWithGmp) {
  std::mt19937_64 random(108);
  auto pick = [&](bool huge) {
    // Large denominators reach 2^124 and small ones run from 1 to 9. Adding 1 keeps both above
    // zero, as create demands.
    i128 d = huge ? (static_cast<i128>(random()) << 60 | static_cast<i128>(random() >> 4)) + 1 : random() % 9 + 1;
    // Large numerators stay below 2^126 in magnitude, so create cannot fail on them. Small ones
    // run from -9 to 9, which makes equal pairs common.
    i128 n = huge ? (static_cast<i128>(random()) << 62) - static_cast<i128>(random()) : static_cast<i128>(random() % 19) - 9;
    return *Fraction::create(n, d);
  };
  auto gmp = [](const Fraction& x) {
    // Passes the value as decimal text, because GMP's C interface has no 128-bit integer type.
    return GmpRational(int128::to_decimal(x.numerator()) + "/" + int128::to_decimal(x.denominator()));
  };
  for (int trial = 0; trial < 2000; ++trial) {
    // The remainders by 2 and 3 combine into all four pairings of large and small operands.
    Fraction a = pick(trial % 2 == 0), b = pick(trial % 3 == 0);
    int expected = mpq_cmp(gmp(a).get(), gmp(b).get());
    auto order = a.cmp(b);
    // Only the sign of mpq_cmp's result has a meaning, so signs are compared and not values.
    EXPECT_EQ(order < 0, expected < 0);
    EXPECT_EQ(order == 0, expected == 0);
    EXPECT_EQ(a.cmp(a), std::strong_ordering::equal);
  }
}

TEST(Queries, StatedExamples) {
  struct Comb {
    i128 a, b;
    Result<bool, AnalyticError> expected;
  };
  // For a = 8 the row b = 32 is the last one inside the domain, so it is false and not an error.
  // I128_MAX is merely compared with the bounds, so it cannot overflow.
  const Comb combs[] = {{4, 4, true},          {4, 5, false},         {8, 16, true},         {8, 17, false},
                        {4, 9, fail(INVALID)}, {6, 10, fail(INVALID)}, {8, 7, fail(INVALID)}, {8, 32, false},
                        {4, I128_MAX, fail(INVALID)}};
  for (const Comb& c : combs) {
    auto answer = decide_signed_comb(c.a, c.b);
    ASSERT_EQ(answer.ok(), c.expected.ok());
    if (answer.ok()) {
      EXPECT_EQ(*answer, *c.expected);
    }
  }

  // Rank 1 costs 3^2 / (1 + 2) = 3, which meets the budget exactly.
  EXPECT_EQ(*minimum_hidden_rank(10, 2, f("1"), f("3"), f("3")), std::optional<i128>(1));
  // Even the largest rank, 8, costs 1/8 + 4/2 = 17/8, which is more than 2.
  EXPECT_EQ(*minimum_hidden_rank(10, 2, f("1"), f("3"), f("2")), std::optional<i128>());
  EXPECT_EQ(*minimum_hidden_rank(10, 2, f("1"), f("0"), f("2")), std::optional<i128>(0));
  EXPECT_EQ(*minimum_hidden_rank(10, 2, f("1"), f("3"), f("0")), std::optional<i128>());
  EXPECT_EQ(*minimum_hidden_rank(10, 0, f("1"), f("3"), f("5")), std::optional<i128>());
  // With x2 = x1 the only candidate is rank 0, whose cost 9/3 meets the budget.
  EXPECT_EQ(*minimum_hidden_rank(3, 3, f("1"), f("3"), f("3")), std::optional<i128>(0));
  EXPECT_EQ(minimum_hidden_rank(1000000001, 2, f("1"), f("3"), f("3")).error(), INVALID);
  EXPECT_EQ(minimum_hidden_rank(10, 11, f("1"), f("3"), f("3")).error(), INVALID);
  // The cost is 1/k here, so only the very last rank of the widest range is enough.
  EXPECT_EQ(*minimum_hidden_rank(1000000000, 0, f("1"), f("1"), f("1/1000000000")), std::optional<i128>(1000000000));

  EXPECT_EQ(*trace_rank_bound(f("3"), f("1"), f("3"), 1, f("1")), 5);
  // (3 + 1)^2 / 2 - 1 = 7 is already whole, so nothing is rounded up.
  EXPECT_EQ(*trace_rank_bound(f("3"), f("1"), f("2"), 1, f("1")), 7);
  // (0 + 2 * 1)^2 / 1 - 1 * 2^2 is exactly 0, which gives the bound 0.
  EXPECT_EQ(*trace_rank_bound(f("0"), f("1"), f("1"), 1, f("2")), 0);
  EXPECT_EQ(trace_rank_bound(f("0"), f("1"), f("1"), 1, f("1/2")).error(), INVALID);
  EXPECT_EQ(*trace_rank_bound(f("1"), f("-1"), f("0"), 1, f("1")), 0);
  EXPECT_EQ(trace_rank_bound(f("1"), f("1"), f("0"), 1, f("1")).error(), INVALID);
  EXPECT_EQ(trace_rank_bound(f("1"), f("2"), f("1"), 3, f("1")).error(), INVALID);
  // Here x4 * x3 = 4 equals x2^2, and x1 = 1 breaks the rule for that case; the line before fails
  // because 3 < 4.
  EXPECT_EQ(trace_rank_bound(f("1"), f("2"), f("1"), 4, f("1")).error(), INVALID);

  EXPECT_TRUE(*psd_budget_test(f("1"), f("1/2"), f("1")));
  // The room is 1 * (1 - 1/4) = 3/4, less than 81/100. The next line raises the budget to 2 * x1,
  // where the answer is true without that formula.
  EXPECT_FALSE(*psd_budget_test(f("1"), f("9/10"), f("1")));
  EXPECT_TRUE(*psd_budget_test(f("1"), f("9/10"), f("2")));
  EXPECT_EQ(psd_budget_test(f("1"), f("1"), f("1")).error(), INVALID);
  // Doubling 10^38 already exceeds 2^127 - 1, about 1.7 * 10^38.
  EXPECT_EQ(psd_budget_test(f("100000000000000000000000000000000000000"), f("1"), f("1")).error(), LIMIT);
}

}  // namespace
}  // namespace quorvatrine::analytic_core
