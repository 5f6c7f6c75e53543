/*
 * Checks complex boxes, each a real and an imaginary interval, against exact results worked out by
 * hand. It separates two ways of giving no box: an empty optional where the reciprocal or the
 * square root is not defined on the whole box, and InvalidDomain where the exponential leaves the
 * range of its series. Only the last square root has irrational parts, so it is tested for
 * containment and width instead of equality.
 */
#include "validated_real/rectangle.hpp"

#include <gtest/gtest.h>

#include "validated_fixtures.hpp"

namespace quorvatrine::validated_real {
namespace {

using test_support::iv;
using test_support::pt;
using test_support::rect;
using testing::q;

TEST(Rectangle, Arithmetic) {
  EXPECT_EQ(rect(iv(1, 2), iv(0, 1)).add(rect(iv(-1, 0), iv(2, 2))).value(), rect(iv(0, 2), iv(2, 3)));
  Rectangle one_plus_i = rect(iv(1, 1), iv(1, 1));
  EXPECT_EQ(one_plus_i.multiply(one_plus_i).value(), rect(iv(0, 0), iv(2, 2)));
  // The real part contributes [0, 4], not the [-2, 4] of a plain product, so the lower end stays
  // at 9.
  EXPECT_EQ(rect(iv(-1, 2), iv(3, 3)).norm_squared().value(), iv(9, 13));
}

TEST(Rectangle, Reciprocal) {
  EXPECT_EQ(rect(iv(-1, 1), iv(-1, 1)).reciprocal().value(), std::nullopt);
  EXPECT_EQ(rect(iv(0, 0), iv(1, 1)).reciprocal().value(), rect(iv(0, 0), iv(-1, -1)));
  EXPECT_EQ(rect(iv(2, 2), iv(0, 0)).reciprocal().value(), rect(pt(q(1, 2)), iv(0, 0)));
}

TEST(Rectangle, Exponential) {
  for (std::uint16_t steps : {1, 30}) EXPECT_EQ(rect(iv(0, 0), iv(0, 0)).exp(steps).value(), rect(iv(1, 1), iv(0, 0)));
  // The imaginary part is the angle, and 2 lies outside the range accepted for sine and cosine.
  EXPECT_EQ(rect(iv(0, 0), iv(0, 2)).exp(4).error(), WideError::InvalidDomain);
  // The real part reaches the series limit first: e^3 needs steps >= 2.
  EXPECT_EQ(rect(iv(3, 3), iv(0, 0)).exp(1).error(), WideError::InvalidDomain);
}

TEST(Rectangle, SquareRoot) {
  // These three boxes touch zero or the negative real axis, where no single continuous branch of
  // the root covers a neighbourhood; touching with an edge, as -4 + [0, 1]i does, is enough.
  EXPECT_EQ(rect(iv(-1, 1), iv(0, 0)).sqrt(8).value(), std::nullopt);
  EXPECT_EQ(rect(iv(0, 0), iv(-1, 1)).sqrt(8).value(), std::nullopt);
  EXPECT_EQ(rect(iv(-4, -4), iv(0, 1)).sqrt(8).value(), std::nullopt);
  EXPECT_EQ(rect(iv(4, 4), iv(0, 0)).sqrt(8).value(), rect(iv(2, 2), iv(0, 0)));
  EXPECT_EQ(rect(iv(0, 0), iv(2, 2)).sqrt(8).value(), rect(iv(1, 1), iv(1, 1)));
  // sqrt(2i) with a negative imaginary part: sqrt(-2i) = 1 - i.
  EXPECT_EQ(rect(iv(0, 0), iv(-2, -2)).sqrt(8).value(), rect(iv(1, 1), iv(-1, -1)));
  // sqrt(-4 + i) = 0.24809839340... + 2.01532945515...i.
  Rectangle root = rect(iv(-4, -4), iv(1, 1)).sqrt(30).value().value();
  // The modulus is the square root of 17, so the ends depend on the bisection. The first four
  // checks require the box to contain the known digits, and the last two keep its upper ends close
  // to them.
  EXPECT_LE(root.real.lower, q(2480983934, 10000000000));
  EXPECT_GE(root.real.upper, q(2480983935, 10000000000));
  EXPECT_LE(root.imaginary.lower, q(20153294551, 10000000000));
  EXPECT_GE(root.imaginary.upper, q(20153294552, 10000000000));
  EXPECT_LT(root.real.upper, q(2481, 10000));
  EXPECT_LT(root.imaginary.upper, q(20154, 10000));
}

}  // namespace
}  // namespace quorvatrine::validated_real
