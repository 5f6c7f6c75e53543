/*
 * Checks moments of a window whose positions are counted from its center, and a bound for windows
 * that sum to zero: the sum of squares is at most four times the sum of squares weighted by
 * squared offset. Both functions need an odd length, so that a center exists. Tables cover worked
 * values and refusals, and a random test recomputes moments and norms in GMP.
 */
#include "filtered_half.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using filtered_half::CenteredIndexBound;
using quorvatrine::testing::q;
using Gmp = testing::GmpRational;

Gmp exact(const Rational128& x) { return oracle::Q(x); }

TEST(CenteredIndexPoincare, BoundsAndRefusals) {
  struct Case {
    std::vector<Rational128> values;
    Result<CenteredIndexBound, WideError> expected;
  };
  // The first row by hand: the squares add up to 1 + 4 + 1 = 6, the offsets -1, 0, 1 give an index
  // norm of 1 + 0 + 1 = 2, and the bound is 4·2 = 8. All zeros meet the bound with equality, so it
  // holds but is not strict. The pair (1, -1) sums to zero and is refused for its even length
  // alone.
  const Case cases[] = {
      {{q(-1), q(2), q(-1)}, CenteredIndexBound{q(6), q(2), q(8), true, true}},
      {{q(0), q(0), q(0)}, CenteredIndexBound{q(0), q(0), q(0), true, false}},
      // Mass at the center only is not possible with a zero sum; mass far
      // out is weighted by its offset: 1, 0, 0, 0, −1 gives 2 ≤ 4·8.
      {{q(1), q(0), q(0), q(0), q(-1)}, CenteredIndexBound{q(2), q(8), q(32), true, true}},
      {{q(1, 2), q(-1), q(1, 2)}, CenteredIndexBound{q(3, 2), q(1, 2), q(2), true, true}},
      {{q(1), q(-1)}, fail(WideError::DimensionMismatch)},
      {{}, fail(WideError::DimensionMismatch)},
      {{q(1), q(1), q(1)}, fail(WideError::InvalidDomain)},
      {{q(I128_MAX), q(0), q(-I128_MAX)}, fail(WideError::Overflow)},
  };
  for (const Case& c : cases) {
    auto bound = filtered_half::centered_index_poincare(c.values);
    // Success is compared first, because the branches below read either the value or the error on
    // both sides.
    ASSERT_EQ(bound.ok(), c.expected.ok()) << c.values.size();
    if (bound.ok()) {
      EXPECT_EQ(*bound, *c.expected);
    } else {
      EXPECT_EQ(bound.error(), c.expected.error());
    }
  }
}

TEST(CenteredMoment, OffsetsAndOrders) {
  const Rational128 most_negative = Rational128::from_integer(I128_MIN);
  struct Case {
    std::vector<Rational128> values;
    std::size_t order;
    Result<Rational128, WideError> expected;
  };
  // A moment adds value times offset to the given order. For (1, 0, 0, 0, 2) and order 3 that is
  // 1·(-2)³ + 2·2³ = 8. A single value sits at offset 0, so it counts for order 0 and vanishes for
  // higher orders. The smallest i128 at offset -1 overflows for order 1, where its sign flips, but
  // not for order 2.
  const Case cases[] = {
      {{q(1), q(0), q(1)}, 0, q(2)},
      {{q(1), q(0), q(1)}, 1, q(0)},
      {{q(1), q(0), q(1)}, 2, q(2)},
      {{q(5)}, 0, q(5)},
      {{q(5)}, 3, q(0)},
      {{q(1), q(0), q(0), q(0), q(2)}, 3, q(8)},
      // Offsets ±1 never multiply, so any order is fine; larger offsets overflow.
      {{q(3), q(0), q(1)}, SIZE_MAX, q(-2)},
      {{q(1), q(0), q(0), q(0), q(0)}, 200, fail(WideError::Overflow)},
      {{most_negative, q(0), q(0)}, 1, fail(WideError::Overflow)},
      {{most_negative, q(0), q(0)}, 2, most_negative},
      {{q(1), q(2)}, 0, fail(WideError::DimensionMismatch)},
      {{}, 0, fail(WideError::DimensionMismatch)},
  };
  for (const Case& c : cases) {
    auto moment = filtered_half::centered_moment(c.values, c.order);
    ASSERT_EQ(moment.ok(), c.expected.ok()) << c.order;
    if (moment.ok()) {
      EXPECT_EQ(*moment, *c.expected) << c.order;
    } else {
      EXPECT_EQ(moment.error(), c.expected.error()) << c.order;
    }
  }
}

// Centered moments and norms of random windows equal direct GMP sums.
TEST(CenteredMoment, MatchesDirectSums) {
  std::mt19937_64 random(20261226);
  std::uniform_int_distribution<int> numerator(-20, 20);
  std::uniform_int_distribution<int> denominator(1, 9);
  for (int trial = 0; trial < 200; ++trial) {
    // Lengths run through the odd numbers 1 to 11.
    std::size_t length = 2 * (trial % 6) + 1;
    std::vector<Rational128> values(length);
    for (Rational128& v : values) v = q(numerator(random), denominator(random));
    // The center is signed so that i - c can go below zero; in unsigned arithmetic it would wrap.
    long c = static_cast<long>(length / 2);
    for (std::size_t order = 0; order <= 6; ++order) {
      Gmp expected;
      for (std::size_t i = 0; i < length; ++i) {
        // Starting from 1 makes order 0 the plain sum, including at the center, where the offset
        // is 0.
        Gmp power(1);
        for (std::size_t e = 0; e < order; ++e) power = power * Gmp(static_cast<long>(i) - c);
        expected = expected + exact(values[i]) * power;
      }
      auto moment = filtered_half::centered_moment(values, order);
      ASSERT_TRUE(moment.ok());
      EXPECT_EQ(exact(*moment), expected) << trial << " order " << order;
    }

    // Shift the last value so the window sums to zero, then check the norms.
    auto total = filtered_half::centered_moment(values, 0);
    // The moment of order 0 is the sum, so taking it from the last value leaves a total of zero.
    // At length 1 this turns the single value into zero, which is the non-strict case.
    values.back() = values.back().checked_sub(*total).value();
    Gmp norm, index_norm;
    for (std::size_t i = 0; i < length; ++i) {
      Gmp v = exact(values[i]);
      Gmp weighted = v * Gmp(static_cast<long>(i) - c);
      norm = norm + v * v;
      index_norm = index_norm + weighted * weighted;
    }
    auto bound = filtered_half::centered_index_poincare(values);
    ASSERT_TRUE(bound.ok()) << trial;
    EXPECT_EQ(exact(bound->norm_squared), norm);
    EXPECT_EQ(exact(bound->index_norm_squared), index_norm);
    EXPECT_EQ(exact(bound->upper_bound), Gmp(4) * index_norm);
    // One three-way comparison in GMP supplies both flags: at most for within_bound, less for
    // strict.
    int order = mpq_cmp(norm.get(), (Gmp(4) * index_norm).get());
    EXPECT_EQ(bound->within_bound, order <= 0);
    EXPECT_EQ(bound->strict, order < 0);
  }
}

}  // namespace
}  // namespace quorvatrine
