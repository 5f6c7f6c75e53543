/*
 * Tests Dirichlet convolution, inversion, inverse verification and weighted sums on functions
 * stored as vectors, where slot k holds the value at k + 1. The helpers size the output from their
 * input and record a failure if the library reports an error, so a test can compare whole vectors.
 * Worked cases fix small values and the errors for bad lengths, a zero at 1 and overflow. Random
 * cases then tie the operations to one another: an inverse must convolve to the identity from both
 * sides, and the weighted sum must equal a dot product with the convolution.
 */
#include "dirichlet.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "exact.hpp"
#include "mobius.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Rats = std::vector<Rational128>;

const i128 BIG = I128_MAX;

// The unit of convolution: 1 at argument 1, which is slot 0, and 0 elsewhere. Length 0 gives an
// empty vector, with no slot to set.
Rats identity(std::size_t n) {
  Rats e(n, Rational128::ZERO);
  if (n > 0) e[0] = Rational128::ONE;
  return e;
}

// Both inputs must have the same length; the output takes it from the left one.
Rats convolve(const Rats& left, const Rats& right) {
  Rats output(left.size());
  EXPECT_TRUE(dirichlet::convolve_into(left, right, output).ok());
  return output;
}

Rats inverse(const Rats& f) {
  Rats output(f.size());
  EXPECT_TRUE(dirichlet::dirichlet_inverse(f, output).ok());
  return output;
}

TEST(DirichletTest, WorkedConvolutionAndWeightedSum) {
  Rats left{q(1), q(2), q(0), q(-1)};
  Rats right{q(1), q(1), q(1), q(1)};
  // At argument 4 the divisor pairs give 1·1 + 2·1 + (−1)·1 = 2; at 3 the zero leaves 1·1 = 1.
  EXPECT_EQ(convolve(left, right), (Rats{q(1), q(3), q(1), q(2)}));
  // Weights against the convolution above: 1·1 − 1·3 + 2·1 + (1/2)·2 = 1.
  auto sum = dirichlet::weighted_convolution(left, right, Rats{q(1), q(-1), q(2), q(1, 2)});
  ASSERT_TRUE(sum.ok());
  EXPECT_EQ(*sum, q(1));
}

TEST(DirichletTest, WorkedInverses) {
  struct Case {
    Rats f;
    Rats inverse;
  };
  // The third row divides by f(1) = 2 at each step: g(2) = −(1 · 1/2)/2 = −1/4, then g(4) = −(1 ·
  // (−1/4) + 3 · 1/2)/2 = −5/8. The first two rows are inverses of each other.
  const std::vector<Case> cases{
      {{q(1), q(1), q(1), q(1)}, {q(1), q(-1), q(-1), q(0)}},
      {{q(1), q(-1), q(-1), q(0)}, {q(1), q(1), q(1), q(1)}},
      {{q(2), q(1), q(0), q(3)}, {q(1, 2), q(-1, 4), q(0), q(-5, 8)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inverse(c.f), c.inverse);
    auto verified = dirichlet::verify_inverse(c.f, c.inverse);
    ASSERT_TRUE(verified.ok());
    EXPECT_TRUE(*verified);
  }
}

// Length zero is accepted throughout: the sum is 0, and an empty inverse verifies because there is
// no argument to test.
TEST(DirichletTest, EmptyFunctions) {
  Rats empty;
  EXPECT_TRUE(dirichlet::convolve_into(empty, empty, empty).ok());
  EXPECT_TRUE(dirichlet::dirichlet_inverse(empty, empty).ok());
  auto sum = dirichlet::weighted_convolution(empty, empty, empty);
  ASSERT_TRUE(sum.ok());
  EXPECT_EQ(*sum, q(0));
  auto verified = dirichlet::verify_inverse(empty, empty);
  ASSERT_TRUE(verified.ok());
  EXPECT_TRUE(*verified);
}

TEST(DirichletTest, ZeroAtOneHasNoInverse) {
  Rats f{q(0), q(1)};
  // The sevens are there to show that the refusal leaves the output untouched.
  Rats output{q(7), q(7)};
  auto built = dirichlet::dirichlet_inverse(f, output);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error(), WideError::InvalidDomain);
  EXPECT_EQ(output, (Rats{q(7), q(7)}));
  // Without an inverse the question itself is outside the domain, so verification answers with an
  // error rather than with false.
  auto verified = dirichlet::verify_inverse(f, Rats{q(1), q(0)});
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(verified.error(), WideError::InvalidDomain);
}

TEST(DirichletTest, WrongCandidateIsAnAnswerNotAnError) {
  // The convolution at 2 is 1·0 + 1·1 = 1 where the identity has 0.
  auto verified = dirichlet::verify_inverse(Rats{q(1), q(1)}, Rats{q(1), q(0)});
  ASSERT_TRUE(verified.ok());
  EXPECT_FALSE(*verified);
}

TEST(DirichletTest, UnequalLengthsFailBeforeAnyWrite) {
  Rats two{q(1), q(2)};
  Rats one{q(1)};
  Rats output{q(9), q(9), q(9)};
  // Each call has one length that differs from the others, placed in the output, an input or the
  // weights in turn.
  EXPECT_EQ(dirichlet::convolve_into(two, two, output).error(), WideError::DimensionMismatch);
  Rats pair(2);
  EXPECT_EQ(dirichlet::convolve_into(two, one, pair).error(), WideError::DimensionMismatch);
  EXPECT_EQ(dirichlet::dirichlet_inverse(two, output).error(), WideError::DimensionMismatch);
  EXPECT_EQ(output, (Rats{q(9), q(9), q(9)}));
  EXPECT_EQ(dirichlet::weighted_convolution(two, two, one).error(), WideError::DimensionMismatch);
  EXPECT_EQ(dirichlet::weighted_convolution(one, two, two).error(), WideError::DimensionMismatch);
  EXPECT_EQ(dirichlet::verify_inverse(two, one).error(), WideError::DimensionMismatch);
}

TEST(DirichletTest, ArithmeticCapacityIsReported) {
  Rats output(2);
  // The four overflows arise in different places: BIG·2 in a product, BIG + 2·BIG in a weighted
  // sum, BIG·BIG while inverting from g(1) = BIG, and 2 + BIG in the sum at argument 2 of a
  // verification.
  EXPECT_EQ(dirichlet::convolve_into(Rats{q(BIG), q(3)}, Rats{q(2), q(1)}, output).error(), WideError::Overflow);
  EXPECT_EQ(dirichlet::weighted_convolution(Rats{q(1), q(1)}, Rats{q(1), q(1)}, Rats{q(BIG), q(BIG)}).error(),
            WideError::Overflow);
  EXPECT_EQ(dirichlet::dirichlet_inverse(Rats{q(1, BIG), q(BIG)}, output).error(), WideError::Overflow);
  EXPECT_EQ(dirichlet::verify_inverse(Rats{q(1), q(BIG)}, Rats{q(1), q(2)}).error(), WideError::Overflow);
}

// Zero factors are skipped, so huge values that never meet a nonzero
// partner cannot overflow.
TEST(DirichletTest, ZeroFactorsAreNeverMultiplied) {
  Rats left{q(1), q(0), q(BIG)};
  Rats right{q(0), q(BIG), q(0)};
  EXPECT_EQ(convolve(left, right), (Rats{q(0), q(BIG), q(0)}));
}

TEST(DirichletTest, MoebiusConvolvedWithOneIsTheIdentity) {
  for (std::size_t n : {1U, 2U, 30U, 255U, 256U}) {
    std::vector<std::int8_t> table(n);
    mobius::mobius_table(table);  // checked against trial division in its own tests
    Rats mu(n);
    // The table has the same layout as the functions, with slot m holding the value at m + 1.
    for (std::size_t m = 0; m < n; ++m) mu[m] = q(table[m]);
    EXPECT_EQ(convolve(mu, Rats(n, Rational128::ONE)), identity(n)) << n;
    EXPECT_EQ(inverse(Rats(n, Rational128::ONE)), mu) << n;
  }
}

TEST(DirichletTest, InverseIdentitiesOnRandomFunctions) {
  std::mt19937_64 engine(7);
  for (int round = 0; round < 40; ++round) {
    // The first round is pinned to the largest length, 256; later ones draw from 1 to 256.
    const std::size_t n = round == 0 ? 256 : 1 + engine() % 256;
    Rats f(n);
    for (Rational128& value : f) value = q(static_cast<i128>(engine() % 5) - 2);
    f[0] = (engine() % 2 == 0) ? q(1) : q(-1);  // units keep the inverse integral and small
    Rats g = inverse(f);
    EXPECT_EQ(convolve(f, g), identity(n));
    EXPECT_EQ(convolve(g, f), identity(n));
    EXPECT_EQ(inverse(g), f);
    auto verified = dirichlet::verify_inverse(f, g);
    ASSERT_TRUE(verified.ok());
    EXPECT_TRUE(*verified);

    // Any single changed value of g breaks the identity at its argument.
    Rats wrong = g;
    const std::size_t slot = engine() % n;
    // The convolution at slot + 1 moves by f(1) · 1 = ±1, while smaller arguments keep their
    // values.
    wrong[slot] = wrong[slot].checked_add(q(1)).value();
    auto rejected = dirichlet::verify_inverse(f, wrong);
    ASSERT_TRUE(rejected.ok());
    EXPECT_FALSE(*rejected);
  }
}

TEST(DirichletTest, WeightedSumEqualsWeightsAgainstTheConvolution) {
  std::mt19937_64 engine(11);
  for (int round = 0; round < 20; ++round) {
    const std::size_t n = 1 + engine() % 256;
    Rats left(n), right(n), weights(n);
    for (std::size_t k = 0; k < n; ++k) {
      // The denominators divide 6, 2 and 12 for the three functions, so each term of the triple
      // sum has a denominator dividing 144 and the sums stay far from the capacity.
      left[k] = q(static_cast<i128>(engine() % 7) - 3, 1 + engine() % 3);
      right[k] = q(static_cast<i128>(engine() % 7) - 3, 1 + engine() % 2);
      weights[k] = q(static_cast<i128>(engine() % 9) - 4, 1 + engine() % 4);
    }
    Rats product = convolve(left, right);
    // Computed in two stages, convolution first and weights second, as a separate route to the
    // same number.
    auto expected = checked_dot(weights, product);
    auto sum = dirichlet::weighted_convolution(left, right, weights);
    ASSERT_TRUE(expected.ok());
    ASSERT_TRUE(sum.ok());
    EXPECT_EQ(*sum, *expected);
  }
}

}  // namespace
}  // namespace quorvatrine
