/*
 * Pins interval arithmetic and the elementary function bounds to exact rational ends, so an
 * enclosure that is still correct but looser fails as well. The interval operations come first,
 * because the later cases rely on them: square root, exponential, logarithm, sine and cosine are
 * checked through the interval methods, and the square root also through its point function. The
 * step counts are mostly tiny so that the expected fractions can be worked out by hand. The last
 * test checks how a point function is lifted to an interval.
 */
#include "validated_real/interval.hpp"

#include <gtest/gtest.h>

#include "validated_fixtures.hpp"
#include "validated_real/elementary.hpp"
#include "validated_real/enclosure.hpp"

namespace quorvatrine::validated_real {
namespace {

using test_support::iv;
using test_support::pt;
using testing::q;

// Its negation, 2^127, does not fit in an i128, which is what makes the magnitude case below
// overflow.
const Rational128 MOST_NEGATIVE = Rational128::from_integer(I128_MIN);

TEST(RealInterval, ArithmeticIsTheExactRange) {
  EXPECT_EQ(RealInterval::create(q(3), q(3)).value(), pt(q(3)));
  EXPECT_EQ(RealInterval::create(q(1), q(0)).error(), WideError::InvalidDomain);
  // The end products are 3, -4, -6 and 8; the least and the greatest become the ends.
  EXPECT_EQ(iv(-1, 2).multiply(iv(-3, 4)).value(), iv(-6, 8));
  EXPECT_EQ(iv(2, 3).multiply(iv(q(-1), q(-1, 2))).value(), iv(-3, -1));
  // Squaring treats both factors as the same number, so an interval around zero starts at 0;
  // multiplying it by itself would give [-6, 9].
  EXPECT_EQ(iv(-2, 3).square().value(), iv(0, 9));
  EXPECT_EQ(iv(-3, -2).square().value(), iv(4, 9));
  EXPECT_EQ(iv(0, 5).square().value(), iv(0, 25));
  // A negative factor reverses the order, so the ends have to swap.
  EXPECT_EQ(iv(1, 2).scale(q(-3)).value(), iv(-6, -3));
  EXPECT_EQ(iv(1, 2).subtract(iv(0, 5)).value(), iv(-4, 2));
  EXPECT_EQ(iv(-5, 3).magnitude().value(), q(5));
  EXPECT_EQ(iv(-3, 5).magnitude().value(), q(5));
  EXPECT_EQ(iv(2, 7).magnitude().value(), q(7));
  EXPECT_EQ(iv(MOST_NEGATIVE, q(0)).magnitude().error(), WideError::Overflow);
}

TEST(RealInterval, ReciprocalIsAbsentAcrossZero) {
  // Zero at one end is enough for no reciprocal. That is a successful call with an empty optional,
  // not an error.
  for (RealInterval x : {iv(0, 1), iv(-1, 0), iv(0, 0)}) EXPECT_EQ(x.reciprocal().value(), std::nullopt) << debug_text(x);
  EXPECT_EQ(iv(-2, -1).reciprocal().value(), iv(q(-1), q(-1, 2)));
  EXPECT_EQ(iv(q(1, 3), q(2)).reciprocal().value(), iv(q(1, 2), q(3)));
}

TEST(Elementary, SquareRootBounds) {
  // The bracket starts as [0, 2] and is halved: 1 is below the root, 3/2 above it (9/4 > 2) and
  // 5/4 below it (25/16 < 2), which gives [5/4, 3/2] after three steps.
  EXPECT_EQ(elementary::sqrt_bounds(q(2), 0).value(), iv(0, 2));
  EXPECT_EQ(elementary::sqrt_bounds(q(2), 1).value(), iv(1, 2));
  EXPECT_EQ(elementary::sqrt_bounds(q(2), 3).value(), iv(q(5, 4), q(3, 2)));
  // x < 1: the bracket [0, 2^l] has l < 0 and floor division (l = -1 for
  // 1/8: bits 1 - 4 + 2 = -1).
  EXPECT_EQ(elementary::sqrt_bounds(q(1, 8), 0).value(), iv(q(0), q(1, 2)));
  EXPECT_EQ(elementary::sqrt_bounds(q(9, 8), 2).value(), iv(q(1), q(3, 2)));
  // Squares of rationals give exact roots even with no halving at all.
  for (std::uint16_t steps : {0, 1, 7, 64}) EXPECT_EQ(iv(4, 9).sqrt(steps).value(), iv(2, 3));
  EXPECT_EQ(pt(q(1, 4)).sqrt(5).value(), pt(q(1, 2)));
  EXPECT_EQ(iv(0, 0).sqrt(5).value(), iv(0, 0));
  EXPECT_EQ(iv(-1, 4).sqrt(5).error(), WideError::InvalidDomain);
}

TEST(Elementary, SquareRootBisectionComparesByQuotientWhenTheSquareOverflows) {
  // mid^2 overflows for a huge x; the bisection goes on through x / mid.
  Rational128 huge = Rational128::from_integer(I128_MAX);
  RealInterval bounds = elementary::sqrt_bounds(huge, 64).value();
  // floor(sqrt(2^127 - 1)) = 13043817825332782212; 64 halvings of [0, 2^64]
  // leave a bracket of width 1 around the root.
  EXPECT_EQ(bounds, iv(q(static_cast<i128>(13043817825332782212ULL)), q(static_cast<i128>(13043817825332782213ULL))));
}

TEST(Elementary, ExponentialBoundsAndDomain) {
  EXPECT_EQ(pt(q(0)).exp(9).value(), iv(1, 1));
  Rational128 tiny = Rational128::create(1, static_cast<i128>(1) << 126).value();
  // Far below zero the result is [0, 2^-126] whatever the step count, without the domain error
  // that the series gives for large arguments.
  for (std::uint16_t steps : {1, 64}) EXPECT_EQ(iv(-200, -150).exp(steps).value(), iv(q(0), tiny));
  // The partial sum is 1 + 1 = 2, and the remainder is at most (1/2) / (1 - 1/3) = 3/4, so the
  // upper end is 11/4.
  EXPECT_EQ(pt(q(1)).exp(1).value(), iv(q(2), q(11, 4)));
  // A negative argument uses the reciprocal of the bounds for e, which swaps 2 and 11/4.
  EXPECT_EQ(pt(q(-1)).exp(1).value(), iv(q(4, 11), q(1, 2)));
  // |x| / (steps + 2) = 1 is already outside.
  EXPECT_EQ(pt(q(3)).exp(1).error(), WideError::InvalidDomain);
  // Here 100 / 66 exceeds 1, and -100 is not yet low enough for the fixed tiny bound that -127
  // gets.
  EXPECT_EQ(pt(q(-100)).exp(64).error(), WideError::InvalidDomain);
  EXPECT_TRUE(pt(q(-127)).exp(64).ok());
  EXPECT_EQ(pt(q(-127)).exp(1).value(), iv(q(0), tiny));
}

TEST(Elementary, LogarithmBounds) {
  EXPECT_EQ(pt(q(1)).ln(7).value(), iv(0, 0));
  // With z = 1/3 the lower end is 2z = 2/3, and the remainder adds 1/36.
  EXPECT_EQ(pt(q(2)).ln(1).value(), iv(q(2, 3), q(25, 36)));
  EXPECT_EQ(iv(0, 1).ln(3).error(), WideError::InvalidDomain);
  // 1/2 = 1 * 2^-1: the ln 2 bounds swap ends under the negative count.
  EXPECT_EQ(pt(q(1, 2)).ln(1).value(), iv(q(-25, 36), q(-2, 3)));
  // 3 = 3/2 * 2: z = 1/5; bounds [2/5, 2/5 + 1/180] + [2/3, 25/36].
  EXPECT_EQ(pt(q(3)).ln(1).value(), iv(q(16, 15), q(11, 10)));
}

TEST(Elementary, SineAndCosineBounds) {
  // The partial sum 1 - 1/6 is the lower end, and the next term, 1/120, gives the upper one.
  EXPECT_EQ(pt(q(1)).sin(1).value(), iv(q(5, 6), q(101, 120)));
  EXPECT_EQ(pt(q(-1)).sin(1).value(), iv(q(-101, 120), q(-5, 6)));
  EXPECT_EQ(pt(q(0)).sin(1).value(), iv(0, 0));
  EXPECT_EQ(iv(0, 2).sin(1).error(), WideError::InvalidDomain);
  EXPECT_EQ(iv(-2, 0).sin(1).error(), WideError::InvalidDomain);
  EXPECT_EQ(pt(q(1)).cos(1).value(), iv(q(1, 2), q(13, 24)));
  EXPECT_EQ(pt(q(0)).cos(1).value(), iv(1, 1));
  // The interval contains 0, where cosine peaks, so the upper end is exactly 1; the lower end
  // comes from 1, the end farther from 0.
  EXPECT_EQ(iv(q(-1, 2), q(1)).cos(1).value(), iv(q(1, 2), q(1)));
  // far = 1, near = 1/2: cos 1/2 in [7/8, 7/8 + 1/384].
  EXPECT_EQ(iv(q(-1), q(-1, 2)).cos(1).value(), iv(q(1, 2), q(337, 384)));
  EXPECT_EQ(iv(0, 2).cos(1).error(), WideError::InvalidDomain);
}

TEST(Elementary, MonotoneEnclosureEvaluatesAPointOnce) {
  int calls = 0;
  static int* counter = nullptr;
  // A static local can be used in the lambda without a capture, which keeps the lambda convertible
  // to a plain function pointer.
  counter = &calls;
  PointBounds counting = [](const Rational128& x, std::uint16_t) -> Result<RealInterval, WideError> {
    ++*counter;
    return RealInterval::point(x);
  };
  EXPECT_EQ(monotone_enclosure(counting, pt(q(2)), 1).value(), pt(q(2)));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(monotone_enclosure(counting, iv(1, 2), 1).value(), iv(1, 2));
  // The proper interval adds two evaluations, one for each end, to the one made for the point.
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace quorvatrine::validated_real
