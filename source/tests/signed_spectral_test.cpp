/*
 * Tests sums over spectral atoms, each a pole with a residue, by hand-worked cases and by
 * comparison with GMP rationals. evaluate_resolvent returns F(s), the sum of residue / (pole − s),
 * or its derivative, after a scan for a pole equal to the shift. signed_gap_budget takes a lower
 * bound on the poles as well, and relates the response scaled by the gap to the total of the
 * positive residues. The random test ties the two together, since the scaled response must equal
 * the gap times F at the shift.
 */
#include "signed_spectral.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using signed_spectral::evaluate_resolvent;
using signed_spectral::GapBudget;
using signed_spectral::signed_gap_budget;
using signed_spectral::SpectralAtom;
using signed_spectral::SpectralError;

TEST(SignedSpectral, ResolventAndDerivativeOfTwoAtoms) {
  const std::vector<SpectralAtom> atoms{{q(2), q(3)}, {q(4), q(-2)}};
  struct Case {
    Rational128 shift;
    bool derivative;
    Rational128 expected;
  };
  // The derivative divides each term by pole − shift once more. At shift 0 the sums are 3/2 − 2/4
  // = 1 and 3/4 − 2/16 = 5/8, and at shift 1 they are 3/1 − 2/3 = 7/3 and 3/1 − 2/9 = 25/9.
  for (const Case& c :
       {Case{q(0), false, q(1)}, Case{q(1), false, q(7, 3)}, Case{q(0), true, q(5, 8)}, Case{q(1), true, q(25, 9)}}) {
    EXPECT_EQ(evaluate_resolvent(atoms, c.shift, c.derivative).value(), c.expected)
        << to_string(c.shift) << " " << c.derivative;
  }
  EXPECT_EQ(evaluate_resolvent({}, q(5), false).value(), q(0));
  EXPECT_EQ(evaluate_resolvent({}, q(5), true).value(), q(0));
}

TEST(SignedSpectral, PoleScanRunsFirstAndIncludesZeroResidues) {
  // Atom 0 would overflow on its subtraction; the scan still reports atom 1.
  const Rational128 huge = Rational128::from_integer(I128_MIN);
  // Two atoms share the pole 3, and the first index is the one reported, even though its residue
  // is 0.
  std::vector<SpectralAtom> atoms{{huge, q(1)}, {q(3), q(0)}, {q(3), q(5)}};
  auto hit = evaluate_resolvent(atoms, q(3), false);
  ASSERT_FALSE(hit.ok());
  EXPECT_EQ(hit.error(), SpectralError::shift_at_pole(1));
  EXPECT_EQ(hit.error().message(), "shift equals pole at atom 1");
  EXPECT_EQ(debug_text(hit.error()), "ShiftAtPole { index: 1 }");

  // Without the hit, the huge pole overflows pole − shift.
  auto overflow = evaluate_resolvent(atoms, q(1), false);
  ASSERT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.error(), SpectralError::arithmetic(WideError::Overflow));
  EXPECT_EQ(overflow.error().message(), "wide arithmetic capacity exceeded");
  EXPECT_EQ(debug_text(overflow.error()), "Arithmetic(Overflow)");

  // A zero residue costs no arithmetic, however far its pole lies.
  atoms[0].residue = q(0);
  // Only the last atom contributes: 5 / (3 − 1)² = 5/4.
  EXPECT_EQ(evaluate_resolvent(atoms, q(1), true).value(), q(5, 4));
}

TEST(SignedSpectral, Messages) {
  EXPECT_EQ(SpectralError::dimension_mismatch().message(), "grouping output length differs from input");
  EXPECT_EQ(SpectralError::invalid_gap().message(), "expected shift < lower bound <= every pole");
  EXPECT_EQ(debug_text(SpectralError::invalid_gap()), "InvalidGap");
}

TEST(SignedSpectral, GapBudgetCases) {
  struct Case {
    const char* name;
    std::vector<SpectralAtom> atoms;
    Rational128 shift;
    Rational128 lower;
    GapBudget expected;
  };
  // The expected numbers are the gap lower − shift, the gap times F(shift), and the sum of the
  // positive residues. In the worked example they are 2, 2·(1/2 − 3/3) = −1 and 1. No pole lies
  // below lower, so gap / (pole − shift) is at most 1 and the response cannot exceed the positive
  // mass. The last flag needs that mass to be strictly below the gap.
  const std::vector<Case> cases{
      {"worked example", {{q(2), q(1)}, {q(3), q(-3)}}, q(0), q(2), {q(2), q(-1), q(1), true, true}},
      {"empty list", {}, q(0), q(1), {q(1), q(0), q(0), true, true}},
      {"only negative residues", {{q(5), q(-1)}, {q(7), q(-2, 3)}}, q(1), q(3), {q(2), q(-13, 18), q(0), true, true}},
      // Positive mass 2 equals the gap: no certificate, whatever the response.
      {"positive mass reaches the gap",
       {{q(100), q(1)}, {q(200), q(1)}},
       q(0),
       q(2),
       {q(2), q(3, 100), q(2), true, false}},
      // A pole on the lower bound counts with its full residue.
      {"pole at the lower bound", {{q(3), q(1, 2)}}, q(1), q(3), {q(2), q(1, 2), q(1, 2), true, true}},
  };
  for (const Case& c : cases) {
    auto budget = signed_gap_budget(c.atoms, c.shift, c.lower);
    ASSERT_TRUE(budget.ok()) << c.name;
    EXPECT_EQ(*budget, c.expected) << c.name;
  }
}

TEST(SignedSpectral, GapBudgetRefusesBadGaps) {
  const std::vector<SpectralAtom> below{{q(1), q(0)}, {q(5), q(1)}};
  // Equal shift and lower would make the gap 0, so the inequality is strict. With no atoms
  // present, the refusal rests on these two values alone.
  EXPECT_EQ(signed_gap_budget({}, q(2), q(2)).error(), SpectralError::invalid_gap());
  EXPECT_EQ(signed_gap_budget({}, q(3), q(2)).error(), SpectralError::invalid_gap());
  // A pole below lower refuses even with a zero residue.
  EXPECT_EQ(signed_gap_budget(below, q(0), q(2)).error(), SpectralError::invalid_gap());
}

// F(s) and F'(s) from their definition in GMP rationals.
using Exact = quorvatrine::testing::GmpRational;

// F(s) or F'(s) from its definition in GMP rationals; nothing at a pole.
std::optional<Exact> direct_sum(const std::vector<SpectralAtom>& atoms, const Rational128& shift, bool derivative) {
  Exact sum;
  const oracle::Q s(shift);
  for (const SpectralAtom& atom : atoms) {
    Exact d = oracle::Q(atom.pole) - s;
    if (d.is_zero()) return std::nullopt;
    Exact term = oracle::Q(atom.residue) / d;
    // Differentiating residue / (pole − s) by s gives residue / (pole − s)², with no change of
    // sign.
    if (derivative) term = term / d;
    sum = sum + term;
  }
  return sum;
}

TEST(SignedSpectral, ResolventAgreesWithDirectExactSums) {
  std::mt19937_64 engine(0x5eed);
  std::uniform_int_distribution<int> value(-12, 12);
  std::uniform_int_distribution<int> denominator(1, 6);
  std::uniform_int_distribution<std::size_t> length(0, 6);
  int compared = 0;
  int budgets = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<SpectralAtom> atoms(length(engine));
    for (SpectralAtom& atom : atoms) {
      // Small numerators and denominators keep the sums within 128 bits and let poles meet the
      // shift now and then. The modulus test makes some residues zero, so that skipped terms are
      // covered too.
      atom = {q(value(engine), denominator(engine)),
              value(engine) % 3 == 0 ? q(0) : q(value(engine), denominator(engine))};
    }
    const Rational128 shift = q(value(engine), denominator(engine));
    const bool derivative = trial % 2 == 1;
    auto computed = evaluate_resolvent(atoms, shift, derivative);
    std::optional<std::size_t> first_hit;
    for (std::size_t i = 0; i < atoms.size() && !first_hit; ++i) {
      if (atoms[i].pole == shift) first_hit = i;
    }
    if (first_hit) {
      ASSERT_FALSE(computed.ok());
      EXPECT_EQ(computed.error(), SpectralError::shift_at_pole(*first_hit));
      continue;
    }
    ASSERT_TRUE(computed.ok()) << computed.error().message();
    // Trials with a pole at the shift have already left the loop, so direct_sum holds a value
    // here.
    const Exact resolvent = *direct_sum(atoms, shift, derivative);
    EXPECT_EQ(Exact(oracle::Q(*computed)), resolvent) << trial;
    ++compared;
    // Below every pole, the scaled response is gap · F(shift).
    Rational128 lower = shift.checked_add(q(1)).value();
    // Starting from shift + 1 gives a usable gap even without atoms, and the minimum keeps lower
    // at or below each pole. With shift 0 and poles 1/2 and 5, lower becomes 1/2. A pole under the
    // shift pulls lower below it, and the trial is then skipped.
    for (const SpectralAtom& atom : atoms) lower = std::min(lower, atom.pole);
    if (derivative || !(lower > shift)) continue;
    auto budget = signed_gap_budget(atoms, shift, lower);
    ASSERT_TRUE(budget.ok()) << budget.error().message();
    EXPECT_EQ(Exact(oracle::Q(budget->scaled_response)), Exact(oracle::Q(budget->gap)) * resolvent) << trial;
    ++budgets;
  }
  // Many trials skip one or both comparisons, so these floors keep the test from passing with
  // hardly any made.
  EXPECT_GT(compared, 300);
  EXPECT_GT(budgets, 20);
}

}  // namespace
}  // namespace quorvatrine
