/*
 * Tests Gram matrices built from positive nodes with multiplicities, together with the check that
 * accepts or refuses such a matrix and the closed-form determinant. A family is created first; its
 * order, the sum of the multiplicities, fixes the size of the row-major output that build fills
 * and check wraps as a matrix. Rows run node by node, and power by power within a node. Small
 * families are compared with worked values, and random ones with GMP, where the entries, a product
 * formula and an elimination are computed apart from the library.
 */
#include "laplace_gram.hpp"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using laplace_gram::Convention;
using laplace_gram::LaplaceNodes;
using quorvatrine::testing::q;
using Values = std::vector<Rational128>;
using Counts = std::vector<std::uint64_t>;
using Gmp = quorvatrine::testing::GmpRational;

Gmp exact(const Rational128& x) { return oracle::Q(x); }

// A failed build is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the caller then still receives the buffer.
Values build(const LaplaceNodes& family, Convention convention) {
  Values gram(family.order() * family.order());
  EXPECT_TRUE(laplace_gram::laplace_gram_into(family, convention, gram).ok());
  return gram;
}

// The order is passed apart from the family so that a matrix of the wrong shape can be offered.
// Both value() calls expect success: a refused matrix is the answer false, not an error.
bool check(const LaplaceNodes& family, Convention convention, const Values& gram, std::size_t order) {
  return laplace_gram::check_laplace_gram(family, convention, Rational128Matrix::create(order, order, gram).value())
      .value();
}

TEST(LaplaceGram, MatchesTheWorkedFamilies) {
  struct Case {
    Values nodes;
    Counts multiplicities;
    Convention convention;
    Values gram;
    Rational128 determinant;
  };
  // Entry (k, l) for nodes a and b is (k + l)! / (a + b)^(k + l + 1). Node 1 with multiplicity 2
  // gives 1/2, 1/4, 1/4 and 2/8, with determinant 1/8 - 1/16 = 1/16. The derivative basis negates
  // entries with odd k + l and leaves the determinant as it is. The empty family has determinant
  // 1, the empty product.
  const Case cases[] = {
      {{q(1)}, {2}, Convention::PowerBasis, {q(1, 2), q(1, 4), q(1, 4), q(1, 4)}, q(1, 16)},
      {{q(1)}, {2}, Convention::DerivativeBasis, {q(1, 2), q(-1, 4), q(-1, 4), q(1, 4)}, q(1, 16)},
      {{q(1)},
       {3},
       Convention::DerivativeBasis,
       {q(1, 2), q(-1, 4), q(1, 4), q(-1, 4), q(1, 4), q(-3, 8), q(1, 4), q(-3, 8), q(3, 4)},
       q(1, 128)},
      {{q(1), q(2)}, {1, 1}, Convention::PowerBasis, {q(1, 2), q(1, 3), q(1, 3), q(1, 4)}, q(1, 72)},
      {{q(1, 2)}, {1}, Convention::PowerBasis, {q(1)}, q(1)},
      {{}, {}, Convention::PowerBasis, {}, q(1)},
  };
  for (const Case& c : cases) {
    LaplaceNodes family = LaplaceNodes::create(c.nodes, c.multiplicities).value();
    const std::size_t order = family.order();
    Values gram = build(family, c.convention);
    EXPECT_EQ(gram, c.gram);
    EXPECT_TRUE(check(family, c.convention, gram, order));
    EXPECT_EQ(laplace_gram::confluent_laplace_determinant(family).value(), c.determinant);
  }
}

TEST(LaplaceGram, RefusesInvalidFamilies) {
  struct Case {
    Values nodes;
    Counts multiplicities;
    WideError error;
  };
  // With a second multiplicity of 1 the order would be 2^64, one more than 64 bits hold. The two
  // nodes are distinct and positive, so only this sum can fail.
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {{q(1), q(1)}, {1, 1}, WideError::InvalidDomain},  {{q(0)}, {1}, WideError::InvalidDomain},
      {{q(-1)}, {1}, WideError::InvalidDomain},          {{q(1)}, {0}, WideError::InvalidDomain},
      {{q(1), q(2)}, {1}, WideError::DimensionMismatch}, {{q(1)}, {}, WideError::DimensionMismatch},
      {{q(1), q(2)}, {most, 1}, WideError::Overflow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LaplaceNodes::create(c.nodes, c.multiplicities).error(), c.error);
  }
}

TEST(LaplaceGram, SizesTheOutputBeforeWriting) {
  const Values nodes = {q(1)};
  const Counts two = {2};
  LaplaceNodes family = LaplaceNodes::create(nodes, two).value();
  // Order 2 needs four entries; one too few and one too many are both refused, and the 7s show
  // that nothing was written.
  for (std::size_t length : {3u, 5u}) {
    Values output(length, q(7));
    EXPECT_EQ(laplace_gram::laplace_gram_into(family, Convention::PowerBasis, output).error(),
              WideError::DimensionMismatch);
    EXPECT_EQ(output, Values(length, q(7)));
  }

  // N = 2^32: N² leaves 64 bits.
  const Counts huge = {std::uint64_t{1} << 32};
  LaplaceNodes wide = LaplaceNodes::create(nodes, huge).value();
  // The empty output has the wrong length as well, so Overflow here means the size is computed
  // before the lengths are compared.
  EXPECT_EQ(laplace_gram::laplace_gram_into(wide, Convention::PowerBasis, {}).error(), WideError::Overflow);
}

TEST(LaplaceGram, ReportsArithmeticCapacity) {
  // The node fits, but the node added to itself is 2^127, one more than the largest i128. The
  // build, the determinant and the check all need that sum, and the check must report the error
  // rather than answer false.
  const Values nodes = {Rational128::from_integer(i128{1} << 126)};
  const Counts one = {1};
  LaplaceNodes family = LaplaceNodes::create(nodes, one).value();
  Values output(1);
  EXPECT_EQ(laplace_gram::laplace_gram_into(family, Convention::PowerBasis, output).error(), WideError::Overflow);
  EXPECT_EQ(laplace_gram::confluent_laplace_determinant(family).error(), WideError::Overflow);
  Values entry = {q(1)};
  EXPECT_EQ(
      laplace_gram::check_laplace_gram(family, Convention::PowerBasis, Rational128Matrix::create(1, 1, entry).value())
          .error(),
      WideError::Overflow);
}

TEST(LaplaceGram, CheckRefusesWrongMatrices) {
  const Values nodes = {q(1), q(3, 2)};
  // One multiplicity must exceed 1 here: the conventions differ only where k + l is odd, and with
  // single multiplicities the two matrices would be equal.
  const Counts multiplicities = {2, 1};
  LaplaceNodes family = LaplaceNodes::create(nodes, multiplicities).value();
  const Values power = build(family, Convention::PowerBasis);
  const Values derivative = build(family, Convention::DerivativeBasis);
  ASSERT_TRUE(check(family, Convention::PowerBasis, power, 3));
  ASSERT_TRUE(check(family, Convention::DerivativeBasis, derivative, 3));

  // Another convention, a smaller shape, a transposed view of a symmetric matrix.
  EXPECT_FALSE(check(family, Convention::DerivativeBasis, power, 3));
  EXPECT_FALSE(check(family, Convention::PowerBasis, derivative, 3));
  // This is the correct matrix for node 1 alone, and the leading block of the full one, so its
  // shape is the reason to refuse it.
  const Values small = {q(1, 2), q(1, 4), q(1, 4), q(1, 4)};
  EXPECT_FALSE(check(family, Convention::PowerBasis, small, 2));
  Values rectangular(6, q(1));
  EXPECT_FALSE(laplace_gram::check_laplace_gram(family, Convention::PowerBasis,
                                                Rational128Matrix::create(3, 2, rectangular).value())
                   .value());
  EXPECT_TRUE(laplace_gram::check_laplace_gram(family, Convention::PowerBasis,
                                               Rational128Matrix::create(3, 3, power).value().transposed())
                  .value());

  // One entry changed, in the block upper triangle and mirrored, or only on one side.
  for (std::size_t position = 0; position < 9; ++position) {
    const std::size_t row = position / 3;
    const std::size_t col = position % 3;
    // A fresh copy each time keeps the change to one position and its mirror. The entries of the
    // true matrix are all below 1, so 5 is wrong everywhere; on the diagonal the second write
    // repeats the first.
    Values changed = power;
    changed[row * 3 + col] = q(5);
    EXPECT_FALSE(check(family, Convention::PowerBasis, changed, 3)) << position;
    changed[col * 3 + row] = q(5);
    EXPECT_FALSE(check(family, Convention::PowerBasis, changed, 3)) << position;
  }
}

// Entries beyond the check's cache of power sums up to 30 are formed anew.
TEST(LaplaceGram, ChecksPowerSumsBeyondTheCache) {
  const Values nodes = {q(1, 2)};
  const Counts multiplicities = {17};
  LaplaceNodes family = LaplaceNodes::create(nodes, multiplicities).value();
  Values gram = build(family, Convention::DerivativeBasis);
  EXPECT_TRUE(check(family, Convention::DerivativeBasis, gram, 17));
  // x = 1: entry (k, l) is (k + l)!, negated where k + l is odd.
  i128 factorial = 1;
  // Stops at 31!, the size of entry (16, 15), whose odd sum makes it negative. The last entry,
  // (16, 16), is 32!, which still fits in an i128.
  for (i128 t = 2; t <= 31; ++t) factorial *= t;
  EXPECT_EQ(gram[16 * 17 + 15], q(-factorial));
  EXPECT_EQ(gram.back(), q(factorial * 32));
  // Only the entry with power sum 32 is wrong now, so the refusal shows that sums above 30 are
  // really compared.
  gram.back() = q(1);
  EXPECT_FALSE(check(family, Convention::DerivativeBasis, gram, 17));
}

// The determinant of an n x n GMP matrix by Gaussian elimination.
Gmp gmp_determinant(std::vector<std::vector<Gmp>> a) {
  const std::size_t n = a.size();
  Gmp det(1);
  for (std::size_t c = 0; c < n; ++c) {
    // The arithmetic is exact, so the first nonzero entry serves as pivot and no search for the
    // largest is needed. A column without one means a singular matrix and determinant 0.
    std::size_t pivot = c;
    while (pivot < n && a[pivot][c].is_zero()) ++pivot;
    if (pivot == n) return Gmp(0);
    if (pivot != c) {
      std::swap(a[pivot], a[c]);
      // Swapping two rows negates the determinant.
      det = Gmp(0) - det;
    }
    det = det * a[c][c];
    for (std::size_t i = c + 1; i < n; ++i) {
      // Must be computed before the inner loop, whose first step, j = c, turns a[i][c] into zero.
      Gmp factor = a[i][c] / a[c][c];
      for (std::size_t j = c; j < n; ++j) a[i][j] = a[i][j] - factor * a[c][j];
    }
  }
  return det;
}

// Exponent 0 gives 1. Plain repeated multiplication is enough, as the largest exponent used below
// is 2·3·3 = 18.
Gmp gmp_power(const Gmp& base, std::uint64_t exponent) {
  Gmp result(1);
  for (std::uint64_t e = 0; e < exponent; ++e) result = result * base;
  return result;
}

// Random small families: the built matrix equals the closed form entry by
// entry, and the closed-form determinant equals both GMP's product formula
// and GMP's elimination of that matrix.
TEST(LaplaceGram, DeterminantAgreesWithAnIndependentElimination) {
  std::mt19937_64 random(116);
  std::size_t compared = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t count = 1 + random() % 3;
    Values nodes;
    Counts multiplicities;
    std::uint64_t order = 0;
    while (nodes.size() < count) {
      Rational128 node = q(static_cast<i128>(1 + random() % 6), static_cast<i128>(1 + random() % 3));
      // Equal nodes would be refused by create. Drawing again before anything is pushed keeps
      // nodes and multiplicities the same length.
      if (std::find(nodes.begin(), nodes.end(), node) != nodes.end()) continue;
      nodes.push_back(node);
      multiplicities.push_back(1 + random() % 3);
      order += multiplicities.back();
    }
    const Convention convention = trial % 2 ? Convention::DerivativeBasis : Convention::PowerBasis;
    LaplaceNodes family = LaplaceNodes::create(nodes, multiplicities).value();
    Values gram(order * order);
    // Both results are kept unchecked until the GMP values are ready, because Overflow is an
    // allowed outcome for either one.
    auto built = laplace_gram::laplace_gram_into(family, convention, gram);
    auto determinant = laplace_gram::confluent_laplace_determinant(family);

    // Row index of (node i, power k) and the closed forms in GMP.
    std::vector<std::pair<std::size_t, std::uint64_t>> index;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      for (std::uint64_t k = 0; k < multiplicities[i]; ++k) index.emplace_back(i, k);
    }
    std::vector<std::vector<Gmp>> expected(order, std::vector<Gmp>(order));
    for (std::size_t r = 0; r < order; ++r) {
      for (std::size_t c = 0; c < order; ++c) {
        auto [i, k] = index[r];
        auto [j, l] = index[c];
        Gmp x = exact(nodes[i]) + exact(nodes[j]);
        Gmp factorial(1);
        for (std::uint64_t t = 2; t <= k + l; ++t) factorial = factorial * Gmp(static_cast<long>(t));
        // Nodes 1 and 2 with k = 1 and l = 0 give 1!/3² = 1/9, or -1/9 in the derivative basis.
        Gmp value = factorial / gmp_power(x, k + l + 1);
        if (convention == Convention::DerivativeBasis && (k + l) % 2 == 1) value = Gmp(0) - value;
        expected[r][c] = value;
      }
    }
    // The convention does not enter: its sign negates the rows with odd k and the same columns, an
    // even number of sign changes in all.
    Gmp closed(1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      // The product of k! for k below the multiplicity m, squared and divided by (2a)^(m²) for
      // node a. Node 1 with m = 3 gives (0!·1!·2!)² / 2^9 = 4/512 = 1/128.
      Gmp factorials(1);
      for (std::uint64_t k = 1; k < multiplicities[i]; ++k) {
        for (std::uint64_t t = 1; t <= k; ++t) factorials = factorials * Gmp(static_cast<long>(t));
      }
      closed = closed * factorials * factorials /
               gmp_power(exact(nodes[i]) + exact(nodes[i]), multiplicities[i] * multiplicities[i]);
      // Each pair of nodes counts once, and the even exponent makes the sign of the difference
      // irrelevant. Nodes 1 and 2, both single, give 1/2 · 1/4 · (1/3)² = 1/72.
      for (std::size_t j = 0; j < i; ++j) {
        Gmp quotient = (exact(nodes[i]) - exact(nodes[j])) / (exact(nodes[i]) + exact(nodes[j]));
        closed = closed * gmp_power(quotient, 2 * multiplicities[i] * multiplicities[j]);
      }
    }
    const Gmp eliminated = gmp_determinant(expected);
    // The two GMP results must agree before either is used to judge the library. Distinct positive
    // nodes make every factor nonzero and every pair's power positive, hence the sign check.
    ASSERT_EQ(closed, eliminated) << trial;
    EXPECT_GT(closed.sign(), 0);

    if (built.ok()) {
      for (std::size_t r = 0; r < order; ++r) {
        for (std::size_t c = 0; c < order; ++c) ASSERT_EQ(exact(gram[r * order + c]), expected[r][c]) << trial;
      }
      // Whatever could be built must also pass the check, without an overflow of its own.
      EXPECT_TRUE(check(family, convention, gram, order));
    } else {
      EXPECT_EQ(built.error(), WideError::Overflow);
    }
    if (determinant.ok()) {
      EXPECT_EQ(exact(*determinant), eliminated) << trial;
      ++compared;
    } else {
      EXPECT_EQ(determinant.error(), WideError::Overflow);
    }
  }
  // Overflow is tolerated in single trials, so this requires that more than half of the 300
  // determinants were really compared.
  EXPECT_GT(compared, 150u);
}

}  // namespace
}  // namespace quorvatrine
