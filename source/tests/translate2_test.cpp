/*
 * Checks how a symmetric two-by-two block with diagonal entries d and off-diagonal entries c is
 * classified, and which direction is reported when its form d·x² + 2c·x·y + d·y² can go below
 * zero. Fixed tables pin the determinant, the inertia counts, the exact witness and the error when
 * a step leaves 128 bits. A last test recomputes the same facts in GMP for small random blocks.
 * Witnesses that negative_witness finds go back through check_negative_witness, so search and
 * check must agree on the energy.
 */
#include "translate2.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Vector = std::vector<Rational128>;

constexpr i128 max_i128 = std::numeric_limits<i128>::max();
constexpr i128 min_i128 = std::numeric_limits<i128>::min();

// The inertia counts are the positive, negative and zero signs among d + c and d − c. The witness
// is (1, 0) for negative d, (−c, 1) for zero d with nonzero c, and (−c, d) for positive d with a
// negative determinant. With d = 1/2 and c = 3/4 that last energy is d·(d² − c²) = 1/2 · −5/16 =
// −5/32.
TEST(EqualDiagonalBlock, ClassifiesAndFindsWitnesses) {
  struct Case {
    Rational128 d;
    Rational128 c;
    Rational128 determinant;
    Inertia inertia;
    std::optional<EqualDiagonalWitness> witness;
  };
  const Case cases[] = {
      {q(1, 2), q(3, 4), q(-5, 16), {1, 1, 0}, EqualDiagonalWitness{{q(-3, 4), q(1, 2)}, q(-5, 32)}},
      {q(-2), q(1), q(3), {0, 2, 0}, EqualDiagonalWitness{{q(1), q(0)}, q(-2)}},
      {q(0), q(3), q(-9), {1, 1, 0}, EqualDiagonalWitness{{q(-3), q(1)}, q(-18)}},
      {q(1), q(-3), q(-8), {1, 1, 0}, EqualDiagonalWitness{{q(3), q(1)}, q(-8)}},
      {q(-1), q(3), q(-8), {1, 1, 0}, EqualDiagonalWitness{{q(1), q(0)}, q(-1)}},
      {q(2), q(2), q(0), {1, 0, 1}, std::nullopt},
      {q(1), q(-1), q(0), {1, 0, 1}, std::nullopt},
      {q(0), q(0), q(0), {0, 0, 2}, std::nullopt},
      {q(3), q(1), q(8), {2, 0, 0}, std::nullopt},
      // Signs come from comparisons, and a zero determinant is not computed,
      // so extreme entries classify without overflow.
      {q(max_i128), q(max_i128), q(0), {1, 0, 1}, std::nullopt},
      {q(max_i128), q(-max_i128), q(0), {1, 0, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    const EqualDiagonalBlock block{c.d, c.c};
    EqualDiagonalClassification classification = block.classify().value();
    EXPECT_EQ(classification.determinant, c.determinant) << debug_text(c.d) << " " << debug_text(c.c);
    EXPECT_EQ(classification.inertia, c.inertia) << debug_text(c.d) << " " << debug_text(c.c);
    std::optional<EqualDiagonalWitness> witness = block.negative_witness().value();
    EXPECT_EQ(witness, c.witness) << debug_text(c.d) << " " << debug_text(c.c);
    if (witness) {
      EXPECT_TRUE(block.check_negative_witness(*witness).value());
    }
  }
}

TEST(EqualDiagonalBlock, OverflowingSteps) {
  // d + c leaves 128 bits.
  EXPECT_EQ((EqualDiagonalBlock{q(max_i128), q(1)}.classify().error()), WideError::Overflow);
  // −c of the most negative numerator.
  EXPECT_EQ((EqualDiagonalBlock{q(0), q(min_i128)}.negative_witness().error()), WideError::Overflow);
  // The energy at (−c, d) leaves 128 bits.
  EXPECT_EQ((EqualDiagonalBlock{q(1), q(max_i128)}.negative_witness().error()), WideError::Overflow);
}

TEST(EqualDiagonalBlock, ChecksWitnesses) {
  const EqualDiagonalBlock block{q(1, 2), q(3, 4)};
  EXPECT_TRUE(block.check_negative_witness({{q(-3, 4), q(1, 2)}, q(-5, 32)}).value());
  // Not negative, or not the recomputed energy.
  EXPECT_FALSE(block.check_negative_witness({{q(0), q(0)}, q(0)}).value());
  // The claim 5/2 is the exact energy at (1, 1), 1/2 + 2·3/4 + 1/2, so its sign alone gets it
  // refused.
  EXPECT_FALSE(block.check_negative_witness({{q(1), q(1)}, q(5, 2)}).value());
  // The direction is right and the claim negative, but it is twice the true energy −5/32.
  EXPECT_FALSE(block.check_negative_witness({{q(-3, 4), q(1, 2)}, q(-5, 16)}).value());
  // A nonnegative energy is refused before anything is recomputed.
  EXPECT_FALSE(block.check_negative_witness({{q(max_i128), q(max_i128)}, q(1)}).value());
  // The negative claim passes the sign test, so the energy is recomputed and its overflow comes
  // back as an error, not as false.
  EXPECT_EQ(block.check_negative_witness({{q(max_i128), q(0)}, q(-1)}).error(), WideError::Overflow);
}

TEST(EqualDiagonalBlock, FromMatrix) {
  // Transposing comes before from_matrix, so 3 by 2 data arrives as 2 by 3 and must fail on its
  // logical shape.
  auto block = [](std::size_t rows, std::size_t cols, const Vector& data, bool transposed = false) {
    Rational128Matrix view = Rational128Matrix::create(rows, cols, data).value();
    return EqualDiagonalBlock::from_matrix(transposed ? view.transposed() : view);
  };
  EXPECT_EQ(block(2, 2, {q(1, 2), q(3, 4), q(3, 4), q(1, 2)}).value(), (EqualDiagonalBlock{q(1, 2), q(3, 4)}));
  EXPECT_EQ(block(2, 2, {q(5), q(-1), q(-1), q(5)}, true).value(), (EqualDiagonalBlock{q(5), q(-1)}));
  EXPECT_EQ(block(2, 3, Vector(6, q(1))).error(), WideError::DimensionMismatch);
  EXPECT_EQ(block(3, 2, Vector(6, q(1)), true).error(), WideError::DimensionMismatch);
  EXPECT_EQ(block(1, 4, Vector(4, q(1))).error(), WideError::DimensionMismatch);
  // The shape is right here, but unequal off-diagonal entries, and unequal diagonal entries in the
  // next row, put the matrix outside the domain.
  EXPECT_EQ(block(2, 2, {q(1), q(2), q(3), q(1)}).error(), WideError::InvalidDomain);
  EXPECT_EQ(block(2, 2, {q(1), q(2), q(2), q(3)}).error(), WideError::InvalidDomain);
}

// Random blocks against the eigenvalues d ± c and the energy evaluated in GMP.
TEST(EqualDiagonalBlock, AgreesWithGmp) {
  using oracle::Q;
  std::mt19937_64 random(114);
  // Parts this small keep every step far inside 128 bits, so value() can be called on the results
  // directly.
  std::uniform_int_distribution<int> numerator(-6, 6);
  std::uniform_int_distribution<int> denominator(1, 4);
  for (int round = 0; round < 400; ++round) {
    const EqualDiagonalBlock block{q(numerator(random), denominator(random)), q(numerator(random), denominator(random))};
    const Q d(block.diagonal);
    const Q c(block.off_diagonal);
    const int signs[] = {(d + c).sign(), (d - c).sign()};
    Inertia inertia;
    for (int sign : signs) {
      // The nested conditional yields the counter itself, not a copy, so the increment lands in
      // inertia.
      ++(sign > 0 ? inertia.positive : sign < 0 ? inertia.negative : inertia.zero);
    }
    EqualDiagonalClassification classification = block.classify().value();
    EXPECT_EQ(Q(classification.determinant), d * d - c * c);
    EXPECT_EQ(classification.inertia, inertia);

    std::optional<EqualDiagonalWitness> witness = block.negative_witness().value();
    ASSERT_EQ(witness.has_value(), inertia.negative > 0);
    if (witness) {
      const Q x(witness->direction[0]);
      const Q y(witness->direction[1]);
      const quorvatrine::testing::GmpRational energy = d * x * x + Q(q(2)) * c * x * y + d * y * y;
      EXPECT_EQ(Q(witness->energy), energy);
      EXPECT_LT(energy.sign(), 0);
      EXPECT_TRUE(block.check_negative_witness(*witness).value());
    }
  }
}

}  // namespace
}  // namespace quorvatrine
