// Budgeted big rationals: the charge before the work, the width tests in
// their order, the early refusals, and agreement with GMP's own rationals.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "arbitrary_precision/budget.hpp"
#include "gmp_rational.hpp"

namespace quorvatrine::arbitrary_precision {
namespace {

// Dereferences without a check, so bits must not be 0. The default of 100000 units is the figure
// that the remaining_work expectations subtract from.
ArbitraryBudget budget_of(std::uint64_t bits, std::uint64_t work = 100000) { return *ArbitraryBudget::create(bits, work); }

// Turns a value or an error into one string, so a table can list successes and failures in the
// same column.
template <class T, class Show>
std::string outcome(const Arbitrary<T>& answer, Show show) {
  return answer ? show(*answer) : debug_text(answer.error());
}

std::string integer_text(const BigInteger& n) { return n.to_string(); }
std::string rational_text(const BigRational& q) { return q.to_string(); }

BigInteger big(std::int64_t n) { return BigInteger(n); }
// Assembled directly, with no reduction, sign change or width test, so a test can pass operands
// such as 1/-2, or 8 under a 2-bit limit.
BigRational fraction(std::int64_t n, std::int64_t d = 1) { return BigRational{BigInteger(n), BigInteger(d)}; }

TEST(ArbitraryBudget, RefusesAZeroBitLimit) {
  auto made = ArbitraryBudget::create(0, 100);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(debug_text(made.error()), "InvalidBudget");
}

TEST(ArbitraryBudget, ParsesDecimalTextsAndChargesTheirLength) {
  struct Case {
    std::uint64_t bits;
    std::string text;
    std::string expected;
    std::uint64_t cost;
  };
  // The cost is the text's length, signs and leading zeros included, with a minimum of 1 for the
  // empty text. The digit test rests on a number of d digits being at least 10^(d-1) and so
  // needing more than 3(d-1) bits. 16 under 4 bits passes it, as 3 * 1 < 4, and fails on its real
  // width of 5 bits.
  const std::vector<Case> cases = {
      {64, "", "Arithmetic(InvalidInteger)", 1},
      {64, "-", "Arithmetic(InvalidInteger)", 1},
      {64, "+5", "5", 2},
      {64, "--5", "Arithmetic(InvalidInteger)", 3},
      {64, " 5", "Arithmetic(InvalidInteger)", 2},
      {64, "5.0", "Arithmetic(InvalidInteger)", 3},
      {64, "1/2", "Arithmetic(InvalidInteger)", 3},
      {64, "007", "7", 3},
      {64, "-0", "0", 2},
      {64, "+000", "0", 4},
      {1, "1", "1", 1},
      {1, "-1", "-1", 2},
      {1, "2", "Arithmetic(Capacity)", 1},
      {1, "10", "Arithmetic(Capacity)", 2},  // the digit test: 3 * 1 >= 1
      {4, "15", "15", 2},
      {4, "16", "Arithmetic(Capacity)", 2},
      {4, "0000015", "15", 7},  // leading zeros do not count as digits
      {7, "127", "127", 3},  // the digit test 3 * 2 >= 7 passes and 127 fits 7 bits
      {6, "100", "Arithmetic(Capacity)", 3},  // the digit test: 3 * 2 >= 6
  };
  for (const Case& c : cases) {
    // A new budget per case keeps the costs from adding up; failed parses are charged like
    // successful ones.
    ArbitraryBudget budget = budget_of(c.bits);
    EXPECT_EQ(outcome(budget.parse_integer(c.text), integer_text), c.expected) << c.text << " bits " << c.bits;
    EXPECT_EQ(budget.remaining_work(), 100000 - c.cost) << c.text;
  }
}

TEST(ArbitraryBudget, TooLittleWorkLeavesTheBudgetUnchanged) {
  // Three characters need 3 units, so the first parse is refused and the 2 units stay; two
  // characters then use them up exactly. With nothing left, add and gcd are refused as well.
  ArbitraryBudget budget = budget_of(64, 2);
  EXPECT_EQ(outcome(budget.parse_integer("123"), integer_text), "WorkLimitExceeded");
  EXPECT_EQ(budget.remaining_work(), 2U);
  EXPECT_EQ(outcome(budget.parse_integer("12"), integer_text), "12");
  EXPECT_EQ(budget.remaining_work(), 0U);
  EXPECT_EQ(outcome(budget.add(fraction(1), fraction(1)), rational_text), "WorkLimitExceeded");
  EXPECT_EQ(outcome(budget.gcd(big(1), big(1)), integer_text), "WorkLimitExceeded");
  EXPECT_EQ(budget.remaining_work(), 0U);
}

TEST(ArbitraryBudget, RationalsAreWidthTestedThenReduced) {
  ArbitraryBudget budget = budget_of(64);
  EXPECT_EQ(outcome(budget.rational(big(6), big(-4)), rational_text), "-3/2");
  EXPECT_EQ(outcome(budget.rational(big(0), big(5)), rational_text), "0");
  EXPECT_EQ(outcome(budget.rational(big(1), big(0)), rational_text), "Arithmetic(DivisionByZero)");
  // One unit for each of the three calls, the division by zero included.
  EXPECT_EQ(budget.remaining_work(), 100000 - 3U);
  // 8/4 would fit 2 bits as 2/1, but the pair is tested before reduction.
  ArbitraryBudget narrow = budget_of(2);
  EXPECT_EQ(outcome(narrow.rational(big(8), big(4)), rational_text), "Arithmetic(Capacity)");
  // A too-wide numerator over zero is a capacity failure, not a division by zero.
  EXPECT_EQ(outcome(narrow.rational(big(8), big(0)), rational_text), "Arithmetic(Capacity)");
}

TEST(ArbitraryBudget, ArithmeticFailsWhereAnIntermediateIsTooWide) {
  struct Case {
    std::uint64_t bits;
    char operation;
    BigRational a;
    BigRational b;
    std::string expected;
  };
  // The limit applies to intermediates. 1/3 + 1/2 needs 2 + 3 = 5, three bits, and fails under 2;
  // 3/2 - 1/2 gives 2/2, which fits and reduces to 1. 15 * 17 = 255 just fits 8 bits, 16 * 16 =
  // 256 does not. Without cross reduction 6 * 35 = 210 would need 8 bits.
  const std::vector<Case> cases = {
      // The equal-denominator shortcut: the numerator sum 4 is too wide.
      {2, '+', fraction(3, 2), fraction(1, 2), "Arithmetic(Capacity)"},
      {2, '+', fraction(1, 3), fraction(1, 2), "Arithmetic(Capacity)"},
      {2, '-', fraction(3, 2), fraction(1, 2), "1"},
      {8, '*', fraction(15), fraction(17), "255"},
      {8, '*', fraction(16), fraction(16), "Arithmetic(Capacity)"},
      {64, '*', fraction(2, 3), fraction(3, 2), "1"},
      {64, '/', fraction(1, 2), fraction(-1, 3), "-3/2"},
      {64, '/', fraction(1), fraction(0), "Arithmetic(DivisionByZero)"},
      {2, '/', fraction(8), fraction(0), "Arithmetic(Capacity)"},
      // Cross reduction keeps 6/35 * 35/6 inside 6 bits.
      {6, '*', fraction(6, 35), fraction(35, 6), "1"},
  };
  for (const Case& c : cases) {
    ArbitraryBudget budget = budget_of(c.bits);
    Arbitrary<BigRational> answer = c.operation == '+'   ? budget.add(c.a, c.b)
                                    : c.operation == '-' ? budget.subtract(c.a, c.b)
                                    : c.operation == '*' ? budget.multiply(c.a, c.b)
                                                         : budget.divide(c.a, c.b);
    EXPECT_EQ(outcome(answer, rational_text), c.expected) << c.a.to_string() << c.operation << c.b.to_string();
    // One unit per operation, whether it succeeds or fails and however many products it forms
    // inside.
    EXPECT_EQ(budget.remaining_work(), 100000 - 1U);
  }
}

TEST(ArbitraryBudget, CompareGcdAndEuclideanDivision) {
  auto order = [](std::strong_ordering o) { return std::string(o < 0 ? "less" : o > 0 ? "greater" : "equal"); };
  ArbitraryBudget budget = budget_of(64);
  EXPECT_EQ(outcome(budget.compare(fraction(1, 3), fraction(1, 2)), order), "less");
  EXPECT_EQ(outcome(budget.compare(fraction(1, 2), fraction(1, 2)), order), "equal");
  EXPECT_EQ(outcome(budget.compare(fraction(-1, 2), fraction(-2, 3)), order), "greater");
  // An unreduced operand with a negative denominator is rebuilt first.
  EXPECT_EQ(outcome(budget.compare(fraction(1, -2), fraction(0)), order), "less");
  ArbitraryBudget narrow = budget_of(2);
  // Both operands fit 2 bits, but comparing them by cross products needs 3 * 3 = 9, which is four
  // bits wide.
  EXPECT_EQ(outcome(narrow.compare(fraction(3, 2), fraction(1, 3)), order), "Arithmetic(Capacity)");

  // The gcd comes out nonnegative whatever the signs, and a zero operand gives the other's
  // absolute value.
  EXPECT_EQ(outcome(budget.gcd(big(0), big(0)), integer_text), "0");
  EXPECT_EQ(outcome(budget.gcd(big(-4), big(6)), integer_text), "2");
  EXPECT_EQ(outcome(budget.gcd(big(-5), big(0)), integer_text), "5");

  auto pair = [](const Quotient& q) { return q.quotient.to_string() + " r " + q.remainder.to_string(); };
  // Euclidean division keeps the remainder in 0 to |divisor| - 1 for either sign: -7 = 2 * (-4) +
  // 1, where C++'s own / and % would give -3 and -1.
  EXPECT_EQ(outcome(budget.div_rem(big(-7), big(2)), pair), "-4 r 1");
  EXPECT_EQ(outcome(budget.div_rem(big(7), big(-2)), pair), "-3 r 1");
  EXPECT_EQ(outcome(budget.div_rem(big(-7), big(-2)), pair), "4 r 1");
  EXPECT_EQ(outcome(budget.div_rem(big(7), big(2)), pair), "3 r 1");
  EXPECT_EQ(outcome(budget.div_rem(big(-8), big(2)), pair), "-4 r 0");
  EXPECT_EQ(outcome(budget.div_rem(big(5), big(0)), pair), "Arithmetic(DivisionByZero)");
  EXPECT_EQ(outcome(narrow.div_rem(big(8), big(0)), pair), "Arithmetic(Capacity)");
}

// Random operands of up to 25 digits (about 83 bits) under a limit of 400
// bits, where every intermediate fits: every answer must equal GMP's mpq.
TEST(ArbitraryBudget, AgreesWithGmpRationals) {
  // The fixed seed lets a failing round be reproduced with the same build.
  std::mt19937_64 random(26);
  auto random_digits = [&](std::uint64_t count) {
    // The first digit is 1 to 9, so the text has exactly count digits and a denominator is never
    // zero.
    std::string text(1, static_cast<char>('1' + random() % 9));
    for (std::uint64_t i = 1; i < count; ++i) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  // mpq_cmp promises just the sign of its result, so both sides are reduced to -1, 0 or 1 before
  // they are compared.
  auto sign = [](int s) { return s < 0 ? -1 : s > 0 ? 1 : 0; };
  for (int round = 0; round < 300; ++round) {
    ArbitraryBudget budget = budget_of(400);
    std::string numerators[2] = {(random() % 2 ? "-" : "") + random_digits(1 + random() % 25),
                                 (random() % 2 ? "-" : "") + random_digits(1 + random() % 25)};
    std::string denominators[2] = {random_digits(1 + random() % 25), random_digits(1 + random() % 25)};
    // Every tenth round makes b zero, which the random digits alone cannot do; the division is
    // skipped then, because GMP treats a zero divisor as a fatal error.
    if (round % 10 == 0) numerators[1] = "0";
    BigRational a = *budget.rational(*budget.parse_integer(numerators[0]), *budget.parse_integer(denominators[0]));
    BigRational b = *budget.rational(*budget.parse_integer(numerators[1]), *budget.parse_integer(denominators[1]));
    testing::GmpRational ga(numerators[0] + "/" + denominators[0]);
    testing::GmpRational gb(numerators[1] + "/" + denominators[1]);
    // ASSERT stops the test here if the operands differ already, since the results below would
    // then say nothing about the arithmetic.
    ASSERT_EQ(a.to_string(), ga.text());
    ASSERT_EQ(b.to_string(), gb.text());
    EXPECT_EQ(outcome(budget.add(a, b), rational_text), (ga + gb).text());
    EXPECT_EQ(outcome(budget.subtract(a, b), rational_text), (ga - gb).text());
    EXPECT_EQ(outcome(budget.multiply(a, b), rational_text), (ga * gb).text());
    if (!gb.is_zero()) {
      EXPECT_EQ(outcome(budget.divide(a, b), rational_text), (ga / gb).text());
    }
    auto order = budget.compare(a, b);
    ASSERT_TRUE(order.ok());
    EXPECT_EQ(sign(*order < 0 ? -1 : *order > 0 ? 1 : 0), sign(mpq_cmp(ga.value, gb.value)));
  }
}

}  // namespace
}  // namespace quorvatrine::arbitrary_precision
