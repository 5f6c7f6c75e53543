/*
 * Checks the weighted Gram matrix of moment bases against stated fractions, refused inputs and an
 * independent GMP sum. OwnedBasis sizes the anchor rows and builds a basis for a degree and
 * parity; the tests pass that basis with a scale and a flat row-major output to
 * metric::physical_gram_into. The last test rebuilds each basis row as a plain sequence and sums
 * the products directly, so it shares the anchor values with the tested code but not the
 * summation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "metric.hpp"
#include "moment_space.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using moment_space::AnchorRow;
using moment_space::MomentBasis;
using moment_space::Parity;
using quorvatrine::testing::q;
using Gmp = testing::GmpRational;

Gmp exact(const Rational128& x) { return oracle::Q(x); }

struct OwnedBasis {
  // Even parity gives degree − 3 rows and odd parity degree − 4: degree 5 has 2 even rows and 1
  // odd row. The comparison comes before the subtraction because std::size_t would wrap for a
  // smaller degree; (3, Even) gives an empty basis.
  OwnedBasis(std::size_t degree, Parity parity) {
    std::size_t skipped = parity == Parity::Even ? 3 : 4;
    rows.resize(degree > skipped ? degree - skipped : 0);
    basis = moment_space::build_moment_basis_into(degree, parity, rows).value();
  }
  std::vector<AnchorRow> rows;
  MomentBasis basis;
};

TEST(PhysicalGram, StatedMatrices) {
  struct Case {
    std::size_t degree;
    Parity parity;
    std::vector<Rational128> gram;
  };
  // Matrices are flat and row-major, so the last one is 2×2 with equal off-diagonal entries at
  // indices 1 and 2. All three use scale 1.
  const Case cases[] = {
      {4, Parity::Even, {q(41283, 2450)}},
      {5, Parity::Odd, {q(313456)}},
      {5, Parity::Even, {q(41283, 2450), q(-150656, 175), q(-150656, 175), q(2412784, 25)}},
  };
  for (const Case& c : cases) {
    OwnedBasis owned(c.degree, c.parity);
    std::vector<Rational128> gram(c.gram.size());
    auto built = metric::physical_gram_into(owned.basis, q(1), gram);
    ASSERT_TRUE(built.ok()) << c.degree;
    EXPECT_EQ(gram, c.gram) << c.degree;
  }
  // The anchors add to the free point's own weight: the entry exceeds 1.
  EXPECT_GT(q(41283, 2450), q(1));
}

// Fixes the order of the checks as well as the errors: a wrong length is reported before a bad
// scale, and a zero scale is refused even when the basis is empty.
TEST(PhysicalGram, Failures) {
  OwnedBasis even5(5, Parity::Even);
  OwnedBasis empty(3, Parity::Even);
  const Rational128 untouched = q(7);
  struct Case {
    const char* what;
    // A reference, so the bases declared above must outlive the table.
    const MomentBasis& basis;
    Rational128 scale;
    // Output length to offer. even5 has dimension 2 and needs exactly 4 entries; the empty basis
    // needs 0.
    std::size_t output;
    Result<void, WideError> expected;
  };
  const Case cases[] = {
      {"zero scale", even5.basis, q(0), 4, fail(WideError::InvalidDomain)},
      {"negative scale", even5.basis, q(-1, 2), 4, fail(WideError::InvalidDomain)},
      {"output one short", even5.basis, q(1), 3, fail(WideError::DimensionMismatch)},
      {"output one long", even5.basis, q(1), 5, fail(WideError::DimensionMismatch)},
      {"length before scale", even5.basis, q(0), 3, fail(WideError::DimensionMismatch)},
      {"empty basis", empty.basis, q(1), 0, {}},
      {"empty basis, zero scale", empty.basis, q(0), 0, fail(WideError::InvalidDomain)},
      {"scale too large", even5.basis, Rational128::from_integer(I128_MAX), 4, fail(WideError::Overflow)},
  };
  for (const Case& c : cases) {
    std::vector<Rational128> output(c.output, untouched);
    auto built = metric::physical_gram_into(c.basis, c.scale, output);
    ASSERT_EQ(built.ok(), c.expected.ok()) << c.what;
    if (!built.ok()) {
      EXPECT_EQ(built.error(), c.expected.error()) << c.what;
    }
    // A refused call must leave the output as it was, even on overflow. For the one successful
    // case the output is empty and this loop does nothing.
    for (const Rational128& entry : output) EXPECT_EQ(entry, untouched) << c.what;
  }
}

// The physical Gram matrix is the Gram matrix of the basis sequences on the
// whole window −D..D under the weight (s + t²)², summed independently in GMP.
TEST(PhysicalGram, IsTheGramMatrixOfTheBasisSequences) {
  const Rational128 scales[] = {q(1), q(1, 3), q(7, 2), q(5)};
  // Degree 4 with odd parity has dimension 0, so the sweep also covers an empty matrix that must
  // succeed.
  for (std::size_t degree = 4; degree <= 16; ++degree) {
    for (Parity parity : {Parity::Even, Parity::Odd}) {
      OwnedBasis owned(degree, parity);
      const MomentBasis& basis = owned.basis;
      std::size_t n = basis.dimension();
      // Signed, because t runs below zero; d + t turns it into an index from 0 to 2·degree.
      long d = static_cast<long>(degree);
      // Row r as a sequence on −D..D: 1 at ±point, the anchor values at ±1..±4.
      std::vector<std::vector<Gmp>> sequences(n, std::vector<Gmp>(2 * degree + 1));
      for (std::size_t r = 0; r < n; ++r) {
        auto set = [&](long t, const Gmp& value) {
          sequences[r][static_cast<std::size_t>(d + t)] = value;
          // Position 0 is its own mirror image. Without this test the odd case would overwrite it
          // with the negated value.
          if (t != 0) {
            sequences[r][static_cast<std::size_t>(d - t)] = parity == Parity::Odd ? Gmp(0) - value : value;
          }
        };
        set(static_cast<long>(basis.point(r)), Gmp(1));
        for (long a = 1; a <= 4; ++a) set(a, exact(basis.rows[r][static_cast<std::size_t>(a - 1)]));
      }
      for (const Rational128& scale : scales) {
        std::vector<Rational128> gram(n * n);
        auto built = metric::physical_gram_into(basis, scale, gram);
        ASSERT_TRUE(built.ok()) << degree << ": " << debug_text(built.error());
        Gmp s = exact(scale);
        for (std::size_t i = 0; i < n; ++i) {
          for (std::size_t j = 0; j < n; ++j) {
            Gmp expected;
            for (long t = -d; t <= d; ++t) {
              // The weight is squared in the sum: with s = 1/3 and t = 2 it is 13/3 and
              // contributes 169/9.
              Gmp weight = s + Gmp(t * t);
              auto at = static_cast<std::size_t>(d + t);
              expected = expected + weight * weight * sequences[i][at] * sequences[j][at];
            }
            EXPECT_EQ(exact(gram[i * n + j]), expected) << degree << " (" << i << ", " << j << ")";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvatrine
