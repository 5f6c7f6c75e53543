/*
 * Checks witnesses for the sign of the block energy E(z) = w·((x·z)² − (y·z)²). witness_into
 * writes z = aa·y − ab·x into the caller's buffer, where aa = x·x, ab = x·y and bb = y·y; then x·z
 * = 0 and y·z = aa·bb − ab² = det, so E(z) = −w·det². The resulting claim and direction go back to
 * check_witness, both unchanged and with one part altered, and energy evaluates the form directly.
 * Other tests fix the errors, the untouched output on failure and the agreement with GMP.
 */
#include "gram_witness.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "printing.hpp"
#include "rational_oracle.hpp"
#include "support/debug.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Wides = std::vector<Rational128>;

Wides wides(std::initializer_list<i128> values) {
  Wides out;
  for (i128 v : values) out.push_back(Rational128::from_integer(v));
  return out;
}

TEST(GramWitnessError, MessagesDebugTextsAndSource) {
  using Kind = GramWitnessError::Kind;
  struct Case {
    GramWitnessError error;
    Kind kind;
    const char* message;
    const char* debug;
  };
  // Arithmetic has two rows because its message and debug text follow the WideError it carries,
  // while the other kinds have fixed texts.
  const Case cases[] = {
      {GramWitnessError::dimension_mismatch(), Kind::DimensionMismatch, "dimension mismatch", "DimensionMismatch"},
      {GramWitnessError::insufficient_scratch(), Kind::InsufficientScratch, "insufficient Gram-witness scratch",
       "InsufficientScratch"},
      {GramWitnessError::missing_strict_witness(), Kind::MissingStrictWitness, "a strict Gram witness is required",
       "MissingStrictWitness"},
      {GramWitnessError::asymmetric_background(), Kind::AsymmetricBackground,
       "the background is not transpose-symmetric", "AsymmetricBackground"},
      {GramWitnessError::witness_mismatch(), Kind::WitnessMismatch,
       "the witness coordinates or invariants do not agree", "WitnessMismatch"},
      {GramWitnessError::arithmetic(WideError::Overflow), Kind::Arithmetic, "wide arithmetic capacity exceeded",
       "Arithmetic(Overflow)"},
      {GramWitnessError::arithmetic(WideError::DivisionByZero), Kind::Arithmetic, "division by zero",
       "Arithmetic(DivisionByZero)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
    EXPECT_EQ(c.error.source().has_value(), c.kind == Kind::Arithmetic);
  }
  EXPECT_EQ(GramWitnessError::arithmetic(WideError::Overflow).source(), WideError::Overflow);
  // Equality must look at the wrapped WideError as well as the kind: both sides are Arithmetic
  // here.
  EXPECT_NE(GramWitnessError::arithmetic(WideError::Overflow), GramWitnessError::arithmetic(WideError::InvalidDomain));
  // Asking for the wrapped error of another kind throws instead of returning a value, so callers
  // must test the kind first.
  EXPECT_THROW((void)GramWitnessError::witness_mismatch().arithmetic_error(), InternalFault);
}

TEST(GramWitness, IndependentPairGivesAStrictNegativeDirection) {
  const Wides x = wides({1, 0}), y = wides({1, 2});
  SignedBlock block = *SignedBlock::create(x, y, Rational128::ONE);
  // Filled with 9 so that a stale entry would show: the first result is 0, which a zeroed buffer
  // would hide.
  Wides direction(2, q(9));
  GramWitnessClaim claim = *block.witness_into(direction);
  EXPECT_EQ(direction, wides({0, 2}));
  // aa = 1, ab = 1, bb = 5 give det = 1·5 − 1² = 4, the direction is 1·(1, 2) − 1·(1, 0) = (0, 2),
  // and the energy is −1·4² = −16.
  EXPECT_EQ(claim, (GramWitnessClaim{q(1), q(1), q(5), q(4), q(-16), true}));
  EXPECT_EQ("Gram determinant = " + to_string(claim.determinant), "Gram determinant = 4");
  EXPECT_EQ("direction = (" + to_string(direction[0]) + ", " + to_string(direction[1]) +
                "), energy = " + to_string(claim.energy),
            "direction = (0, 2), energy = -16");

  auto checked = block.check_witness(claim, direction);
  ASSERT_TRUE(checked.ok());
  EXPECT_EQ(checked->claim(), claim);
  // The checked witness and its block refer to the caller's storage instead of copying it, so the
  // vectors and the direction must outlive them.
  EXPECT_EQ(checked->direction().data(), direction.data());
  EXPECT_EQ(checked->block().x().data(), x.data());
  EXPECT_EQ(*block.energy(direction), q(-16));
}

TEST(GramWitness, EveryTamperedFieldOrEntryIsAMismatch) {
  const Wides x = wides({1, 0}), y = wides({1, 2});
  SignedBlock block = *SignedBlock::create(x, y, Rational128::ONE);
  Wides direction(2);
  const GramWitnessClaim claim = *block.witness_into(direction);
  const Rational128 one = Rational128::ONE;
  // Seven copies, each with one field changed: the five numbers are raised by one, the flag is
  // cleared, and the last copy has the energy with its sign reversed, 16 for −16.
  std::vector<GramWitnessClaim> tampered(7, claim);
  tampered[0].aa = *claim.aa.checked_add(one);
  tampered[1].ab = *claim.ab.checked_add(one);
  tampered[2].bb = *claim.bb.checked_add(one);
  tampered[3].determinant = *claim.determinant.checked_add(one);
  tampered[4].energy = *claim.energy.checked_add(one);
  tampered[5].strict_negative = false;
  tampered[6].energy = q(16);
  for (const GramWitnessClaim& bad : tampered) {
    auto result = block.check_witness(bad, direction);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GramWitnessError::witness_mismatch());
    EXPECT_EQ(result.error().message(), "the witness coordinates or invariants do not agree");
  }
  // The claim stays right while one coordinate moves by one, for instance (0, 2) to (1, 2), so the
  // mismatch has to come from the direction itself.
  for (std::size_t i = 0; i < direction.size(); ++i) {
    Wides bad = direction;
    bad[i] = *bad[i].checked_add(one);
    EXPECT_EQ(block.check_witness(claim, bad).error(), GramWitnessError::witness_mismatch());
  }
}

TEST(GramWitness, ZeroWeightAndDependentVectors) {
  const Wides x = wides({1, 0}), y = wides({1, 2}), other = wides({3, -5});
  SignedBlock unweighted = *SignedBlock::create(x, y, Rational128::ZERO);
  EXPECT_EQ(*unweighted.energy(other), Rational128::ZERO);
  Wides direction(2);
  // A zero weight changes the energy but not the vectors' invariants: the direction is still (0,
  // 2) and det is 4, yet the claim is not strict.
  GramWitnessClaim claim = *unweighted.witness_into(direction);
  EXPECT_EQ(claim.energy, Rational128::ZERO);
  EXPECT_FALSE(claim.strict_negative);
  EXPECT_TRUE(unweighted.check_witness(claim, direction).ok());

  // multiple is −2/3 times base, so aa = 37/4, ab = −37/6, bb = 37/9 and det is exactly 0. aa·y −
  // ab·x then cancels in both coordinates, and the zeros must overwrite what the buffer held
  // before.
  const Wides base{q(1, 2), q(-3)}, multiple{q(-1, 3), q(2)};
  SignedBlock dependent = *SignedBlock::create(base, multiple, q(7, 2));
  GramWitnessClaim flat = *dependent.witness_into(direction);
  EXPECT_EQ(flat.determinant, Rational128::ZERO);
  EXPECT_EQ(direction, wides({0, 0}));
  EXPECT_EQ(flat.energy, Rational128::ZERO);
  EXPECT_FALSE(flat.strict_negative);
  EXPECT_TRUE(dependent.check_witness(flat, direction).ok());

  // A negative weight: E(z) = +|w|·det², not strict.
  SignedBlock negative = *SignedBlock::create(x, y, q(-1));
  GramWitnessClaim positive = *negative.witness_into(direction);
  EXPECT_EQ(positive.energy, q(16));
  EXPECT_FALSE(positive.strict_negative);
  EXPECT_TRUE(negative.check_witness(positive, direction).ok());
  EXPECT_EQ(*negative.energy(direction), q(16));

  const Wides none;
  SignedBlock empty = *SignedBlock::create(none, none, Rational128::ONE);
  Wides no_direction;
  // Empty sums are 0, so a block of length zero has a valid claim with det = 0, which cannot be
  // strict.
  EXPECT_EQ(*empty.witness_into(no_direction), (GramWitnessClaim{q(0), q(0), q(0), q(0), q(0), false}));
}

TEST(GramWitness, LengthsAndArithmeticFailures) {
  const Wides x = wides({1, 0}), y = wides({1, 2}), three = wides({1, 2, 3});
  EXPECT_EQ(SignedBlock::create(x, three, Rational128::ONE).error(), GramWitnessError::dimension_mismatch());
  SignedBlock block = *SignedBlock::create(x, y, Rational128::ONE);
  Wides long_direction(3, q(9));
  EXPECT_EQ(block.witness_into(long_direction).error(), GramWitnessError::dimension_mismatch());
  EXPECT_EQ(long_direction, Wides(3, q(9)));
  GramWitnessClaim claim{q(1), q(1), q(5), q(4), q(-16), true};
  EXPECT_EQ(block.check_witness(claim, long_direction).error(), GramWitnessError::dimension_mismatch());
  EXPECT_EQ(block.energy(long_direction).error(), GramWitnessError::dimension_mismatch());
  // The zero-weight shortcut comes after the length check.
  EXPECT_EQ((*SignedBlock::create(x, y, Rational128::ZERO)).energy(long_direction).error(),
            GramWitnessError::dimension_mismatch());

  const auto overflow = GramWitnessError::arithmetic(WideError::Overflow);
  // x·x overflows: nothing is written.
  const Wides huge = wides({i128{1} << 64, 0});
  SignedBlock too_long = *SignedBlock::create(huge, y, Rational128::ONE);
  Wides kept(2, q(9));
  EXPECT_EQ(too_long.witness_into(kept).error(), overflow);
  EXPECT_EQ(kept, Wides(2, q(9)));
  // The claim does not belong to this block, yet the error is the overflow met while recomputing,
  // not a mismatch.
  EXPECT_EQ(too_long.check_witness(claim, kept).error(), overflow);
  // kept holds (9, 9), so x·z = 9·2^64 still fits and its square does not.
  EXPECT_EQ(too_long.energy(kept).error(), overflow);
  // The invariants fit but −det² does not: nothing is written either.
  const Wides wide_x = wides({i128{1} << 31, 0}), wide_y = wides({0, i128{1} << 31});
  // aa = bb = 2^62 and ab = 0 give det = 2^124 and the direction (0, 2^93), which all fit, while
  // det² is 2^248. The energy must therefore be known before the first entry is written.
  SignedBlock strict = *SignedBlock::create(wide_x, wide_y, Rational128::ONE);
  EXPECT_EQ(strict.witness_into(kept).error(), overflow);
  EXPECT_EQ(kept, Wides(2, q(9)));
  EXPECT_EQ(strict.witness_into(kept).error().message(), "wide arithmetic capacity exceeded");
  // With weight zero the same block has a claim, since −0·det² is zero.
  SignedBlock weightless = *SignedBlock::create(wide_x, wide_y, Rational128::ZERO);
  // The zero weight has to take effect before det is squared, since 2^248 could not be held in a
  // Rational128.
  GramWitnessClaim zero_energy = *weightless.witness_into(kept);
  EXPECT_EQ(zero_energy.determinant, q(i128{1} << 124));
  EXPECT_TRUE(weightless.check_witness(zero_energy, kept).ok());
}

// Random blocks: the claim agrees with GMP, the constructed witness passes
// its check, the energy of the direction equals the claimed energy, any
// tampered field or entry is a mismatch, and the energy of a random direction
// equals w·((x·z)² − (y·z)²).
TEST(GramWitness, RandomBlocksAgreeWithGmp) {
  oracle::Operands random(0x5eed011b);
  int checked = 0;
  for (int round = 0; round < 2000; ++round) {
    std::size_t n = random.below(5);
    Wides x = random.wides(n, 12), y = random.wides(n, 12);
    Rational128 weight = random.wide(8);
    SignedBlock block = *SignedBlock::create(x, y, weight);
    Wides direction(n);
    auto claim = block.witness_into(direction);
    if (!claim) {
      // The lengths match, so overflow is the one acceptable reason for having no claim.
      EXPECT_EQ(claim.error(), GramWitnessError::arithmetic(WideError::Overflow));
      continue;
    }
    ++checked;
    mpq_class aa = 0, ab = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
      aa += oracle::to_mpq(x[i]) * oracle::to_mpq(x[i]);
      ab += oracle::to_mpq(x[i]) * oracle::to_mpq(y[i]);
      bb += oracle::to_mpq(y[i]) * oracle::to_mpq(y[i]);
    }
    mpq_class determinant = aa * bb - ab * ab;
    mpq_class w = oracle::to_mpq(weight);
    EXPECT_EQ(oracle::to_rational128(aa), claim->aa);
    EXPECT_EQ(oracle::to_rational128(ab), claim->ab);
    EXPECT_EQ(oracle::to_rational128(bb), claim->bb);
    EXPECT_EQ(oracle::to_rational128(determinant), claim->determinant);
    EXPECT_EQ(oracle::to_rational128(-w * determinant * determinant), claim->energy);
    // Cauchy–Schwarz keeps det ≥ 0 and makes it 0 just for dependent vectors, so a positive weight
    // and det > 0 together settle strictness.
    EXPECT_EQ(claim->strict_negative, w > 0 && determinant > 0);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(oracle::to_rational128(aa * oracle::to_mpq(y[i]) - ab * oracle::to_mpq(x[i])), direction[i]);
    }

    ASSERT_TRUE(block.check_witness(*claim, direction).ok()) << round;
    auto energy = block.energy(direction);
    // The direct evaluation takes other intermediate steps than the claim and may overflow where
    // the claim fitted, so a failure here is tolerated.
    if (energy) {
      EXPECT_EQ(*energy, claim->energy);
    }

    GramWitnessClaim bad = *claim;
    bad.determinant = *bad.determinant.checked_add(Rational128::ONE);
    EXPECT_EQ(block.check_witness(bad, direction).error(), GramWitnessError::witness_mismatch());
    // A length of zero has no entry to shift and no valid index to draw.
    if (n > 0) {
      Wides shifted = direction;
      std::size_t at = random.below(n);
      shifted[at] = *shifted[at].checked_sub(Rational128::ONE);
      EXPECT_EQ(block.check_witness(*claim, shifted).error(), GramWitnessError::witness_mismatch());
    }

    // A free z also exercises the (x·z)² term, which vanishes for the constructed direction.
    Wides z = random.wides(n, 12);
    auto value = block.energy(z);
    if (value) {
      mpq_class p = 0, r = 0;
      for (std::size_t i = 0; i < n; ++i) {
        p += oracle::to_mpq(x[i]) * oracle::to_mpq(z[i]);
        r += oracle::to_mpq(y[i]) * oracle::to_mpq(z[i]);
      }
      EXPECT_EQ(oracle::to_rational128(w * (p * p - r * r)), *value);
    }
  }
  // Overflowing rounds are skipped above, so more than half of the 2000 must have been compared.
  EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace quorvatrine
