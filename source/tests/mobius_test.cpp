// mobius.hpp comes first: its header must compile on its own.
#include "mobius.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using mobius::HyperbolaTerms;
using quorvatrine::testing::q;
using Rats = std::vector<Rational128>;
using Table = std::vector<std::int8_t>;

int moebius_by_trial_division(std::size_t m) {
  int sign = 1;
  for (std::size_t p = 2; p * p <= m; ++p) {
    if (m % p != 0) continue;
    m /= p;
    if (m % p == 0) return 0;
    sign = -sign;
  }
  return m > 1 ? -sign : sign;
}

std::uint64_t root_by_search(std::size_t n) {
  std::uint64_t root = 0;
  while ((root + 1) * (root + 1) <= n) ++root;
  return root;
}

TEST(MobiusTest, TableOfThirty) {
  Table table(30, 5);  // previous contents are ignored
  mobius::mobius_table(table);
  EXPECT_EQ(table, (Table{1, -1, -1, 0, -1, 1, -1, 0, 0, 1, -1, 0, -1, 1, 1,
                          0, -1, 0, -1, 0, 1, 1, -1, 0, 0, 1, 0, 0, -1, -1}));
}

TEST(MobiusTest, TinyTables) {
  Table empty;
  mobius::mobius_table(empty);
  EXPECT_TRUE(empty.empty());
  Table one{-7};
  mobius::mobius_table(one);
  EXPECT_EQ(one, Table{1});
}

TEST(MobiusTest, TableAgreesWithTrialDivision) {
  for (std::size_t n : {2U, 3U, 4U, 97U, 1000U, 4099U}) {
    Table table(n, 2);  // even the sieve's own marker value is ignored
    mobius::mobius_table(table);
    for (std::size_t m = 1; m <= n; ++m) ASSERT_EQ(table[m - 1], moebius_by_trial_division(m)) << m << " of " << n;
  }
}

// The table is sieved in blocks of 2^15 numbers above floor(sqrt(n)), with
// the primes up to 7 laid down by a pattern: sizes at and around perfect
// squares, the pattern's period and the block ends, against trial division.
TEST(MobiusTest, TableAgreesWithTrialDivisionAtBlockAndSquareEdges) {
  std::vector<std::size_t> sizes{5, 6, 7, 8, 24, 25, 26, 48, 49, 50, 120, 121, 122, 1259, 1260, 1261, 1262};
  for (std::size_t blocks : {1U, 2U, 3U}) {
    // The n whose numbers above the root fill whole blocks, and its neighbours.
    std::size_t n = 1;
    while (n - root_by_search(n) < blocks * 32768) ++n;
    for (std::size_t size : {n - 1, n, n + 1}) sizes.push_back(size);
  }
  for (std::size_t n : sizes) {
    Table table(n, -3);
    mobius::mobius_table(table);
    for (std::size_t m = 1; m <= n; ++m) ASSERT_EQ(table[m - 1], moebius_by_trial_division(m)) << m << " of " << n;
  }
}

// The sum of mu over the divisors of m is 1 for m = 1 and 0 above: checked
// for every m of a table of many blocks.
TEST(MobiusTest, DivisorSumsOfALargeTableVanish) {
  const std::size_t n = (1 << 21) + 12345;
  Table table(n);
  mobius::mobius_table(table);
  std::vector<int> sums(n + 1, 0);
  for (std::size_t d = 1; d <= n; ++d) {
    if (table[d - 1] == 0) continue;
    for (std::size_t m = d; m <= n; m += d) sums[m] += table[d - 1];
  }
  for (std::size_t m = 1; m <= n; ++m) ASSERT_EQ(sums[m], m == 1 ? 1 : 0) << m;
}

TEST(MobiusTest, WorkedHyperbolaSplits) {
  struct Case {
    Rats weights;
    HyperbolaTerms terms;
    Table mu;
  };
  const std::vector<Case> cases{
      {{q(1), q(-1), q(2), q(1, 2)}, {2, q(0), q(2), q(4)}, {1, -1, -1, 0}},
      {Rats(10, q(1)), {3, q(-1), q(-1), q(-1)}, {1, -1, -1, 0, -1, 1, -1, 0, 0, 1}},
      {{q(1)}, {1, q(1), q(1), q(1)}, {1}},
      {{}, {0, q(0), q(0), q(0)}, {}},
  };
  for (const Case& c : cases) {
    Table mu(c.weights.size(), 9);
    auto terms = mobius::hyperbola_terms(c.weights, mu);
    ASSERT_TRUE(terms.ok());
    EXPECT_EQ(*terms, c.terms);
    EXPECT_EQ(mu, c.mu);
  }
}

TEST(MobiusTest, HyperbolaLengthMismatchWritesNothing) {
  Table mu(3, 9);
  auto terms = mobius::hyperbola_terms(Rats{q(1), q(2)}, mu);
  ASSERT_FALSE(terms.ok());
  EXPECT_EQ(terms.error(), WideError::DimensionMismatch);
  EXPECT_EQ(mu, Table(3, 9));
}

TEST(MobiusTest, HyperbolaOverflowIsReported) {
  Table mu(2);
  auto terms = mobius::hyperbola_terms(Rats{q(I128_MAX), q(-I128_MAX)}, mu);
  ASSERT_FALSE(terms.ok());
  EXPECT_EQ(terms.error(), WideError::Overflow);
}

// (mu_c * mu_c * 1)(k) by enumerating the divisors a of k and their
// factorisations a = m·j with both factors at most c.
int truncated_square_at(std::size_t k, std::size_t c) {
  int total = 0;
  for (std::size_t a = 1; a <= k; ++a) {
    if (k % a != 0) continue;
    for (std::size_t m = 1; m <= c && m <= a; ++m) {
      if (a % m == 0 && a / m <= c) total += moebius_by_trial_division(m) * moebius_by_trial_division(a / m);
    }
  }
  return total;
}

// Weights that are nonzero only on a random range lo..hi of 1..n; the three
// terms come out of direct divisor sums and satisfy u = 2e - t.
TEST(MobiusTest, HyperbolaAgreesWithDirectDivisorSumsOnRandomRanges) {
  std::mt19937_64 engine(3);
  for (int round = 0; round < 40; ++round) {
    const std::size_t n = 1 + engine() % 400;
    const std::size_t lo = 1 + engine() % n;
    const std::size_t hi = lo + engine() % (n - lo + 1);
    Rats weights(n, Rational128::ZERO);
    for (std::size_t k = lo; k <= hi; ++k) weights[k - 1] = q(static_cast<i128>(engine() % 11) - 5, 1 + engine() % 6);

    const std::uint64_t c = root_by_search(n);
    Rational128 u, e, t;
    for (std::size_t k = 1; k <= n; ++k) {
      Rational128 weighted = weights[k - 1].checked_mul(q(moebius_by_trial_division(k))).value();
      u = u.checked_add(weighted).value();
      if (k <= c) e = e.checked_add(weighted).value();
      t = t.checked_add(weights[k - 1].checked_mul(q(truncated_square_at(k, c))).value()).value();
    }

    Table mu(n);
    auto terms = mobius::hyperbola_terms(weights, mu);
    ASSERT_TRUE(terms.ok());
    EXPECT_EQ(*terms, (HyperbolaTerms{c, u, e, t})) << n << " " << lo << ".." << hi;
    EXPECT_EQ(q(2).checked_mul(terms->e).value().checked_sub(terms->t).value(), terms->u);
  }
}

}  // namespace
}  // namespace quorvatrine
