#include "basis.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

Rational q(std::int64_t numerator, std::int64_t denominator = 1) { return *Rational::create(numerator, denominator); }

using Rats = std::vector<Rational>;

TEST(Basis, CoordinateNormSquared) {
  const Rats square{q(1), q(1), q(0), q(1)}, ones{q(1), q(1)}, opposite{q(1), q(-1)}, none;
  EXPECT_EQ(*basis::coordinate_norm_squared(*RationalMatrix::create(2, 2, square), ones), q(5));
  EXPECT_EQ(*basis::coordinate_norm_squared(*RationalMatrix::create(1, 2, ones), opposite), Rational::ZERO);
  // Transposed, the basis vectors are (1, 1) and (0, 1): (1, 1) − (0, 1) has
  // squared length 1.
  EXPECT_EQ(*basis::coordinate_norm_squared((*RationalMatrix::create(2, 2, square)).transpose(), opposite), q(1));
  EXPECT_EQ(basis::coordinate_norm_squared(*RationalMatrix::create(2, 2, square), std::span(ones).first(1)).error(),
            Error::DimensionMismatch);
  EXPECT_EQ(*basis::coordinate_norm_squared(*RationalMatrix::create(0, 2, none), ones), Rational::ZERO);
  EXPECT_EQ(*basis::coordinate_norm_squared(*RationalMatrix::create(3, 0, none), none), Rational::ZERO);
  const Rats tiny{q(1, 10000000000)};
  EXPECT_EQ(basis::coordinate_norm_squared(*RationalMatrix::create(1, 1, tiny), Rats{q(1)}).error(), Error::Overflow);
}

}  // namespace
}  // namespace quorvatrine
