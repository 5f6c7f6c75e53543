/*
 * Checks weighted Gram entries (aa, ab, bb), their determinant and the ordered minors, in integer
 * and Rational form, against hand-computed values, chosen error cases and GMP. The first two tests
 * pin exact results and the error reported when an input breaks several rules at once. The last
 * test draws random operands, recomputes the quantities in GMP from the plain sums and converts
 * them back before comparing. Rounds where the Rational code reports a failure are skipped, so a
 * final count guards against a run that compares almost nothing.
 */
#include "gram.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "exact.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;

using Ints = std::vector<std::int64_t>;
using Rats = std::vector<Rational>;

TEST(Gram, UnitVectors) {
  const Ints w{1, 1}, a{1, 0}, b{0, 1};
  EXPECT_EQ(*gram::weighted_inner_product(w, a, b), 0);
  WeightedGram g = *gram::weighted_gram(w, a, b);
  EXPECT_EQ(g.aa, 1);
  EXPECT_EQ(g.ab, 0);
  EXPECT_EQ(g.bb, 1);
  EXPECT_EQ(*g.determinant(), 1);

  const Rats rw{q64(1), q64(1)}, ra{q64(1), q64(0)}, rb{q64(0), q64(1)};
  EXPECT_EQ(*gram::rational_weighted_inner_product(rw, ra, rb), Rational::ZERO);
  Rational determinant = *(*gram::rational_weighted_gram(rw, ra, rb)).determinant();
  // The minors sum w_i·w_j·(a_i·b_j − a_j·b_i)² over ordered pairs, so (0, 1) and (1, 0) give 1
  // each and the total is 2, twice the determinant.
  Rational minors = *gram::rational_ordered_minors(rw, ra, rb);
  EXPECT_EQ("determinant: " + to_string(determinant) + "; ordered minors: " + to_string(minors),
            "determinant: 1/1; ordered minors: 2/1");
  EXPECT_EQ(*gram::rational_nonnegative_gram_determinant(rw, ra, rb), determinant);

  const Rats signed_w{q64(1), q64(-1)};
  // With weights 1 and −1 the entries are aa = 1, ab = 0, bb = −1, so the plain determinant is −1;
  // the nonnegative variant refuses the same input because of the negative weight.
  Rational signed_determinant = *(*gram::rational_weighted_gram(signed_w, ra, rb)).determinant();
  EXPECT_EQ("signed determinant: " + to_string(signed_determinant), "signed determinant: -1/1");
  EXPECT_EQ(gram::rational_nonnegative_gram_determinant(signed_w, ra, rb).error(), Error::InvalidDomain);
}

TEST(Gram, WhichFailureWins) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const Ints w{big, big}, a{big, big}, b{1}, ones{1, 1};
  // aa overflows before the length of b is looked at.
  EXPECT_EQ(gram::weighted_gram(w, a, b).error(), Error::Overflow);
  // Here aa = 2 fits, so the call gets as far as the short b.
  EXPECT_EQ(gram::weighted_gram(ones, ones, b).error(), Error::DimensionMismatch);
  EXPECT_EQ(gram::weighted_gram(b, a, a).error(), Error::DimensionMismatch);
  EXPECT_EQ(gram::weighted_inner_product(ones, ones, b).error(), Error::DimensionMismatch);

  // The Rational Gram checks all three lengths before any arithmetic.
  const Rats tiny{q64(1, 10000000000), q64(1, 10000000000)}, one{q64(1)};
  EXPECT_EQ(gram::rational_weighted_gram(tiny, tiny, one).error(), Error::DimensionMismatch);
  // A product of two entries needs the denominator 10^20, past the 64-bit limit of about
  // 9.2·10^18. Equal lengths let the call reach that arithmetic.
  EXPECT_EQ(gram::rational_weighted_gram(tiny, tiny, tiny).error(), Error::Overflow);
  EXPECT_EQ(gram::rational_ordered_minors(tiny, tiny, one).error(), Error::DimensionMismatch);
  // A negative weight is refused before the products overflow; a length
  // mismatch before the weights are looked at.
  const Rats negative{q64(-1), q64(1, 10000000000)};
  EXPECT_EQ(gram::rational_nonnegative_gram_determinant(negative, tiny, tiny).error(), Error::InvalidDomain);
  EXPECT_EQ(gram::rational_nonnegative_gram_determinant(negative, tiny, one).error(), Error::DimensionMismatch);

  // Determinant steps are checked.
  WeightedGram huge{I128_MAX, 0, 2};
  EXPECT_EQ(huge.determinant().error(), Error::Overflow);
  WeightedGram cross{0, I128_MAX, 0};
  EXPECT_EQ(cross.determinant().error(), Error::Overflow);
  // aa·bb is exactly −2^127, which still fits, and ab² is 1; it is the final subtraction that
  // leaves the range. The two cases above fail earlier, in aa·bb and in ab².
  WeightedGram difference{-(i128{1} << 63), 1, i128{1} << 64};
  EXPECT_EQ(difference.determinant().error(), Error::Overflow);
}

// On random weights and vectors: the integer forms equal GMP, the Rational
// Gram equals GMP, and ordered minors are twice the determinant.
TEST(Gram, AgreesWithGmpAndTheLagrangeIdentity) {
  oracle::Operands random(0x5eed0116);
  int checked = 0;
  for (int round = 0; round < 1000; ++round) {
    std::size_t n = random.below(6);
    Ints w = random.integers(n, 40), a = random.integers(n, 40), b = random.integers(n, 40);
    auto exact = [&](const Ints& x, const Ints& y) {
      mpz_class sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        // Starting from an mpz_class keeps the whole product in GMP; multiplying two longs first
        // could overflow before GMP saw them.
        sum += mpz_class(static_cast<long>(w[i])) * static_cast<long>(x[i]) * static_cast<long>(y[i]);
      }
      return sum;
    };
    WeightedGram g = *gram::weighted_gram(w, a, b);
    EXPECT_EQ(oracle::to_i128(exact(a, a)), g.aa);
    EXPECT_EQ(oracle::to_i128(exact(a, b)), g.ab);
    EXPECT_EQ(oracle::to_i128(exact(b, b)), g.bb);

    Rats rw = random.rationals(n, 6), ra = random.rationals(n, 6), rb = random.rationals(n, 6);
    auto rational_gram = gram::rational_weighted_gram(rw, ra, rb);
    auto minors = gram::rational_ordered_minors(rw, ra, rb);
    if (!rational_gram || !minors) continue;  // an intermediate left 64 bits
    auto determinant = rational_gram->determinant();
    if (!determinant) continue;
    ++checked;
    mpq_class aa = 0, ab = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
      mpq_class wi = oracle::to_mpq(rw[i]), ai = oracle::to_mpq(ra[i]), bi = oracle::to_mpq(rb[i]);
      aa += wi * ai * ai;
      ab += wi * ai * bi;
      bb += wi * bi * bi;
    }
    EXPECT_EQ(oracle::to_rational(aa), rational_gram->aa);
    EXPECT_EQ(oracle::to_rational(ab), rational_gram->ab);
    EXPECT_EQ(oracle::to_rational(bb), rational_gram->bb);
    EXPECT_EQ(oracle::to_rational(aa * bb - ab * ab), *determinant);
    EXPECT_EQ(oracle::to_rational(2 * (aa * bb - ab * ab)), *minors);
  }
  // Skipped rounds pass silently, so more than half of the 1000 must reach the comparisons.
  EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace quorvatrine
