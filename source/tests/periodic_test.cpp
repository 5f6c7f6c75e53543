/*
 * Tests the cells c(n) = 1 − f(1) − … − f(n) of a periodic f built from divisibility terms, and
 * the certified bound on the sum of c(n)²/(n(n+1)). A coefficient list first yields its period,
 * then the cells are written into caller storage of exactly that length, and the resulting view is
 * passed to certify_abel_tail. That call returns an exact sum of the terms before a start and an
 * upper bound for the rest. The view borrows its storage, so the two are kept together in Cells.
 */
#include "periodic.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using Gmp = quorvatrine::testing::GmpRational;
using periodic::AbelTailBound;
using periodic::PeriodicCells;
using periodic::PeriodicCoefficient;
using quorvatrine::testing::q;
using Rats = std::vector<Rational128>;
using Coefficients = std::vector<PeriodicCoefficient>;

// f(n) = 1 − [2|n] − [3|n] − (2/3)·[4|n]: period 12 and mean
// 1 − 1/2 − 1/3 − 1/6 = 0.
const Coefficients kTwelve{{1, q(1)}, {2, q(-1)}, {3, q(-1)}, {4, q(-2, 3)}};
// f alternates 1, −1 with mean 1 − 2/2 = 0, so the cells alternate 1, 0.
const Coefficients kHalves{{1, q(1)}, {2, q(-2)}};

// Owned cells of one coefficient list.
struct Cells {
  // The view points into this vector, so it must not be resized or destroyed while the view is in
  // use.
  Rats storage;
  // Stays empty when the build fails, which is why tests assert it before dereferencing.
  std::optional<PeriodicCells> view;

  // The length must equal the period exactly. A constructor cannot hold a fatal gtest assertion,
  // hence EXPECT here.
  Cells(const Coefficients& coefficients, std::uint64_t limit, std::size_t length) : storage(length) {
    auto built = periodic::periodic_cells_into(coefficients, limit, storage);
    EXPECT_TRUE(built.ok()) << debug_text(built.error());
    if (built.ok()) view = *built;
  }
};

TEST(PeriodicError, MessagesAndDebugTexts) {
  struct Case {
    PeriodicError error;
    const char* message;
    const char* debug;
  };
  // An arithmetic error shows the inner message without a prefix; only the debug text names the
  // wrapping kind.
  const Case cases[] = {
      {PeriodicError::arithmetic(WideError::InvalidDomain), "invalid mathematical domain", "Arithmetic(InvalidDomain)"},
      {PeriodicError::arithmetic(WideError::DimensionMismatch), "dimension mismatch", "Arithmetic(DimensionMismatch)"},
      {PeriodicError::period_limit(), "period limit exceeded", "PeriodLimit"},
      {PeriodicError::prefix_limit(), "prefix limit exceeded", "PrefixLimit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

TEST(PeriodicCells, PeriodsCellsAndFailures) {
  struct Case {
    Coefficients coefficients;
    std::uint64_t limit;
    std::size_t length;
    // Empty means success, in which case the cells below are compared; otherwise they are ignored.
    std::optional<PeriodicError> error;
    Rats cells;
  };
  const auto domain = PeriodicError::arithmetic(WideError::InvalidDomain);
  // For {4, 2} and {6, −3} the mean is 2/4 − 3/6 = 0 and the period 12. The cell starts at 1,
  // drops to −1 at n = 4, rises to 2 at 6 and falls to 0 at 8. A nonzero mean or a modulus of 0 is
  // a domain error, and an empty list has period 1.
  const Case cases[] = {
      {kTwelve, 12, 12, {}, {q(1), q(0), q(0), q(0), q(2, 3), q(-1, 3), q(2, 3), q(-1, 3), q(1, 3), q(1, 3), q(1, 3),
                             q(-2, 3)}},
      {{{4, q(2)}, {6, q(-3)}}, 12, 12, {}, {q(1), q(1), q(1), q(1), q(-1), q(-1), q(2), q(2), q(0), q(0), q(0), q(0)}},
      {{{4, q(2)}, {6, q(-3)}}, 11, 12, PeriodicError::period_limit(), {}},
      {kHalves, 2, 2, {}, {q(1), q(0)}},
      {{}, 1, 1, {}, {q(1)}},
      {{}, 0, 1, PeriodicError::period_limit(), {}},
      {{{2, q(1)}}, 12, 2, domain, {}},
      {{{0, q(1)}}, 12, 1, domain, {}},
      // The running lcm is tested against the limit coefficient by coefficient.
      {{{3, q(0)}, {5, q(0)}, {1, q(0)}}, 14, 15, PeriodicError::period_limit(), {}},
      {kTwelve, 12, 11, PeriodicError::arithmetic(WideError::DimensionMismatch), {}},
      {kTwelve, 12, 13, PeriodicError::arithmetic(WideError::DimensionMismatch), {}},
      // Zero coefficients leave their multiples alone.
      {{{3, q(0)}, {1, q(0)}}, 3, 3, {}, {q(1), q(1), q(1)}},
      {{{(std::uint64_t{1} << 63) + 1, q(0)}, {5, q(0)}}, UINT64_MAX, 0, PeriodicError::arithmetic(WideError::Overflow),
       {}},
  };
  for (const auto& c : cases) {
    auto period = periodic::periodic_cell_period(c.coefficients, c.limit);
    // The 7s make a write before a refusal visible.
    Rats storage(c.length, q(7));
    auto got = periodic::periodic_cells_into(c.coefficients, c.limit, storage);
    if (c.error) {
      ASSERT_FALSE(got.ok()) << c.limit;
      EXPECT_EQ(got.error(), *c.error) << debug_text(got.error());
      // A wrong storage length, such as 11 or 13 for period 12, concerns only the cell call, so
      // the period may still succeed. Where both fail, they must agree on the error.
      if (!period.ok()) {
        EXPECT_EQ(period.error(), *c.error);
      }
      // Refused before the first write.
      EXPECT_EQ(storage, Rats(c.length, q(7)));
      continue;
    }
    ASSERT_TRUE(period.ok()) << debug_text(period.error());
    EXPECT_EQ(*period, c.cells.size());
    ASSERT_TRUE(got.ok()) << debug_text(got.error());
    EXPECT_EQ(got->period(), c.cells.size());
    EXPECT_EQ(Rats(got->cells().begin(), got->cells().end()), c.cells);
    EXPECT_EQ(got->cells().data(), storage.data());
  }
}

// Denominators whose lcm leaves 128 bits take the direct route; the partial
// values there keep at most two of the three denominators.
TEST(PeriodicCells, DirectRouteWhenTheSieveBoundFails) {
  // The three denominators are pairwise coprime and about 44 bits each, so two multiply to under
  // 90 bits while all three need about 132.
  const i128 d1 = i128{1} << 43;
  const i128 d2 = 22876792454961;  // 3^28
  const i128 d3 = 19073486328125;  // 5^19
  // The modulus 1 terms sum to −1/d1 and the modulus 2 term adds (2/d1)/2, so the mean is 0. Then
  // c(1) = 1 + 1/d1. Opposite fractions stand next to each other, which keeps the partial sums
  // short.
  const Coefficients coefficients{{1, q(1, d1)}, {1, q(-2, d1)}, {1, q(1, d2)}, {1, q(-1, d2)},
                                  {1, q(1, d3)}, {1, q(-1, d3)}, {2, q(2, d1)}};
  Cells cells(coefficients, 2, 2);
  ASSERT_TRUE(cells.view);
  EXPECT_EQ(cells.storage, (Rats{q(1), q(d1 + 1, d1)}));
}

// A reduced fraction given as text, for values beyond 64-bit literals.
Rational128 fraction(const char* numerator, const char* denominator) {
  return q(int128::parse_i128(numerator).value(), int128::parse_i128(denominator).value());
}

TEST(AbelTail, CertifiedBounds) {
  struct Case {
    Coefficients coefficients;
    std::uint64_t period;
    std::uint64_t start;
    std::uint64_t prefix;
    Rational128 mean_square;
    Rational128 centered_prefix_upper;
    Rational128 prefix_sum;
    Rational128 tail_upper;
    std::uint64_t phase;
  };
  // Total and tail are given and the prefix is their difference, so its long fraction need not be
  // written out.
  const Rational128 twelve_total = fraction("315384568453197375401", "4648566756368995059600");
  const Rational128 twelve_tail = q(113, 21168);
  // The tails follow mean_square/a + centered_prefix_upper/(a(a+1)) for start a: kHalves at a = 2
  // gives 1/4 + 1/12 = 1/3. The centered prefix is the largest running sum of c(n)² minus its mean
  // from a onward: starting on the cell 1 gives 1/2, starting on the cell 0 gives 0.
  const Case cases[] = {
      {kTwelve, 12, 48, 47, q(13, 54), q(41, 54), twelve_total.checked_sub(twelve_tail).value(), twelve_tail, 0},
      // With no coefficients every c(n) is 1, and Σ 1/(n(n+1)) telescopes to 1.
      {{}, 1, 1, 0, q(1), q(0), q(0), q(1), 0},
      {kHalves, 2, 1, 0, q(1, 2), q(0), q(0), q(1, 2), 1},
      {kHalves, 2, 2, 1, q(1, 2), q(1, 2), q(0), q(1, 3), 0},
      {kHalves, 2, 3, 2, q(1, 2), q(0), q(1, 6), q(1, 6), 1},
      // The prefix limit may exceed a − 1.
      {kHalves, 2, 2, UINT64_MAX, q(1, 2), q(1, 2), q(0), q(1, 3), 0},
  };
  for (const auto& c : cases) {
    // The known period serves both as the limit and as the storage length.
    Cells cells(c.coefficients, c.period, c.period);
    ASSERT_TRUE(cells.view);
    auto got = periodic::certify_abel_tail(*cells.view, c.start, c.prefix);
    ASSERT_TRUE(got.ok()) << debug_text(got.error());
    EXPECT_EQ(got->mean_square, c.mean_square) << c.start;
    EXPECT_EQ(got->centered_prefix_upper, c.centered_prefix_upper) << c.start;
    EXPECT_EQ(got->prefix_sum, c.prefix_sum) << c.start;
    EXPECT_EQ(got->tail_upper, c.tail_upper) << c.start;
    EXPECT_EQ(got->total_upper, c.prefix_sum.checked_add(c.tail_upper).value()) << c.start;
    EXPECT_EQ(got->period, c.period);
    EXPECT_EQ(got->start, c.start);
    EXPECT_EQ(got->phase, c.phase);
  }
  // The total is about 0.06785, just under 17/250 = 0.068.
  EXPECT_LT(twelve_total, q(17, 250));
}

TEST(AbelTail, Failures) {
  Cells cells(kHalves, 2, 2);
  ASSERT_TRUE(cells.view);
  struct Case {
    std::uint64_t start;
    std::uint64_t prefix;
    PeriodicError error;
  };
  // Start 0 would include a term divided by 0·1. Start 3 has the terms 1 and 2 before it, so a
  // limit of 1 is one too small.
  const Case cases[] = {
      {0, 100, PeriodicError::arithmetic(WideError::InvalidDomain)},
      {3, 1, PeriodicError::prefix_limit()},
      // The prefix limit is tested before any term is summed: a start near
      // 2^64 with a small limit answers at once.
      {UINT64_MAX, 1000, PeriodicError::prefix_limit()},
  };
  for (const auto& c : cases) {
    auto got = periodic::certify_abel_tail(*cells.view, c.start, c.prefix);
    ASSERT_FALSE(got.ok()) << c.start;
    EXPECT_EQ(got.error(), c.error) << c.start;
  }
  EXPECT_EQ(periodic::certify_abel_tail(*cells.view, 3, 1).error().message(), "prefix limit exceeded");
}

// Random mean-zero lists against GMP: the cells are the running defect
// 1 − Σ_{j ≤ n} f(j) and repeat with the period; the exact prefix is exact
// and the tail bound lies above a long stretch of the tail.
Gmp gmp(const Rational128& value) { return oracle::Q(value); }

TEST(AbelTail, AgreesWithTheDefinitionOverRandomLists) {
  std::mt19937_64 random(115);
  for (int trial = 0; trial < 150; ++trial) {
    Coefficients coefficients;
    Rational128 mean = Rational128::ZERO;
    auto count = 1 + random() % 3;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t modulus = 1 + random() % 6;
      // The cast comes before the subtraction because the generator is unsigned; numerators run
      // from −5 to 5.
      Rational128 a = q(static_cast<i128>(random() % 11) - 5, static_cast<i128>(1 + random() % 4));
      coefficients.push_back({modulus, a});
      mean = mean.checked_add(a.checked_div(q(static_cast<i128>(modulus))).value()).value();
    }
    std::uint64_t last = 1 + random() % 6;
    // The last coefficient cancels the mean gathered so far: with mean 1/6 and modulus 3 it is
    // −1/2, which contributes −1/6. Negating after the cast avoids unsigned wraparound.
    coefficients.push_back({last, mean.checked_mul(q(-static_cast<i128>(last))).value()});

    // Moduli are at most 6 and the lcm of 1 to 6 is 60, so this limit cannot be exceeded.
    auto period = periodic::periodic_cell_period(coefficients, 60);
    ASSERT_TRUE(period.ok()) << debug_text(period.error());
    Cells cells(coefficients, 60, *period);
    ASSERT_TRUE(cells.view);

    const std::uint64_t p = *period;
    // Starts run from 1, where the prefix is empty, to a little past two periods, so varied phases
    // and prefix lengths occur.
    const std::uint64_t start = 1 + random() % (2 * p + 3);
    const std::uint64_t horizon = start + 6 * p;
    std::vector<Gmp> defect;  // c(0) … c(horizon)
    Gmp running(1);
    for (std::uint64_t n = 0; n <= horizon; ++n) {
      for (const auto& c : coefficients) {
        // Every modulus divides 0, but the sum begins at j = 1, so n = 0 is excluded and c(0)
        // stays 1.
        if (n != 0 && n % c.modulus == 0) running = running - gmp(c.coefficient);
      }
      defect.push_back(running);
      ASSERT_EQ(gmp(cells.storage[n % p]), running) << "trial " << trial << " n " << n;
    }

    // start − 1 is the smallest prefix limit that covers the terms before the start.
    auto bound = periodic::certify_abel_tail(*cells.view, start, start - 1);
    ASSERT_TRUE(bound.ok()) << debug_text(bound.error());
    Gmp prefix;
    Gmp tail;
    for (std::uint64_t n = 1; n <= horizon; ++n) {
      Gmp term = defect[n] * defect[n] / Gmp(static_cast<long>(n * (n + 1)));
      if (n < start) {
        prefix = prefix + term;
      } else {
        tail = tail + term;
      }
    }
    EXPECT_EQ(gmp(bound->prefix_sum), prefix) << "trial " << trial;
    // The terms are nonnegative, so this finite stretch is at most the full tail, and a valid
    // upper bound cannot lie below it.
    EXPECT_LE(mpq_cmp(tail.get(), gmp(bound->tail_upper).get()), 0) << "trial " << trial;
    // Over a whole period the deviations from the mean sum to 0, so their largest running sum
    // cannot be negative.
    EXPECT_GE(bound->centered_prefix_upper, Rational128::ZERO);
    EXPECT_EQ(bound->phase, start % p);
  }
}

}  // namespace
}  // namespace quorvatrine
