/*
 * Exercises checked 128-bit integer arithmetic and the two dot products built on exact sums, one
 * over 64-bit integers and one over rationals. Hand-made cases sit on each side of the limits, and
 * a random test lets GMP decide which sums should fit.
 */
#include "numeric.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;

TEST(Numeric, CheckedIntegerOperations) {
  EXPECT_EQ(*numeric::add(2, 3), 5);
  EXPECT_EQ(*numeric::sub(2, 3), -1);
  EXPECT_EQ(*numeric::mul(-2, 3), -6);
  EXPECT_EQ(*numeric::square(-3), 9);
  EXPECT_EQ(numeric::add(I128_MAX, 1).error(), Error::Overflow);
  EXPECT_EQ(numeric::sub(I128_MIN, 1).error(), Error::Overflow);
  // The product 2^127 is one more than I128_MAX.
  EXPECT_EQ(numeric::mul(I128_MIN, -1).error(), Error::Overflow);
  // The square of 2^64 is 2^128 and does not fit, while the square of 2^63 is 2^126 and does.
  EXPECT_EQ(numeric::square(i128{1} << 64).error(), Error::Overflow);
  EXPECT_EQ(*numeric::square((i128{1} << 63) + 0), i128{1} << 126);
}

TEST(Numeric, DotProducts) {
  const std::vector<std::int64_t> a{1, 2}, b{3, 4}, one{1}, none;
  EXPECT_EQ(*numeric::dot(a, b), 11);
  EXPECT_EQ(*numeric::dot(none, none), 0);
  EXPECT_EQ(numeric::dot(one, none).error(), Error::DimensionMismatch);
  // Three products of (2^63 − 1)² pass 2^127 only in the last addition.
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const std::vector<std::int64_t> bigs{big, big, big};
  EXPECT_EQ(numeric::dot(bigs, bigs).error(), Error::Overflow);
  // Two products give 2^127 − 2^65 + 2, which is still in range.
  EXPECT_EQ(*numeric::dot(std::span(bigs).first(2), std::span(bigs).first(2)), 2 * (i128{big} * big));

  const std::vector<Rational> x{q64(1, 2), q64(1, 3)}, y{q64(2), q64(3)};
  Rational exact = *numeric::rational_dot(x, y);
  EXPECT_EQ(exact, q64(2));
  EXPECT_EQ(to_string(exact), "2/1");
  EXPECT_EQ(numeric::rational_dot(x, std::span(y).first(1)).error(), Error::DimensionMismatch);
  // The squared denominator is 10^20, past the 64-bit limit of about 9.2·10^18.
  const std::vector<Rational> tiny{q64(1, 10000000000)};
  EXPECT_EQ(numeric::rational_dot(tiny, tiny).error(), Error::Overflow);
}

// rational_dot equals the GMP sum whenever every product and partial sum fits
// 64 bits, and is Overflow otherwise.
TEST(Numeric, RationalDotAgreesWithGmp) {
  // Lengths run from 0 to 5, so the empty sum is drawn as well.
  oracle::Operands random(0x5eed0112);
  for (int round = 0; round < 3000; ++round) {
    std::size_t n = random.below(6);
    auto a = random.rationals(n, round % 2 ? 20 : 40);
    auto b = random.rationals(n, round % 2 ? 20 : 40);
    mpq_class sum = 0;
    bool fits = true;
    for (std::size_t i = 0; i < n && fits; ++i) {
      mpq_class product = oracle::to_mpq(a[i]) * oracle::to_mpq(b[i]);
      sum += product;
      // Both tests are needed: a product can fail to fit although the sum does. The loop stops at
      // the first misfit, because a later cancellation does not undo it.
      fits = oracle::to_rational(product) && oracle::to_rational(sum);
    }
    auto got = numeric::rational_dot(a, b);
    ASSERT_EQ(got.ok(), fits) << round;
    if (fits) {
      EXPECT_EQ(*got, *oracle::to_rational(sum));
    } else {
      EXPECT_EQ(got.error(), Error::Overflow);
    }
  }
}

}  // namespace
}  // namespace quorvatrine
