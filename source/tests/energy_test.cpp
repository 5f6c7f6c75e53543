/*
 * Checks weighted sums of squares and an expanded signed energy, in 64-bit integers and in
 * rationals, against small hand-worked values and a GMP sum. Length mismatches and overflow are
 * expected as errors. The random test recomputes each answered result from the unexpanded formula.
 */
#include "energy.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;

using Ints = std::vector<std::int64_t>;
using Rats = std::vector<Rational>;

TEST(Energy, SquareSums) {
  const Ints w{2, 3}, x{-2, 1}, none;
  // 2·(-2)² + 3·1² = 11. The positive variant drops the entry -2 and keeps 3·1² = 3.
  EXPECT_EQ(*energy::weighted_square_sum(w, x), 11);
  EXPECT_EQ(*energy::weighted_positive_square_sum(w, x), 3);
  const Rats rw{q64(2), q64(3)}, rx{q64(-2), q64(1)};
  EXPECT_EQ(*energy::rational_weighted_square_sum(rw, rx), q64(11));
  EXPECT_EQ(*energy::rational_weighted_positive_square_sum(rw, rx), q64(3));

  // Only entries are clipped, not weights: -1·2² = -4.
  const Ints negative{-1}, two{2}, one{1};
  EXPECT_EQ(*energy::weighted_positive_square_sum(negative, two), -4);
  EXPECT_EQ(energy::weighted_square_sum(one, none).error(), Error::DimensionMismatch);
  EXPECT_EQ(energy::weighted_positive_square_sum(one, none).error(), Error::DimensionMismatch);
  EXPECT_EQ(energy::rational_weighted_positive_square_sum(rw, Rats{}).error(), Error::DimensionMismatch);

  // Negative entries count as zero, so their squares cannot overflow.
  const Rats tiny{q64(-1, 10000000000)}, unit{q64(1)};
  EXPECT_EQ(*energy::rational_weighted_positive_square_sum(unit, tiny), Rational::ZERO);
  // The square has denominator 10^20, past the 64-bit limit of about 9.2·10^18.
  EXPECT_EQ(energy::rational_weighted_square_sum(unit, tiny).error(), Error::Overflow);
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const Ints bigs{big, big}, big_x{big, big};
  EXPECT_EQ(energy::weighted_positive_square_sum(bigs, big_x).error(), Error::Overflow);
}

TEST(Energy, SignedEnergy) {
  const Rats w{q64(1), q64(1)}, a{q64(1), q64(0)}, b{q64(0), q64(1)};
  // With s = 2 the shifted entries are 1 and 2, so the energy is 1 + 4 = 5. A whole number still
  // prints with its denominator.
  Rational value = *energy::rational_signed_energy(w, a, b, q64(2));
  EXPECT_EQ("expanded energy: " + to_string(value), "expanded energy: 5/1");

  const Rational tiny = q64(1, 10000000000);
  // Empty input gives zero although squaring this scale overflows, as the next line shows with
  // nonempty input.
  EXPECT_EQ(*energy::rational_signed_energy(Rats{}, Rats{}, Rats{}, tiny), Rational::ZERO);
  EXPECT_EQ(energy::rational_signed_energy(w, a, b, tiny).error(), Error::Overflow);
  EXPECT_EQ(energy::rational_signed_energy(w, a, Rats{q64(1)}, q64(2)).error(), Error::DimensionMismatch);
}

// The expanded signed energy equals Σ w_i·(a_i + s·b_i)² computed by GMP.
TEST(Energy, SignedEnergyMatchesTheDirectSum) {
  oracle::Operands random(0x5eed0117);
  int checked = 0;
  for (int round = 0; round < 1000; ++round) {
    std::size_t n = 1 + random.below(5);
    Rats w = random.rationals(n, 8), a = random.rationals(n, 8), b = random.rationals(n, 8);
    Rational s = random.rational(8);
    auto got = energy::rational_signed_energy(w, a, b, s);
    // Overflow is the one accepted failure, since the lengths agree by construction.
    if (!got) {
      EXPECT_EQ(got.error(), Error::Overflow);
      continue;
    }
    mpq_class direct = 0;
    for (std::size_t i = 0; i < n; ++i) {
      mpq_class shifted = oracle::to_mpq(a[i]) + oracle::to_mpq(s) * oracle::to_mpq(b[i]);
      direct += oracle::to_mpq(w[i]) * shifted * shifted;
    }
    EXPECT_EQ(oracle::to_rational(direct), *got);
    ++checked;
  }
  // More than half of the rounds must produce a value, so skipped overflows cannot hollow out the
  // test.
  EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace quorvatrine
