#include <gtest/gtest.h>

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
    ParseFailure failure;
  };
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
  EXPECT_FALSE(int128::mul(I128_MIN, i128{-1}));
  EXPECT_FALSE(int128::neg(I128_MIN));
  EXPECT_EQ(*int128::neg(I128_MAX), I128_MIN + 1);
  EXPECT_EQ(int128::magnitude(I128_MIN), static_cast<u128>(1) << 127);
}

struct Span {
  int row;
  unsigned column;
};
void debug_write(debug::Writer& out, const Span& s) {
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
