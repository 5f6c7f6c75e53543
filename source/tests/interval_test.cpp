/*
 * Checks interval arithmetic on rational bounds, first against results worked by hand, then
 * against exact GMP arithmetic. An invalid domain and a bound that does not fit must come back as
 * the errors InvalidDomain and Overflow. The randomized test sorts pairs of rationals into
 * operands, forms the expected hull in GMP, and compares success first, then the value or the
 * error.
 */
#include "interval.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "exact.hpp"
#include "rational_oracle.hpp"
#include "support/debug.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;
// Dereferences the result unchecked, so callers must pass lower <= upper; create refuses the
// reverse with InvalidDomain.
Interval closed(Rational lower, Rational upper) { return *Interval::create(lower, upper); }

TEST(Interval, ArithmeticOfSmallIntervals) {
  Interval a = closed(q64(-1), q64(2));
  Interval b = closed(q64(3), q64(4));
  // The bound products are -3, -4, 6 and 8, so the hull runs from -4 to 8.
  Interval product = *a.checked_mul(b);
  EXPECT_EQ(product, closed(q64(-4), q64(8)));
  EXPECT_EQ(to_string(product.lower()), "-4/1");
  EXPECT_EQ(to_string(product.upper()), "8/1");
  EXPECT_TRUE(product.contains(Rational::ZERO));
  EXPECT_TRUE(product.contains(q64(8)));
  EXPECT_FALSE(product.contains(q64(17, 2)));
  EXPECT_EQ(*a.checked_add(b), closed(q64(2), q64(6)));
  EXPECT_EQ(*a.checked_sub(b), closed(q64(-5), q64(-1)));
  EXPECT_EQ(*Interval::point(Rational::ONE).checked_div(b), closed(q64(1, 4), q64(1, 3)));
  // The reciprocal of [-4, -2] is [-1/2, -1/4]; the products 1/2, 1/4, -1 and -1/2 span [-1, 1/2].
  EXPECT_EQ(*a.checked_div(closed(q64(-4), q64(-2))), closed(q64(-1), q64(1, 2)));
  EXPECT_EQ(Interval::point(q64(3)).lower(), Interval::point(q64(3)).upper());
}

TEST(Interval, Failures) {
  Interval a = closed(q64(-1), q64(2));
  Interval b = closed(q64(3), q64(4));
  // Zero is refused inside the divisor and equally at its lower or upper end.
  EXPECT_EQ(b.checked_div(a).error(), Error::InvalidDomain);
  EXPECT_EQ(b.checked_div(closed(Rational::ZERO, q64(1))).error(), Error::InvalidDomain);
  EXPECT_EQ(b.checked_div(closed(q64(-1), Rational::ZERO)).error(), Error::InvalidDomain);
  EXPECT_EQ(Interval::create(Rational::ONE, Rational::ZERO).error(), Error::InvalidDomain);
  Interval lowest = Interval::point(Rational::from_integer(std::numeric_limits<std::int64_t>::min()));
  // The exact quotient is 1, but the reciprocal needs the denominator 2^63.
  EXPECT_EQ(lowest.checked_div(lowest).error(), Error::Overflow);
  Interval highest = Interval::point(Rational::from_integer(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(highest.checked_add(Interval::point(Rational::ONE)).error(), Error::Overflow);
  EXPECT_EQ(highest.checked_mul(highest).error(), Error::Overflow);
}

TEST(Interval, DebugText) {
  EXPECT_EQ(debug_text(closed(q64(1, 2), Rational::ONE)),
            "Interval { lower: Rational { numerator: 1, denominator: 2 }, upper: Rational { numerator: 1, "
            "denominator: 1 } }");
}

// Interval products and quotients equal the hull of the exact bound products
// (GMP), or fail with Overflow exactly when a bound operation does not fit.
TEST(Interval, AgreesWithGmpHulls) {
  oracle::Operands random(0x5eed0113);
  for (int round = 0; round < 5000; ++round) {
    int bits = round % 2 ? 64 : 28;
    Rational p = random.rational(bits), r = random.rational(bits), s = random.rational(bits), t = random.rational(bits);
    Interval x = closed(std::min(p, r), std::max(p, r));
    Interval y = closed(std::min(s, t), std::max(s, t));

    // Empty as soon as one product does not fit, even one that would not become a bound of the
    // hull. The list must hold a value, because minmax_element returns end iterators for an empty
    // range.
    auto hull = [](const std::vector<mpq_class>& values) -> std::optional<Interval> {
      for (const mpq_class& v : values) {
        if (!oracle::to_rational(v)) return std::nullopt;
      }
      auto [lo, hi] = std::minmax_element(values.begin(), values.end());
      return closed(*oracle::to_rational(*lo), *oracle::to_rational(*hi));
    };
    auto expect = [&](const Result<Interval, Error>& got, std::optional<Interval> exact) {
      ASSERT_EQ(got.ok(), exact.has_value()) << round;
      if (exact) {
        EXPECT_EQ(*got, *exact);
      } else {
        EXPECT_EQ(got.error(), Error::Overflow);
      }
    };
    mpq_class xl = oracle::to_mpq(x.lower()), xh = oracle::to_mpq(x.upper());
    mpq_class yl = oracle::to_mpq(y.lower()), yh = oracle::to_mpq(y.upper());
    expect(x.checked_mul(y), hull({xl * yl, xl * yh, xh * yl, xh * yh}));

    // Zero in the divisor, ends included, must give InvalidDomain. The continue also keeps the GMP
    // reciprocals below from dividing by zero.
    if (y.lower().numerator() <= 0 && y.upper().numerator() >= 0) {
      EXPECT_EQ(x.checked_div(y).error(), Error::InvalidDomain);
      continue;
    }
    std::optional<Interval> quotient;
    // On one side of zero the reciprocal reverses the order: [2, 4] becomes [1/4, 1/2].
    mpq_class rl = 1 / yh, rh = 1 / yl;
    // A reciprocal that does not fit leaves the quotient empty, so Overflow is expected even where
    // the final bounds would fit.
    if (oracle::to_rational(rl) && oracle::to_rational(rh)) quotient = hull({xl * rl, xl * rh, xh * rl, xh * rh});
    expect(x.checked_div(y), quotient);
  }
}

}  // namespace
}  // namespace quorvatrine
