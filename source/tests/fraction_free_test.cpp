#include "fraction_free.hpp"

#include <gtest/gtest.h>

#include <random>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;

constexpr i128 bit(int k) { return static_cast<i128>(1) << k; }

// A value of `bits` bits (0: zero), either sign.
i128 draw(std::mt19937_64& engine, int bits) {
  if (bits == 0) return 0;
  u128 magnitude = ((static_cast<u128>(engine()) << 64 | engine()) >> (128 - bits)) | static_cast<u128>(1) << (bits - 1);
  auto value = static_cast<i128>(magnitude);
  return engine() % 2 == 0 ? value : -value;
}

// Division by the inverse against the division operator: exact multiples
// give their quotient on the 64-bit path, the 128-bit path and the
// division fallback alike, and a multiple moved by one is never divisible.
TEST(ExactDivisor, AgreesWithDivisionAcrossTheWidths) {
  std::mt19937_64 engine(63);
  int divided = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    i128 d = draw(engine, 1 + static_cast<int>(engine() % 127));
    if (engine() % 8 == 0) d = (engine() % 2 == 0 ? 1 : -1) * (bit(static_cast<int>(engine() % 127)));
    i128 quotient = draw(engine, static_cast<int>(engine() % 128));
    i128 n;
    if (__builtin_mul_overflow(quotient, d, &n) || (n == I128_MIN && d == -1)) continue;
    fraction_free::ExactDivisor divisor(d);
    i128 got = 0;
    ASSERT_TRUE(divisor.divide(n, got)) << to_string(q(n)) << " / " << to_string(q(d));
    ASSERT_EQ(got, quotient) << to_string(q(n)) << " / " << to_string(q(d));
    ++divided;
    i128 moved;
    if (d != 1 && d != -1 && !__builtin_add_overflow(n, i128{1}, &moved)) {
      EXPECT_FALSE(divisor.divide(moved, got)) << to_string(q(moved)) << " / " << to_string(q(d));
    }
  }
  EXPECT_GT(divided, 100000);
  fraction_free::ExactDivisor minus_one(-1);
  i128 got = 0;
  EXPECT_TRUE(minus_one.divide(I128_MAX, got));
  EXPECT_EQ(got, -I128_MAX);
  fraction_free::ExactDivisor lowest(I128_MIN);
  EXPECT_TRUE(lowest.divide(I128_MIN, got));
  EXPECT_EQ(got, 1);
}

TEST(FractionFree, SameValueByCrossProductsOrInLowestTerms) {
  struct Case {
    i128 numerator, denominator;
    Rational128 value;
    bool same;
  };
  const Case cases[] = {
      {6, 4, q(3, 2), true},
      {-6, -4, q(3, 2), true},
      {6, -4, q(-3, 2), true},
      {0, -5, q(0), true},
      {3, 4, q(3, 5), false},
      // Cross products past 2^127: decided in lowest terms.
      {bit(125) * 3, bit(125) * 2, q(3, 2), true},
      {bit(125) * 3, -(bit(125) * 2), q(-3, 2), true},
      {bit(100), I128_MIN, q(-1, bit(27)), true},
      {I128_MIN, -1, q(I128_MAX), false},
      {I128_MIN, I128_MIN, q(1), true},
      {bit(126), 3, q(bit(126) + 1, 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fraction_free::same_value(c.numerator, c.denominator, c.value), c.same)
        << to_string(q(c.numerator)) << " / " << to_string(q(c.denominator)) << " against " << to_string(c.value);
  }
}

// Denominators of 1 and of the multiple are told apart by their 64-bit
// words: one that shares a low word with either but not its high word is
// neither, and widens the multiple or scales by a real quotient.
TEST(FractionFree, CommonDenominatorsAgreeWithPlainComparisons) {
  const i128 wide = bit(64);
  struct Case {
    i128 denominator, multiple;
  };
  const Case cases[] = {
      {1, 1},        {1, 6},        {6, 6},        {3, 6},
      {wide + 1, 1}, {wide + 1, wide + 1}, {1, wide + 1}, {wide + 6, 6},
      {6, wide + 6}, {bit(62), bit(62)}, {bit(126), bit(126) + wide},
  };
  for (const Case& c : cases) {
    auto d = static_cast<u128>(c.denominator);
    auto m = static_cast<u128>(c.multiple);
    fraction_free::CommonDenominator kind = fraction_free::common_denominator(d, m);
    EXPECT_EQ(kind.common, d == 1 || d == m) << to_string(q(c.denominator)) << " over " << to_string(q(c.multiple));
    EXPECT_EQ(kind.equals_multiple, d == m) << to_string(q(c.denominator)) << " over " << to_string(q(c.multiple));
  }
  // The scale of a denominator that divides a narrow multiple, and the
  // multiple grown by one that is neither 1 nor the multiple.
  EXPECT_EQ(fraction_free::scale_of(12, 12), 1);
  EXPECT_EQ(fraction_free::scale_of(12, 1), 12);
  EXPECT_EQ(fraction_free::scale_of(12, 4), 3);
  u128 multiple = 6;
  EXPECT_TRUE(fraction_free::narrow_multiple(multiple, 6));
  EXPECT_TRUE(fraction_free::narrow_multiple(multiple, 1));
  EXPECT_EQ(multiple, 6u);
  EXPECT_TRUE(fraction_free::narrow_multiple(multiple, 4));
  EXPECT_EQ(multiple, 12u);
  EXPECT_FALSE(fraction_free::narrow_multiple(multiple, wide + 1));
}

}  // namespace
}  // namespace quorvatrine
