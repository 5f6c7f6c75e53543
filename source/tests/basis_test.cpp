/*
 * Checks the exact squared length of a combination of basis vectors, taken as matrix columns, for
 * plain and transposed matrices, empty shapes, a wrong coordinate count and overflow.
 */
#include "basis.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;

using Rats = std::vector<Rational>;

TEST(Basis, CoordinateNormSquared) {
  const Rats square{q64(1), q64(1), q64(0), q64(1)}, ones{q64(1), q64(1)}, opposite{q64(1), q64(-1)}, none;
  // The columns (1, 0) and (1, 1) add up to (2, 1), of squared length 4 + 1 = 5.
  EXPECT_EQ(*basis::coordinate_norm_squared(*RationalMatrix::create(2, 2, square), ones), q64(5));
  EXPECT_EQ(*basis::coordinate_norm_squared(*RationalMatrix::create(1, 2, ones), opposite), Rational::ZERO);
  // Transposed, the basis vectors are (1, 1) and (0, 1): (1, 1) − (0, 1) has
  // squared length 1.
  EXPECT_EQ(*basis::coordinate_norm_squared((*RationalMatrix::create(2, 2, square)).transpose(), opposite), q64(1));
  EXPECT_EQ(basis::coordinate_norm_squared(*RationalMatrix::create(2, 2, square), std::span(ones).first(1)).error(),
            Error::DimensionMismatch);
  // Without rows or without columns the combination is the zero vector.
  EXPECT_EQ(*basis::coordinate_norm_squared(*RationalMatrix::create(0, 2, none), ones), Rational::ZERO);
  EXPECT_EQ(*basis::coordinate_norm_squared(*RationalMatrix::create(3, 0, none), none), Rational::ZERO);
  // Squaring gives the denominator 10^20, too large for 64 bits.
  const Rats tiny{q64(1, 10000000000)};
  EXPECT_EQ(basis::coordinate_norm_squared(*RationalMatrix::create(1, 1, tiny), Rats{q64(1)}).error(), Error::Overflow);
}

}  // namespace
}  // namespace quorvatrine
