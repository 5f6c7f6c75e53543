/*
 * Pins the checked arithmetic of Gaussian rationals to stated values, error kinds and the limits
 * of the 128-bit range.
 */
#include "exact_complex/gaussian.hpp"

#include <gtest/gtest.h>

#include "complex_fixtures.hpp"

namespace quorvatrine::exact_complex {
namespace {

using testing_support::g;
using testing_support::q;

// The range is not symmetric: −2^127 has no negative in it, so conjugating an imaginary part of
// this size overflows, while 2^127 − 1 overflows as soon as one is added.
const Rational128 MOST_NEGATIVE = Rational128::from_integer(I128_MIN);
const Rational128 LARGE = Rational128::from_integer(I128_MAX);

TEST(GaussianRational, StatedProductsQuotientsAndPowers) {
  // The real part is 1/2·2 + 1/3·3 = 2 and the imaginary part 1/3·2 − 1/2·3 = −5/6.
  EXPECT_EQ(g(q(1, 2), q(1, 3)).checked_mul(g(2, -3)).value(), g(q(2), q(-5, 6)));
  EXPECT_EQ(g(1, 1).checked_div(g(0, 2)).value(), g(q(1, 2), q(-1, 2)));
  EXPECT_EQ(g(1, 2).checked_div(g(3, 4)).value(), g(q(11, 25), q(2, 25)));
  EXPECT_EQ(g(6, 3).checked_div(g(3, 0)).value(), g(2, 1));
  // (1 + i)² = 2i, and (2i)² = −4.
  EXPECT_EQ(g(1, 1).checked_pow(4).value(), g(-4, 0));
  // Exponent zero gives one even for base zero.
  EXPECT_EQ(g(0, 0).checked_pow(0).value(), GaussianRational::ONE);
  EXPECT_EQ(g(7, -3).checked_pow(0).value(), GaussianRational::ONE);
  EXPECT_EQ(g(0, 0).checked_pow(5).value(), GaussianRational::ZERO);
  EXPECT_EQ(g(3, 4).norm_squared().value(), q(25));
  EXPECT_EQ(GaussianRational::ZERO.norm_squared().value(), q(0));
  EXPECT_EQ(g(0, 1).checked_reciprocal().value(), g(0, -1));
  EXPECT_EQ(g(q(1, 2), q(3)).conjugate().value(), g(q(1, 2), q(-3)));
  EXPECT_EQ(g(1, 2).checked_sub(g(3, 5)).value(), g(-2, -3));
}

TEST(GaussianRational, Failures) {
  EXPECT_EQ(g(1, 1).checked_div(g(0, 0)).error(), WideError::DivisionByZero);
  EXPECT_EQ(GaussianRational::ZERO.checked_reciprocal().error(), WideError::DivisionByZero);
  EXPECT_EQ(g(Rational128::ONE, MOST_NEGATIVE).conjugate().error(), WideError::Overflow);
  EXPECT_EQ(g(LARGE, LARGE).checked_add(g(1, 0)).error(), WideError::Overflow);
  EXPECT_EQ(g(LARGE, LARGE).norm_squared().error(), WideError::Overflow);
}

// pow squares the base only while bits remain: LARGE^1 needs no square, and
// 2^96 needs squarings up to 2^64 but never 2^128.
TEST(GaussianRational, PowerDoesNotSquareAfterTheLastBit) {
  EXPECT_EQ(g(LARGE, Rational128::ZERO).checked_pow(1).value(), g(LARGE, Rational128::ZERO));
  EXPECT_EQ(g(LARGE, Rational128::ZERO).checked_pow(2).error(), WideError::Overflow);
  auto two = g(2, 0);
  // Since 96 = 32 + 64, the result is 2^32·2^64. One more squaring of the base would turn this
  // success into Overflow.
  EXPECT_EQ(two.checked_pow(96).value(), g(Rational128::from_integer(static_cast<i128>(1) << 96), q(0)));
}

}  // namespace
}  // namespace quorvatrine::exact_complex
