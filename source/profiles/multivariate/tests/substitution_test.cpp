// Linear substitution and its replay: the stated work totals, the sample
// count charged up front, and random substitutions in 1 to 4 variables
// against a dense expansion.
#include "multivariate/substitution.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "exact.hpp"

namespace quorvatrine::multivariate {
namespace {

using quorvatrine::testing::q;

const SparseLimits PROFILE_LIMITS{128, 100000, 256};
SparseLimits limits_with_work(std::uint64_t work) { return SparseLimits{128, work, 256}; }

// Views the vector's storage, so the terms must outlive the result; value() also requires them to
// be canonical and within PROFILE_LIMITS.
template <std::size_t N>
SparsePolynomial<N> polynomial(const std::vector<SparseTerm<N>>& terms) {
  return SparsePolynomial<N>::create(terms, PROFILE_LIMITS).value();
}
// A temporary vector binds to this overload rather than the const reference one, so a call that
// would leave the polynomial without its terms does not compile.
template <std::size_t N>
SparsePolynomial<N> polynomial(std::vector<SparseTerm<N>>&&) = delete;

// Each substitution writes its result to the front of out, and result copies that part, so a
// returned vector survives the next call.
template <std::size_t N>
struct Buffers {
  std::array<SparseTerm<N>, 128> out{}, first{}, second{};

  MultivariateResult<std::size_t> substitute(const SparsePolynomial<N>& f, const SubstitutionMatrix<N>& a,
                                             const SparseLimits& limits) {
    return sparse::substitute_into<N>(f, a, out, first, second, limits);
  }
  std::vector<SparseTerm<N>> result(std::size_t len) const { return {out.begin(), out.begin() + len}; }
};

template <std::size_t N>
SubstitutionMatrix<N> identity() {
  SubstitutionMatrix<N> a{};
  for (std::size_t i = 0; i < N; ++i) a[i][i] = q(1);
  return a;
}

// Substitution at exactly its stated total, and one unit short; then the
// replay likewise.
template <std::size_t N>
void expect_totals(const std::vector<SparseTerm<N>>& f_terms, const SubstitutionMatrix<N>& a,
                   const std::vector<SparseTerm<N>>& g_terms, std::uint64_t substitution_units,
                   std::uint64_t replay_units) {
  const auto f = polynomial(f_terms);
  Buffers<N> buffers;
  auto len = buffers.substitute(f, a, limits_with_work(substitution_units));
  // A fatal assertion leaves only this helper, not the calling test, but it does so before *len is
  // read.
  ASSERT_TRUE(len.ok());
  EXPECT_EQ(buffers.result(*len), g_terms);
  EXPECT_EQ(buffers.substitute(f, a, limits_with_work(substitution_units - 1)).error(), MultivariateError::Capacity);
  const auto g = polynomial(g_terms);
  EXPECT_EQ(sparse::check_substitution<N>(f, a, g, limits_with_work(replay_units)).value(), true);
  EXPECT_EQ(sparse::check_substitution<N>(f, a, g, limits_with_work(replay_units - 1)).error(),
            MultivariateError::Capacity);
}

TEST(Substitution, StatedWorkTotals) {
  // 3(2y)^2 = 12y^2. Degree 2 in one variable needs 3 replay points, each costing 1 for the
  // sample, 2 for the row and 2 + 2 for either polynomial: 3 * 11 = 33.
  expect_totals<1>({{q(3), {2}}}, {{{q(2)}}}, {{q(12), {2}}}, 14, 33);
  // (y0 + y1)(y0 - y1) = y0^2 - y1^2: the cross terms cancel, and the y1^2 term comes first in
  // exponent order. The replay takes C(4, 2) = 6 points at 1 for the sample, 2 * 3 for the rows, 5
  // for f and 2 * 5 for g, which is 22 each and 132 in all.
  expect_totals<2>({{q(1), {1, 1}}}, {{{q(1), q(1)}, {q(1), q(-1)}}}, {{q(-1), {0, 2}}, {q(1), {2, 0}}}, 71, 132);

  Buffers<2> buffers;
  const std::vector<SparseTerm<2>> sum_terms = {{q(1), {0, 1}}, {q(1), {1, 0}}};
  const auto sum = polynomial(sum_terms);
  // Maps x0 to y0 and x1 to 0, so x0 + x1 shrinks to the single term y0.
  const SubstitutionMatrix<2> keep_first{{{q(1), q(0)}, {q(0), q(0)}}};
  EXPECT_EQ(buffers.substitute(sum, keep_first, limits_with_work(26)).value(), 1U);
  EXPECT_EQ(buffers.out[0], (SparseTerm<2>{q(1), {1, 0}}));
  EXPECT_EQ(buffers.substitute(sum, keep_first, limits_with_work(25)).error(), MultivariateError::Capacity);

  const std::vector<SparseTerm<2>> product_terms = {{q(1), {1, 1}}};
  const auto product = polynomial(product_terms);
  // The first row is zero, so x0 becomes 0 and the product vanishes although x1 turns into y0 +
  // y1.
  const SubstitutionMatrix<2> zero_first{{{q(0), q(0)}, {q(1), q(1)}}};
  EXPECT_EQ(buffers.substitute(product, zero_first, limits_with_work(11)).value(), 0U);
  EXPECT_EQ(buffers.substitute(product, zero_first, limits_with_work(10)).error(), MultivariateError::Capacity);
}

TEST(Substitution, IdentityAndReplayEdges) {
  const std::vector<SparseTerm<3>> f_terms = {{q(2), {0, 0, 1}}, {q(-1, 3), {0, 2, 0}}, {q(5), {1, 1, 1}}};
  const auto f = polynomial(f_terms);
  Buffers<3> buffers;
  EXPECT_EQ(buffers.result(buffers.substitute(f, identity<3>(), PROFILE_LIMITS).value()), f_terms);

  // A g off by its constant term alone is rejected at the first point
  // (y = 0), once S + N·u and the two evaluations are paid for.
  const std::vector<SparseTerm<1>> f1_terms = {{q(1), {1}}};
  const std::vector<SparseTerm<1>> g1_terms = {{q(1), {0}}, {q(1), {1}}};
  const auto f1 = polynomial(f1_terms);
  const auto g1 = polynomial(g1_terms);
  // S = 2, row 2, f: 2 + 1, g: 2 + 0 + 2 + 1 = 12 units.
  EXPECT_EQ(sparse::check_substitution<1>(f1, identity<1>(), g1, limits_with_work(12)).value(), false);
  EXPECT_EQ(sparse::check_substitution<1>(f1, identity<1>(), g1, limits_with_work(11)).error(),
            MultivariateError::Capacity);
  // Work below S fails before anything is evaluated.
  EXPECT_EQ(sparse::check_substitution<1>(f1, identity<1>(), g1, limits_with_work(1)).error(), MultivariateError::Capacity);
  // Two empty polynomials: one point (1 unit), its row (2), no terms.
  const std::vector<SparseTerm<1>> none;
  EXPECT_EQ(sparse::check_substitution<1>(polynomial(none), identity<1>(), polynomial(none), limits_with_work(3)).value(),
            true);
  EXPECT_EQ(sparse::check_substitution<1>(polynomial(none), identity<1>(), polynomial(none), limits_with_work(2)).error(),
            MultivariateError::Capacity);

  // N = 4: x0^13 replays at 39 · C(17, 4) = 92820 units; x0^14 does not fit.
  const std::vector<SparseTerm<4>> p13 = {{q(1), {13, 0, 0, 0}}};
  // A point costs 1 for the sample, 4 * 5 for the rows and 5 + 4 for each of the two polynomials,
  // 13 having four binary digits: 39. Degree 14 needs C(18, 4) = 3060 points, or 119340 units,
  // past the 100000 of PROFILE_LIMITS.
  const std::vector<SparseTerm<4>> p14 = {{q(1), {14, 0, 0, 0}}};
  EXPECT_EQ(sparse::check_substitution<4>(polynomial(p13), identity<4>(), polynomial(p13), limits_with_work(92820)).value(),
            true);
  EXPECT_EQ(sparse::check_substitution<4>(polynomial(p13), identity<4>(), polynomial(p13), limits_with_work(92819)).error(),
            MultivariateError::Capacity);
  EXPECT_EQ(sparse::check_substitution<4>(polynomial(p14), identity<4>(), polynomial(p14), PROFILE_LIMITS).error(),
            MultivariateError::Capacity);
  // Outside the limits: f first, then g.
  EXPECT_EQ(sparse::check_substitution<1>(f1, identity<1>(), g1, SparseLimits{1, 100, 256}).error(),
            MultivariateError::Capacity);
}

TEST(Substitution, OverflowIsArithmetic) {
  const std::vector<SparseTerm<1>> f_terms = {{q(I128_MAX), {1}}};
  Buffers<1> buffers;
  // Replacing x by 2y doubles a coefficient that is already the largest 128-bit value.
  EXPECT_EQ(buffers.substitute(polynomial(f_terms), {{{q(2)}}}, PROFILE_LIMITS).error(), MultivariateError::Arithmetic);
}

// Dense polynomials over integer coefficients keyed by exponent vector, for
// the reference expansion.
template <std::size_t N>
using Dense = std::map<Exponents<N>, std::int64_t>;

// Every pair of terms adds its exponents and multiplies its coefficients; product[e] starts at 0
// and gathers like terms. Entries that cancel stay in the map with value 0 until canonical drops
// them.
template <std::size_t N>
Dense<N> dense_multiply(const Dense<N>& a, const Dense<N>& b) {
  Dense<N> product;
  for (const auto& [ea, ca] : a) {
    for (const auto& [eb, cb] : b) {
      Exponents<N> e{};
      for (std::size_t k = 0; k < N; ++k) e[k] = ea[k] + eb[k];
      product[e] += ca * cb;
    }
  }
  return product;
}

// std::map walks its keys in increasing order, so the list comes out in the term order create
// requires and needs no sort.
template <std::size_t N>
std::vector<SparseTerm<N>> canonical(const Dense<N>& dense) {
  std::vector<SparseTerm<N>> terms;
  for (const auto& [e, c] : dense) {
    if (c != 0) terms.push_back({q(c), e});
  }
  return terms;
}

template <class T>
class SubstitutionProperties : public ::testing::Test {};
template <std::size_t N>
struct Variables {
  static constexpr std::size_t value = N;
};
using AllVariableCounts = ::testing::Types<Variables<1>, Variables<2>, Variables<3>, Variables<4>>;
TYPED_TEST_SUITE(SubstitutionProperties, AllVariableCounts);

TYPED_TEST(SubstitutionProperties, AgreeWithDenseExpansionAndReplay) {
  constexpr std::size_t N = TypeParam::value;
  std::mt19937 rng(1226 + N);
  std::uniform_int_distribution<int> small(-2, 2);
  // Integer division gives 6, 3, 2 and 1 as the largest exponent for 1 to 4 variables, which holds
  // the total degree to 6, 6, 6 and 4. A result then has at most 7, 28, 84 or 70 terms and fits
  // the 128-entry buffers.
  std::uniform_int_distribution<std::uint32_t> exponent(0, 6 / N);
  Buffers<N> buffers;
  for (int round = 0; round < 60; ++round) {
    Dense<N> f_dense;
    for (int t = 0; t < 4; ++t) {
      Exponents<N> e{};
      for (auto& entry : e) entry = exponent(rng);
      f_dense[e] += small(rng);
    }
    SubstitutionMatrix<N> a{};
    std::array<std::array<std::int64_t, N>, N> a_int{};
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = 0; j < N; ++j) a[i][j] = q(a_int[i][j] = small(rng));
    }
    Dense<N> expected;
    for (const auto& [e, c] : f_dense) {
      // Starts from the constant c and multiplies by row i once for each power of variable i, so c
      // * x0^2 * x1 becomes c times row 0 twice and row 1 once.
      Dense<N> expansion{{Exponents<N>{}, c}};
      for (std::size_t i = 0; i < N; ++i) {
        Dense<N> row;
        for (std::size_t j = 0; j < N; ++j) {
          Exponents<N> unit{};
          unit[j] = 1;
          row[unit] += a_int[i][j];
        }
        for (std::uint32_t r = 0; r < e[i]; ++r) expansion = dense_multiply(expansion, row);
      }
      for (const auto& [ee, cc] : expansion) expected[ee] += cc;
    }
    const auto f_terms = canonical(f_dense);
    const auto f = polynomial(f_terms);
    const auto g_terms = buffers.result(buffers.substitute(f, a, PROFILE_LIMITS).value());
    EXPECT_EQ(g_terms, canonical(expected));
    const auto g = polynomial(g_terms);
    EXPECT_TRUE(sparse::check_substitution<N>(f, a, g, PROFILE_LIMITS).value());

    // A changed coefficient is caught.
    auto wrong_terms = g_terms;
    // Both changes keep the list canonical, so polynomial accepts it: a constant 1 for an empty
    // result, otherwise 1/7 added to an integer coefficient, which cannot give 0.
    if (wrong_terms.empty()) wrong_terms.push_back({q(1), Exponents<N>{}});
    else wrong_terms.back().coefficient = wrong_terms.back().coefficient.checked_add(q(1, 7)).value();
    EXPECT_FALSE(sparse::check_substitution<N>(f, a, polynomial(wrong_terms), PROFILE_LIMITS).value());
  }
}

}  // namespace
}  // namespace quorvatrine::multivariate
