/*
 * Computes moments of odd-length windows, where index i stands for position i − h and h is half
 * the length rounded down, then the projection that cancels the first three moments, and the jet
 * built from the first moment left. Small helpers give each call a fresh output buffer and pass on
 * its error. Worked cases fix the values, and further cases fix error kinds, their order and what
 * stays unwritten. Two random tests then compare the results with GMP, one on small rationals and
 * one on integers large enough to overflow.
 */
#include <gtest/gtest.h>

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "moments.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Window = std::vector<Rational128>;
using Gmp = quorvatrine::testing::GmpRational;

// base^exponent for a result known to fit.
i128 power(i128 base, unsigned exponent) {
  i128 value = 1;
  for (unsigned k = 0; k < exponent; ++k) value = int128::mul(value, base).value();
  return value;
}

// m_0 … m_(count−1) of a window, or its error.
Result<Window, WideError> moments_of(const Window& window, std::size_t count) {
  // The filler 99 makes a slot that was not written show up in a comparison.
  Window moments(count, q(99));
  QUORVATRINE_TRY(moments::moments_into(window, moments));
  return moments;
}

Result<Window, WideError> project(const Window& source) {
  Window projected(source.size(), q(99));
  QUORVATRINE_TRY(moments::boundary_flat_project_into(source, projected));
  return projected;
}

// A window of `length` zeros with `weight` at index `index`.
Window unit_window(std::size_t length, std::size_t index, Rational128 weight = q(1)) {
  Window window(length);
  window[index] = weight;
  return window;
}

TEST(WindowMoments, SumWeightsTimesPowersOfTheirPositions) {
  struct Case {
    Window window;
    std::size_t count;
    Window expected;
  };
  // The first window sits at −1, 0, 1, so m_0 = 1 + 2 + 3 = 6, m_1 = −1 + 3 = 2 and m_2 = 1 + 3 =
  // 4. Asking for no moments is valid and gives an empty result.
  const Case cases[] = {
      {{q(1), q(2), q(3)}, 3, {q(6), q(2), q(4)}},
      {{q(1), q(2), q(3)}, 0, {}},
      {{q(5)}, 3, {q(5), q(0), q(0)}},  // the centre meets 0^0 = 1 only
      {{q(1), q(0), q(0), q(0), q(0)}, 5, {q(1), q(-2), q(4), q(-8), q(16)}},
      {{q(1, 2), q(0), q(-1, 3)}, 4, {q(1, 6), q(-5, 6), q(1, 6), q(-5, 6)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(*moments_of(c.window, c.count), c.expected) << c.count;
  }
}

TEST(WindowMoments, OverflowOnlyFromTermsAndSumsThatAreNeeded) {
  // A unit weight at position −127: 127^18 fits, 127^19 does not, and the
  // power after the last slot is never formed.
  const Window far = unit_window(255, 0);
  // Nineteen moments have orders 0 to 18, so the largest power needed is 127^18. One more moment
  // needs 127^19, which is beyond 2^127.
  Window moments = *moments_of(far, 19);
  EXPECT_EQ(moments[18], q(power(127, 18)));
  EXPECT_EQ(moments_of(far, 20).error(), WideError::Overflow);

  // Zero weights at far positions are never multiplied, however many moments.
  Window expected(200);
  // The only weight is at the centre, index 127 of 255, so it reaches m_0 and no later moment.
  expected[0] = q(3);
  EXPECT_EQ(*moments_of(unit_window(255, 127, q(3)), 200), expected);

  // Each term fits but a partial sum of m_0 does not.
  EXPECT_EQ(moments_of({q(I128_MAX), q(1), q(0)}, 1).error(), WideError::Overflow);
  // The sum runs through I128_MAX and then drops by one, so it stays in range.
  EXPECT_EQ(*moments_of({q(I128_MAX), q(-1), q(0)}, 1), Window{q(I128_MAX - 1)});
}

TEST(BoundaryFlatProjection, CancelsTheFirstThreeMomentsThroughTheCentralTriple) {
  struct Case {
    Window source;
    Window expected;
  };
  // In the first case the weights outside the triple give M0 = 1, M1 = −2, M2 = 4. The triple at
  // −1, 0, 1 must cancel them: −(M2 − M1)/2 = −3, M2 − M0 = 3 and −(M2 + M1)/2 = −1. A window of
  // length 3 has nothing outside its triple and projects to zeros.
  const Case cases[] = {
      {{q(1), q(0), q(0), q(0), q(0)}, {q(1), q(-3), q(3), q(-1), q(0)}},
      {{q(4), q(5), q(6)}, {q(0), q(0), q(0)}},
      // The central triple of the source is ignored.
      {{q(1), q(7), q(8), q(9), q(0)}, {q(1), q(-3), q(3), q(-1), q(0)}},
      {{q(1, 2), q(0), q(0), q(0), q(0), q(0), q(-1, 3)},
       {q(1, 2), q(0), q(-2), q(4, 3), q(1, 2), q(0), q(-1, 3)}},
  };
  for (const Case& c : cases) {
    Window projected = *project(c.source);
    EXPECT_EQ(projected, c.expected);
    EXPECT_TRUE(*moments::check_projection_result(c.source, projected));
    // Repeats the flatness test through the moment routine, so it does not rest on the checker
    // alone.
    EXPECT_EQ(*moments_of(projected, 3), Window(3));
  }
}

TEST(BoundaryFlatProjection, WritesNothingWhenTheTripleOverflows) {
  // M1 = −2·I128_MAX already overflows.
  const Window source = {q(I128_MAX), q(0), q(0), q(0), q(0)};
  // The filler 7 would reveal a copied outer weight or a partly written triple after the failure.
  Window projected(5, q(7));
  EXPECT_EQ(moments::boundary_flat_project_into(source, projected).error(), WideError::Overflow);
  EXPECT_EQ(projected, Window(5, q(7)));
}

TEST(BoundaryFlatCheck, RejectsAnyChangeOutsideTheTripleAndAnyMomentLeft) {
  const Window source = {q(1), q(0), q(0), q(0), q(0)};
  // Flat, but it is the projection of another window.
  EXPECT_FALSE(*moments::check_projection_result(source, *project({q(0), q(0), q(0), q(0), q(1)})));
  EXPECT_FALSE(*moments::check_projection_result(source, *project({q(1), q(0), q(0), q(0), q(1)})));
  // Agrees outside the triple, but m_0, m_1 or m_2 is left.
  EXPECT_FALSE(*moments::check_projection_result(source, source));
  // Halving the last triple weight leaves m_0 = 1 − 3 + 3 − 1/2 = 1/2.
  EXPECT_FALSE(*moments::check_projection_result(source, Window{q(1), q(-3), q(3), q(-1, 2), q(0)}));
  EXPECT_FALSE(*moments::check_projection_result(source, Window{q(1), q(-2), q(1), q(0), q(0)}));  // only m_2 = 2
  // Length 3 has no outer entries to compare, and m_0 = I128_MAX + 1 cannot be formed. The checker
  // then reports the error instead of answering false.
  EXPECT_EQ(moments::check_projection_result(Window(3), Window{q(I128_MAX), q(0), q(1)}).error(),
            WideError::Overflow);
}

TEST(WindowShapes, EvenWindowsAndUnequalOrSingleWindowsAreRefused) {
  Window scratch(4);
  // An even length has no central position; the empty window falls under the same rule.
  for (std::size_t length : {0, 2, 4}) {
    const Window window(length);
    Window out(length);
    EXPECT_EQ(moments::moments_into(window, scratch).error(), WideError::DimensionMismatch) << length;
    EXPECT_EQ(moments::boundary_flat_project_into(window, out).error(), WideError::DimensionMismatch) << length;
    EXPECT_EQ(moments::check_projection_result(window, out).error(), WideError::DimensionMismatch) << length;
    EXPECT_EQ(moments::boundary_flat_jet(window, 0, scratch).error(), WideError::DimensionMismatch) << length;
  }
  Window single = {q(5)};
  // Length 1 is odd and so passes the shape rule, but it has no room for a central triple. That is
  // a different error from a wrong shape.
  EXPECT_EQ(moments::boundary_flat_project_into(single, single).error(), WideError::InvalidDomain);
  EXPECT_EQ(moments::check_projection_result(single, single).error(), WideError::InvalidDomain);

  const Window five(5);
  Window three(3);
  Window seven(7);
  // Both lengths are valid alone here; only their inequality is refused, whichever side is longer.
  EXPECT_EQ(moments::boundary_flat_project_into(five, three).error(), WideError::DimensionMismatch);
  EXPECT_EQ(moments::boundary_flat_project_into(three, seven).error(), WideError::DimensionMismatch);
  EXPECT_EQ(moments::check_projection_result(five, three).error(), WideError::DimensionMismatch);
  EXPECT_EQ(moments::check_projection_result(seven, five).error(), WideError::DimensionMismatch);
}

TEST(MomentJet, LeadsWithTwiceTheSquareOfTheFirstMomentLeft) {
  struct Case {
    Window window;
    std::uint64_t moment_order;
    Rational128 ordinary;
    std::uint64_t order;
    Rational128 taylor;
  };
  const Window flat = {q(1), q(-3), q(3), q(-1), q(0)};
  // For moment order n the leading value is 2·(−1)^n·m_n² at order 2n + 1, and the Taylor
  // coefficient divides it by (2n + 1)!. For the flat window m_3 = −8 + 3 − 1 = −6, giving −2·36 =
  // −72 at order 7 and −72/5040 = −1/70. In the second case m_2 itself is zero, which is accepted
  // and gives a zero jet.
  const Case cases[] = {
      {flat, 3, q(-72), 7, q(-1, 70)},
      {flat, 2, q(0), 5, q(0)},
      {{q(1), q(2), q(3)}, 0, q(72), 1, q(72)},
      {{q(1), q(0), q(-1)}, 1, q(-8), 3, q(-4, 3)},
      {{q(1), q(-2), q(1)}, 2, q(8), 5, q(1, 15)},
  };
  for (const Case& c : cases) {
    // The scratch holds m_0 to m_n, hence n + 1 slots.
    Window scratch(c.moment_order + 1);
    moments::MomentJet jet = *moments::boundary_flat_jet(c.window, c.moment_order, scratch);
    EXPECT_EQ(jet.ordinary, c.ordinary) << c.moment_order;
    EXPECT_EQ(jet.order, c.order) << c.moment_order;
    EXPECT_EQ(*jet.taylor(), c.taylor) << c.moment_order;
  }
  Window scratch(5);
  // An earlier moment that is not zero means order 4 is not the leading one.
  EXPECT_EQ(moments::boundary_flat_jet(flat, 4, scratch).error(), WideError::InvalidDomain);  // m_3 = −6
}

TEST(MomentJet, ChecksTheOrderThenTheScratchAndLeavesLaterSlotsAlone) {
  const Window flat = {q(1), q(-3), q(3), q(-1), q(0)};
  Window exact(3);
  // Order 3 needs four slots, and this scratch has three.
  EXPECT_EQ(moments::boundary_flat_jet(flat, 3, exact).error(), WideError::DimensionMismatch);

  Window roomy(6, q(9));
  EXPECT_TRUE(moments::boundary_flat_jet(flat, 3, roomy).ok());
  // The first four slots receive the moments, while the two spare ones keep their filler.
  EXPECT_EQ(roomy, (Window{q(0), q(0), q(0), q(-6), q(9), q(9)}));

  // For n = 2^63 − 1 the order 2n + 1 is 2^64 − 1, the largest 64-bit value, and one more
  // overflows. The scratch is too short in these calls too, so Overflow shows that the order is
  // checked first.
  const std::uint64_t largest = static_cast<std::uint64_t>(INT64_MAX);
  EXPECT_EQ(moments::boundary_flat_jet(flat, largest + 1, exact).error(), WideError::Overflow);
  EXPECT_EQ(moments::boundary_flat_jet(flat, UINT64_MAX, exact).error(), WideError::Overflow);
  EXPECT_EQ(moments::boundary_flat_jet(flat, largest, exact).error(), WideError::DimensionMismatch);

  // m_n² overflows.
  Window scratch(1);
  EXPECT_EQ(moments::boundary_flat_jet(Window{q(I128_MAX)}, 0, scratch).error(), WideError::Overflow);
}

TEST(MomentJet, TaylorDividesByEachFactorOfTheOrder) {
  EXPECT_EQ(*(moments::MomentJet{q(5), 0}).taylor(), q(5));
  EXPECT_EQ(*(moments::MomentJet{q(-72), 7}).taylor(), q(-1, 70));
  // A zero jet gives zero for an order whose factorial is far beyond 128 bits.
  EXPECT_EQ(*(moments::MomentJet{q(0), UINT64_MAX}).taylor(), q(0));
  // 33! fits 128 bits, 34! does not.
  i128 factorial = 1;
  for (i128 k = 2; k <= 33; ++k) factorial *= k;
  EXPECT_EQ(*(moments::MomentJet{q(1), 33}).taylor(), q(1, factorial));
  EXPECT_EQ((moments::MomentJet{q(1), 34}).taylor().error(), WideError::Overflow);
}

// Whether a GMP value is a Rational128.
bool fits(const Gmp& value) {
  // Numerator and denominator are tested separately, since either one alone can leave the 128-bit
  // range.
  return oracle::fits_i128(mpq_numref(value.get())) && oracle::fits_i128(mpq_denref(value.get()));
}

// Σ_i w_i·(i − h)^k for k < count, from independent GMP powers.
std::vector<Gmp> direct_moments(const Window& window, std::size_t count) {
  const long half = static_cast<long>(window.size() / 2);
  std::vector<Gmp> sums(count, Gmp(0));
  for (std::size_t i = 0; i < window.size(); ++i) {
    const Gmp weight = oracle::Q(window[i]);
    for (std::size_t k = 0; k < count; ++k) {
      Gmp power;
      // Only the numerator is set; the denominator stays 1 from the default value, so the power is
      // taken on an integer.
      mpz_set_si(mpq_numref(power.get()), static_cast<long>(i) - half);
      mpz_pow_ui(mpq_numref(power.get()), mpq_numref(power.get()), k);  // GMP: 0^0 = 1
      sums[k] = sums[k] + weight * power;
    }
  }
  return sums;
}

// Weights up to 40, positions up to 7 and orders up to 8 keep the values far below 2^127, so no
// call here may overflow and the results are dereferenced without a test.
TEST(WindowMoments, EqualDirectSumsOverExactRationals) {
  std::mt19937_64 random(0x4d6f6d656e7473);
  std::uniform_int_distribution<int> half_width(0, 7);
  std::uniform_int_distribution<int> count(0, 9);
  std::uniform_int_distribution<std::int64_t> numerator(-40, 40);
  std::uniform_int_distribution<std::int64_t> denominator(1, 12);
  std::bernoulli_distribution zero(0.3);
  for (int trial = 0; trial < 300; ++trial) {
    // The form 2h + 1 yields odd lengths only, from 1 to 15.
    Window window(static_cast<std::size_t>(2 * half_width(random) + 1));
    for (Rational128& weight : window) {
      if (!zero(random)) weight = Rational128::create(numerator(random), denominator(random)).value();
    }
    const std::size_t wanted = static_cast<std::size_t>(count(random));
    Window moments = *moments_of(window, wanted);
    std::vector<Gmp> expected = direct_moments(window, wanted);
    for (std::size_t k = 0; k < wanted; ++k) EXPECT_EQ(Gmp(oracle::Q(moments[k])), expected[k]) << trial << " " << k;

    // A single weight has no central triple, and the projection would refuse it.
    if (window.size() == 1) continue;
    Window projected = *project(window);
    EXPECT_TRUE(*moments::check_projection_result(window, projected)) << trial;
    std::vector<Gmp> flat = direct_moments(projected, 3);
    for (const Gmp& moment : flat) EXPECT_TRUE(moment.is_zero()) << trial;
  }
}

// Magnitudes reach about 2^64, positions 20 and orders 29, so some windows fit and others do not.
// An intermediate overflow counts even when later terms would cancel it, which is why the replay
// must keep the same order of steps.
TEST(WindowMoments, OverflowExactlyWhenARunningTermOrPartialSumLeavesTheRange) {
  // Integer windows: every step is exact integer arithmetic, so replaying the
  // accumulation order in GMP predicts the first value that cannot fit.
  std::mt19937_64 random(0x6f766572666c6f77);
  std::uniform_int_distribution<int> half_width(0, 20);
  std::uniform_int_distribution<int> count(1, 30);
  std::uniform_int_distribution<int> bits(0, 64);
  std::bernoulli_distribution zero(0.4);
  std::bernoulli_distribution negative(0.5);
  for (int trial = 0; trial < 300; ++trial) {
    Window window(static_cast<std::size_t>(2 * half_width(random) + 1));
    for (Rational128& weight : window) {
      if (zero(random)) continue;
      i128 magnitude = (static_cast<i128>(1) << bits(random)) + static_cast<i128>(random() % 1000);
      weight = q(negative(random) ? -magnitude : magnitude);
    }
    const std::size_t wanted = static_cast<std::size_t>(count(random));

    const long half = static_cast<long>(window.size() / 2);
    std::vector<Gmp> sums(wanted, Gmp(0));
    bool overflows = false;
    for (std::size_t i = 0; i < window.size() && !overflows; ++i) {
      // A zero weight forms no powers, so it cannot cause an overflow however far out it lies.
      if (window[i].is_zero()) continue;
      const Gmp node(static_cast<long>(i) - half);
      // The centre adds to m_0 only, because its higher powers are zero.
      const std::size_t slots = node.is_zero() ? 1 : wanted;
      Gmp term = oracle::Q(window[i]);
      for (std::size_t k = 0; k < slots && !overflows; ++k) {
        sums[k] = sums[k] + term;
        overflows = !fits(sums[k]);
        // The next power is formed only if a slot remains for it. Testing it after the last slot
        // would predict overflows that do not happen.
        if (k + 1 < slots) {
          term = term * node;
          // Keeps an overflow already found in the sum, which the test of the new term must not
          // clear.
          overflows = overflows || !fits(term);
        }
      }
    }

    Result<Window, WideError> moments = moments_of(window, wanted);
    if (overflows) {
      EXPECT_EQ(moments.error(), WideError::Overflow) << trial;
      continue;
    }
    // The expected values come from separately computed powers, not from the replayed sums, so a
    // mistake in the replay cannot confirm itself.
    std::vector<Gmp> expected = direct_moments(window, wanted);
    for (std::size_t k = 0; k < wanted; ++k) {
      EXPECT_EQ(Gmp(oracle::Q(moments->at(k))), expected[k]) << trial << " " << k;
    }
  }
}

}  // namespace
}  // namespace quorvatrine
