/*
 * Checks the support layer: text and checked arithmetic for 128-bit integers, exact quotients, dot
 * products, gcds, debug text and the Result type. Tables of cases sit on both sides of a bound
 * such as 2^63 or 2^127, and a mismatch in them prints the value concerned. The dot product and
 * the gcd are also compared with plain reference versions, on chosen edges first and then on
 * random input from engines with fixed seeds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "support/debug.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine {
namespace {

using int128::ParseFailure;

TEST(Int128Text, ParsesAndRejectsLikeIntegerText) {
  struct Case {
    const char* text;
    bool ok;
    // Compared only when ok is false; rows that must parse carry Empty here as filler.
    ParseFailure failure;
  };
  // 2^127 is one past I128_MAX and -2^127 - 1 one below I128_MIN, so the four long rows fix both
  // limits to the last unit. A lone sign reports InvalidDigit, not Empty.
  const Case cases[] = {
      {"", false, ParseFailure::Empty},
      {"-", false, ParseFailure::InvalidDigit},
      {"+", false, ParseFailure::InvalidDigit},
      {" 1", false, ParseFailure::InvalidDigit},
      {"1x", false, ParseFailure::InvalidDigit},
      {"170141183460469231731687303715884105728", false, ParseFailure::PositiveOverflow},
      {"-170141183460469231731687303715884105729", false, ParseFailure::NegativeOverflow},
      {"170141183460469231731687303715884105727", true, ParseFailure::Empty},
      {"-170141183460469231731687303715884105728", true, ParseFailure::Empty},
      {"+007", true, ParseFailure::Empty},
  };
  for (const Case& c : cases) {
    auto parsed = int128::parse_i128(c.text);
    ASSERT_EQ(parsed.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(parsed.error(), c.failure) << c.text;
    }
  }
  EXPECT_EQ(int128::to_decimal(*int128::parse_i128("-170141183460469231731687303715884105728")),
            "-170141183460469231731687303715884105728");
  EXPECT_EQ(int128::to_decimal(U128_MAX), "340282366920938463463374607431768211455");
  EXPECT_EQ(int128::parse_u128("-0").error(), ParseFailure::InvalidDigit);
  EXPECT_EQ(int128::to_decimal(i128{0}), "0");
}

TEST(Int128Checked, RefusesEveryOverflow) {
  EXPECT_FALSE(int128::add(I128_MAX, i128{1}));
  EXPECT_FALSE(int128::sub(I128_MIN, i128{1}));
  // The product would be 2^127, one more than I128_MAX; neg below fails for the same reason.
  EXPECT_FALSE(int128::mul(I128_MIN, i128{-1}));
  EXPECT_FALSE(int128::neg(I128_MIN));
  EXPECT_EQ(*int128::neg(I128_MAX), I128_MIN + 1);
  EXPECT_EQ(int128::magnitude(I128_MIN), static_cast<u128>(1) << 127);
}

TEST(Int128Checked, FitsSixtyFourBitsExactlyInsideTheSignedRange) {
  constexpr i128 P63 = static_cast<i128>(1) << 63;
  const std::pair<i128, bool> cases[] = {{-P63 - 1, false}, {-P63, true},      {0, true},        {P63 - 1, true},
                                         {P63, false},      {I128_MAX, false}, {I128_MIN, false}};
  for (auto [value, fits] : cases) EXPECT_EQ(int128::fits_64(value), fits) << int128::to_decimal(value);
}

// Every path of the quotients: a divisor of 1, both parts within 64 bits,
// a 128-bit division, and 2^127, which divides only 0 and -2^127.
TEST(Int128Quotient, ExactOnEveryPathAndCheckedWhenAsked) {
  constexpr i128 P63 = static_cast<i128>(1) << 63;
  constexpr u128 P127 = static_cast<u128>(1) << 127;
  struct Case {
    i128 value;
    u128 divisor;
    i128 quotient;
  };
  // The divisor is unsigned, which is what lets 2^127 appear as one. P127 / 4 is 2^125, so
  // I128_MIN gives -2^127 / 2^125 = -4.
  const Case cases[] = {{I128_MIN, 1, I128_MIN}, {-P63, 2, -P63 / 2},         {-42, 7, -6},
                        {P63 * 6, 3, P63 * 2},   {I128_MIN, P127 / 4, -4},    {I128_MIN, P127, -1},
                        {0, P127, 0},            {I128_MAX, I128_MAX, 1},     {-(i128{3} << 100), 3, -(i128{1} << 100)},
                        {P63 - 1, P63 - 1, 1},   {-P63, P63, -1},             {-P63, P63 / 2, -2}};
  for (const Case& c : cases) {
    EXPECT_EQ(int128::exact_quotient(c.value, c.divisor), c.quotient) << int128::to_decimal(c.value);
  }
  // Divisors from 2^128 - 2^63 up look like 64-bit values once made signed;
  // they must not take the 64-bit division. Each divides only 0, and a
  // smaller nonnegative value gives the quotient 0 all the same.
  for (u128 divisor : {U128_MAX - static_cast<u128>(P63) + 1, U128_MAX - 1, U128_MAX}) {
    // The three divisors turn into -2^63, -2 and -1 when read as signed 64-bit values. A signed
    // division would then give 6 / -2 = -3 where 0 is expected.
    for (i128 value : {i128{0}, i128{6}, P63 - 1}) {
      EXPECT_EQ(int128::exact_quotient(value, divisor), 0) << int128::to_decimal(value);
    }
  }
  // 2^4 leaves remainder 1 on division by 5, and so does 2^128, which makes U128_MAX an exact
  // multiple. It also lies above I128_MAX, so the value has to stay unsigned.
  EXPECT_EQ(int128::exact_quotient(U128_MAX, u128{5}), U128_MAX / 5);
  EXPECT_EQ(int128::exact_quotient(std::int64_t{-35}, std::int64_t{5}), -7);

  // A nonzero remainder must give nullopt: P63 * 4 + 1 leaves 1 on division by 4. In the row -P63
  // / -1 both operands fit 64 bits but the quotient 2^63 does not.
  const std::tuple<i128, i128, std::optional<i128>> checked[] = {
      {12, 1, 12},   {12, -1, -12}, {-P63, -1, P63},       {12, 5, std::nullopt},
      {P63 * 4, 4, P63}, {P63 * 4 + 1, 4, std::nullopt}, {I128_MIN, P63, -P63 * 2}};
  for (const auto& [n, d, quotient] : checked) {
    EXPECT_EQ(int128::quotient_if_divisible(n, d), quotient) << int128::to_decimal(n) << " / " << int128::to_decimal(d);
  }

  // |value| < 2^bits, on both sides of each bound.
  for (int bits : {1, 62, 63, 126}) {
    i128 bound = static_cast<i128>(1) << bits;
    EXPECT_TRUE(int128::magnitude_below(bound - 1, bits) && int128::magnitude_below(1 - bound, bits)) << bits;
    EXPECT_FALSE(int128::magnitude_below(bound, bits) || int128::magnitude_below(-bound, bits)) << bits;
  }
  // is_narrow is symmetric, |value| < 2^63, so it refuses -P63 although fits_64 accepts it.
  EXPECT_TRUE(int128::is_narrow(P63 - 1) && int128::is_narrow(1 - P63));
  EXPECT_FALSE(int128::is_narrow(-P63) || int128::is_narrow(I128_MIN) || int128::is_narrow(I128_MAX));
}

// Euclid by remainders: the textbook algorithm the binary one must agree with.
u128 euclid(u128 x, u128 y) {
  // A zero y returns x at once, so the gcd of 0 and 0 is 0. When x < y the first round only swaps
  // them: 12, 18 goes to 18, 12, then 12, 6, then 6, 0.
  while (y != 0) {
    u128 r = x % y;
    x = y;
    y = r;
  }
  return x;
}

void expect_gcd(u128 x, u128 y) {
  u128 want = euclid(x, y);
  ASSERT_EQ(int128::gcd(x, y), want) << int128::to_decimal(x) << ", " << int128::to_decimal(y);
  ASSERT_EQ(int128::gcd(y, x), want);
  // If either operand has a bit above the low 64, the casts below would cut it off and want would
  // no longer apply.
  if ((x | y) >> 64 != 0) return;
  auto x64 = static_cast<std::uint64_t>(x);
  auto y64 = static_cast<std::uint64_t>(y);
  ASSERT_EQ(int128::gcd_64(x64, y64), want) << int128::to_decimal(x) << ", " << int128::to_decimal(y);
  // Both slots of the paired form, each beside a chain of a different length.
  auto pair = int128::gcd_64_pair(x64, y64, y64 | 1, 3);
  ASSERT_EQ(pair.first, want);
  ASSERT_EQ(pair.second, euclid(y64 | 1, 3));
  pair = int128::gcd_64_pair(12, 18, x64, y64);
  ASSERT_EQ(pair.first, 6u);
  ASSERT_EQ(pair.second, want);
}

// Zeros, ones, powers of two, values on both sides of 2^63, 2^64 and 2^127,
// sizes far apart (one remainder first) and close; then random values with
// a random common factor, so that the answers are rarely 1.
// The unchecked path of int128::dot must give what the checked one gives,
// and the checked one must refuse exactly the sums with a step outside 128
// bits: the partial sums are replayed here in checked steps.
TEST(Int128Dot, MatchesAStepwiseCheckedSumAcrossTheNarrowBound) {
  // Gives nullopt at the first product or partial sum that leaves 128 bits, going from index 0 up,
  // even if later terms would bring the total back in range.
  auto stepwise = [](const std::vector<i128>& a, const std::vector<i128>& b) -> std::optional<i128> {
    i128 sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto product = int128::mul(a[i], b[i]);
      if (!product) return std::nullopt;
      auto next = int128::add(sum, *product);
      if (!next) return std::nullopt;
      sum = *next;
    }
    return sum;
  };
  const i128 top = I128_MAX;
  const i128 two_62 = static_cast<i128>(1) << 62;
  // top / 2 is 2^126 - 1, so two of them make 2^127 - 2; adding 1 reaches I128_MAX exactly and
  // adding 2 passes it.
  const std::vector<std::pair<std::vector<i128>, std::vector<i128>>> cases = {
      {{}, {}},
      {{two_62 - 1, two_62 - 1}, {two_62 - 1, -(two_62 - 1)}},  // narrow: both factors below 2^62
      {{two_62, two_62}, {two_62, two_62}},                      // 2^125 twice: checked, fits
      {{top / 2, top / 2, 1}, {1, 1, 1}},                        // the last partial sum just fits
      {{top / 2, top / 2, 2}, {1, 1, 1}},                        // and one more overflows
      {{top, 1, -1}, {1, 1, 1}},                                 // a partial sum overflows, the total would fit
      {{I128_MIN}, {-1}},                                        // the one product that overflows alone
  };
  for (const auto& [a, b] : cases) {
    EXPECT_EQ(int128::dot(a, b), stepwise(a, b)) << a.size();
  }
  std::mt19937_64 engine(7);
  for (int round = 0; round < 2000; ++round) {
    std::size_t length = engine() % 9;
    int shift = static_cast<int>(engine() % 64);  // factors of 1 to 64 bits
    std::vector<i128> a(length), b(length);
    for (std::size_t i = 0; i < length; ++i) {
      // The right shift keeps the sign and sets the size: a shift of 40 leaves 24-bit values, a
      // shift of 0 the full range, where a few large products can overflow the sum.
      a[i] = static_cast<i128>(static_cast<std::int64_t>(engine()) >> shift) * (1 + (engine() & 1));
      b[i] = static_cast<i128>(static_cast<std::int64_t>(engine()) >> shift);
    }
    EXPECT_EQ(int128::dot(a, b), stepwise(a, b)) << round;
  }
  EXPECT_THROW((void)int128::dot(std::vector<i128>{1, 2}, std::vector<i128>{1}), InternalFault);
}

TEST(Int128Gcd, AgreesWithEuclidOnEdgesAndMixedSizes) {
  const u128 edges[] = {0,
                        1,
                        2,
                        3,
                        6,
                        1u << 16,
                        (1u << 16) + 1,
                        (u128{1} << 32) - 1,
                        u128{1} << 62,
                        (u128{1} << 63) - 1,
                        u128{1} << 63,
                        (u128{1} << 63) + 1,
                        (u128{1} << 63) + 3,
                        ~std::uint64_t{0} - 2,
                        ~std::uint64_t{0},
                        u128{1} << 64,
                        (u128{1} << 64) + 1,
                        u128{1} << 127,
                        U128_MAX,
                        static_cast<u128>(~std::uint64_t{0}) * ~std::uint64_t{0}};
  for (u128 x : edges) {
    for (u128 y : edges) expect_gcd(x, y);
  }
  std::mt19937_64 engine(0x6cd);
  auto below = [&](int bits) {
    u128 value = (static_cast<u128>(engine()) << 64) | engine();
    // Zero bits needs its own branch, since shifting a 128-bit value by 128 is undefined.
    return bits == 0 ? u128{0} : value >> (128 - bits);
  };
  for (int trial = 0; trial < 50000; ++trial) {
    int factor_bits = static_cast<int>(engine() % 40);
    // Setting the low bit keeps the factor nonzero even for zero bits, where it becomes 1.
    u128 factor = below(factor_bits) | 1;
    int limit = trial % 2 == 0 ? 64 : 128;
    // A value of b bits times a factor of f bits stays below 2^(b + f), so b is drawn up to limit
    // - f. Half the trials use limit 64 so that gcd_64 is reached as well.
    int x_bits = static_cast<int>(engine() % (limit - factor_bits + 1));
    int y_bits = static_cast<int>(engine() % (limit - factor_bits + 1));
    // The extra shift by 0 to 2 adds factors of two to x alone. It may push x past 64 bits or drop
    // its top bits; the expected gcd is computed from x as it ends up.
    u128 x = below(x_bits) * factor << (engine() % 3);
    u128 y = below(y_bits) * factor;
    expect_gcd(x, y);
  }
}

struct Span {
  int row;
  unsigned column;
};
void debug_write(debug::Writer& out, const Span& s) {
  // The text comes from these strings, so the output says ColumnSpan although the type is called
  // Span.
  out.record("ColumnSpan", debug::field("row", s.row), debug::field("column", s.column));
}
struct Wrapped {
  Span inner;
};
void debug_write(debug::Writer& out, const Wrapped& w) { out.tuple("Rejected", w.inner); }

TEST(DebugText, FollowsTheRenderingRules) {
  EXPECT_EQ(debug_text(Span{-1, 0}), "ColumnSpan { row: -1, column: 0 }");
  EXPECT_EQ(debug_text(Wrapped{{1, 0}}), "Rejected(ColumnSpan { row: 1, column: 0 })");
  EXPECT_EQ(debug_text(std::vector<size_t>{0, 2}), "[0, 2]");
  EXPECT_EQ(debug_text(std::vector<size_t>{}), "[]");
  EXPECT_EQ(debug_text(I128_MIN), "-170141183460469231731687303715884105728");
}

TEST(ResultType, HoldsOneSideAndFaultsOnTheOther) {
  Result<int, ParseFailure> good = 3;
  Result<int, ParseFailure> bad = fail(ParseFailure::Empty);
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(*good, 3);
  EXPECT_EQ(bad.error(), ParseFailure::Empty);
  EXPECT_THROW((void)bad.value(), InternalFault);
  Result<void, ParseFailure> done;
  EXPECT_TRUE(done.ok());
}

}  // namespace
}  // namespace quorvatrine
