// Sparse polynomials: construction, evaluation, the term accumulator, sums,
// products and derivatives, with their exact work totals, and properties
// against a dense reference on random polynomials in 1 to 4 variables.
#include "multivariate/sparse.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "exact.hpp"
#include "multivariate/sparse_arithmetic.hpp"
#include "support/debug.hpp"

namespace quorvatrine::multivariate {
namespace {

using quorvatrine::testing::q;

constexpr std::uint32_t U32_MAX = std::numeric_limits<std::uint32_t>::max();

// Keeps the term limit at 128 and the degree limit at 256 and varies only the work, so inputs well
// inside both can fail with Capacity for lack of work alone.
SparseLimits limits_with_work(std::uint64_t work) { return SparseLimits{128, work, 256}; }
const SparseLimits PROFILE_LIMITS{128, 100000, 256};

template <std::size_t N>
SparseTerm<N> term(i128 coefficient, Exponents<N> exponents) {
  return SparseTerm<N>{q(coefficient), exponents};
}

// A polynomial over terms that outlive it (a temporary list is refused).
template <std::size_t N>
SparsePolynomial<N> polynomial(const std::vector<SparseTerm<N>>& terms) {
  return SparsePolynomial<N>::create(terms, PROFILE_LIMITS).value();
}
template <std::size_t N>
SparsePolynomial<N> polynomial(std::vector<SparseTerm<N>>&&) = delete;

TEST(SparseError, ShowsTheVariantName) {
  EXPECT_EQ(debug_text(MultivariateError::NonCanonicalTerms), "NonCanonicalTerms");
  EXPECT_EQ(debug_text(MultivariateError::Arithmetic), "Arithmetic");
}

// Each term is charged u = N + 1 units, here 3, before it is inspected; then its coefficient and
// its place after the previous term are checked. The degree limit is applied only once the terms
// have been walked, so an error in a later term wins over a degree that is too high.
TEST(SparseConstruction, ChecksInOrder) {
  using T2 = SparseTerm<2>;
  struct Case {
    const char* name;
    std::vector<T2> terms;
    SparseLimits limits;
    std::optional<MultivariateError> error;
    std::uint32_t degree;
  };
  // Two terms cost 6, so 5 units pay for the first and leave 2, one short of the second. {200, 57}
  // has degree 257, one past the limit, and is reported because {201, 0} after it is in order;
  // {200, 100} has degree 300, yet the misplaced {0, 1} decides the error.
  const std::vector<Case> cases = {
      {"no terms need no work", {}, limits_with_work(0), std::nullopt, 0},
      {"work below u fails before the term", {term<2>(0, {0, 0})}, limits_with_work(2), MultivariateError::Capacity, 0},
      {"zero coefficient", {term<2>(0, {0, 0})}, limits_with_work(3), MultivariateError::NonCanonicalTerms, 0},
      {"entry 0 decides the order", {term<2>(1, {0, 5}), term<2>(1, {1, 0})}, limits_with_work(6), std::nullopt, 5},
      {"decreasing", {term<2>(1, {1, 0}), term<2>(1, {0, 5})}, limits_with_work(6), MultivariateError::NonCanonicalTerms, 0},
      {"like terms", {term<2>(1, {1, 1}), term<2>(2, {1, 1})}, limits_with_work(6), MultivariateError::NonCanonicalTerms, 0},
      {"second term unpaid", {term<2>(1, {0, 1}), term<2>(1, {1, 0})}, limits_with_work(5), MultivariateError::Capacity, 0},
      {"degree past u32", {term<2>(1, {U32_MAX, 1})}, limits_with_work(3), MultivariateError::Capacity, 0},
      {"degree 257 after all terms", {term<2>(1, {200, 57}), term<2>(1, {201, 0})}, limits_with_work(6),
       MultivariateError::Capacity, 0},
      {"misplaced term wins over degree", {term<2>(1, {200, 100}), term<2>(1, {0, 1})}, limits_with_work(6),
       MultivariateError::NonCanonicalTerms, 0},
      {"more terms than max_terms", {term<2>(1, {0, 1}), term<2>(1, {1, 0})}, SparseLimits{1, 100, 256},
       MultivariateError::Capacity, 0},
  };
  for (const Case& c : cases) {
    auto built = SparsePolynomial<2>::create(c.terms, c.limits);
    if (c.error) {
      ASSERT_FALSE(built.ok()) << c.name;
      EXPECT_EQ(built.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(built.ok()) << c.name;
      EXPECT_EQ(built->degree(), c.degree) << c.name;
      // Equal pointers show that the polynomial views the caller's terms without copying them,
      // which is why the vector has to outlive it.
      EXPECT_EQ(built->terms().data(), c.terms.data()) << c.name;
    }
  }
}

// The charge equals the number of binary digits of the exponent: 8 is 1000, so 4 units, and 5 is
// 101, so 3. Exponent 0 has no digits to process and gives 1 at no cost.
TEST(SparsePower, ChargesOneUnitPerBinaryDigit) {
  struct Case {
    std::uint32_t e;
    std::uint64_t units;
    i128 value;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 3}, Case{8, 4, 6561}, Case{5, 3, 243}}) {
    std::uint64_t work = 10;
    auto power = sparse::rational_pow(q(3), c.e, work);
    ASSERT_TRUE(power.ok());
    EXPECT_EQ(*power, q(c.value)) << c.e;
    EXPECT_EQ(10 - work, c.units) << c.e;
  }
  std::uint64_t empty = 0;
  EXPECT_EQ(sparse::rational_pow(q(3), 1, empty).error(), MultivariateError::Capacity);
  // A generous budget rules out Capacity, leaving the square of the largest numerator to overflow
  // as Arithmetic.
  std::uint64_t plenty = 1000;
  EXPECT_EQ(sparse::rational_pow(q(I128_MAX), 2, plenty).error(), MultivariateError::Arithmetic);
}

// For 3x^2 at 1/2 the term costs u = 2 and the power another 2, as exponent 2 has two binary
// digits; the total is 4 and the value 3 * 1/4 = 3/4.
TEST(SparseEvaluation, CostsUPerTermPlusPowers) {
  const std::vector<SparseTerm<1>> terms = {term<1>(3, {2})};
  auto f = polynomial(terms);
  const std::array<Rational128, 1> point{q(1, 2)};
  EXPECT_EQ(f.evaluate(point, limits_with_work(4)).value(), q(3, 4));
  EXPECT_EQ(f.evaluate(point, limits_with_work(3)).error(), MultivariateError::Capacity);
  const std::vector<SparseTerm<1>> zero_terms = {};
  auto zero = polynomial(zero_terms);
  EXPECT_EQ(zero.evaluate(point, limits_with_work(0)).value(), q(0));
  // Evaluation applies the limits it is given, not those the polynomial was created under: degree
  // 2 exceeds the 1 allowed here, while 100 units would have been enough.
  EXPECT_EQ(f.evaluate(point, SparseLimits{128, 100, 1}).error(), MultivariateError::Capacity);
}

// The buffer holds x + 2x^3 in increasing exponent order. Both len and work are updated in place
// and carry over between calls, so work is reset before the steps that need a known balance.
TEST(SparseAccumulation, ChargesBeforeItsTests) {
  std::array<SparseTerm<1>, 2> buffer{term<1>(1, {1}), term<1>(2, {3})};
  std::size_t len = 2;
  std::uint64_t work = 0;
  // A zero term is free, even in a full buffer with no work left.
  ASSERT_TRUE(sparse::accumulate_term<1>(buffer, len, term<1>(0, {2}), 2, work).ok());
  EXPECT_EQ(len, 2U);

  // A new term in a full buffer fails after its charge, buffer unchanged.
  work = 6;
  EXPECT_EQ(sparse::accumulate_term<1>(buffer, len, term<1>(5, {2}), 2, work).error(), MultivariateError::Capacity);
  // The balance of 0 shows the whole charge was taken, so the Capacity error above comes from the
  // full buffer and not from missing work.
  EXPECT_EQ(work, 0U);
  EXPECT_EQ(len, 2U);
  EXPECT_EQ(buffer[1], term<1>(2, {3}));

  // Removal is allowed when full and moves the later entries down.
  work = 6;
  ASSERT_TRUE(sparse::accumulate_term<1>(buffer, len, term<1>(-1, {1}), 2, work).ok());
  EXPECT_EQ(len, 1U);
  EXPECT_EQ(buffer[0], term<1>(2, {3}));

  // cap below the buffer length bounds the count; insertion before the end.
  work = 100;
  // The array has room for two entries, but the one stored already reaches a cap of 1. Raising the
  // cap to 2 lets the same constant 7 in, ahead of 2x^3.
  EXPECT_EQ(sparse::accumulate_term<1>(buffer, len, term<1>(7, {0}), 1, work).error(), MultivariateError::Capacity);
  ASSERT_TRUE(sparse::accumulate_term<1>(buffer, len, term<1>(7, {0}), 2, work).ok());
  EXPECT_EQ(len, 2U);
  EXPECT_EQ(buffer[0], term<1>(7, {0}));
  EXPECT_EQ(buffer[1], term<1>(2, {3}));

  // An overflowing sum leaves the entry as it was.
  std::array<SparseTerm<1>, 1> one{SparseTerm<1>{q(I128_MAX), {4}}};
  std::size_t one_len = 1;
  EXPECT_EQ(sparse::accumulate_term<1>(one, one_len, SparseTerm<1>{q(1), {4}}, 1, work).error(),
            MultivariateError::Arithmetic);
  EXPECT_EQ(one[0].coefficient, q(I128_MAX));
}

// Work totals of sums, products and derivatives: run with exactly the stated
// work, then with one unit less.
TEST(SparseArithmetic, ExactWorkTotals) {
  std::array<SparseTerm<1>, 128> out{};
  // The term vectors are named locals because the polynomials built on them keep referring to this
  // storage while the closures below run.
  const std::vector<SparseTerm<1>> x_plus_1_terms = {term<1>(1, {0}), term<1>(1, {1})};
  auto x_plus_1 = polynomial(x_plus_1_terms);
  const std::vector<SparseTerm<1>> minus_x_terms = {term<1>(-1, {1})};
  auto minus_x = polynomial(minus_x_terms);
  const std::vector<SparseTerm<1>> x_terms = {term<1>(1, {1})};
  auto x = polynomial(x_terms);
  const std::vector<SparseTerm<1>> three_terms_terms = {term<1>(1, {0}), term<1>(2, {1}), term<1>(3, {2})};
  auto three_terms = polynomial(three_terms_terms);
  const std::vector<SparseTerm<1>> zero_terms = {};
  auto zero = polynomial(zero_terms);

  struct Case {
    const char* name;
    std::function<MultivariateResult<std::size_t>(const SparseLimits&)> run;
    std::uint64_t work;
    std::size_t terms;
  };
  // The term counts follow from cancellation: (x+1) + (-x) leaves 1, x + (-x) leaves nothing, and
  // (x+1)^2 = 1 + 2x + x^2 has three. The derivative is charged u = 2 for each of its 3 input
  // terms, 6 in all, including the constant that vanishes.
  const std::vector<Case> cases = {
      {"(x+1) + (-x)", [&](const SparseLimits& l) { return sparse::add_into<1>(x_plus_1, minus_x, out, l); }, 4, 1},
      {"x + (-x)", [&](const SparseLimits& l) { return sparse::add_into<1>(x, minus_x, out, l); }, 2, 0},
      {"3 terms + 0", [&](const SparseLimits& l) { return sparse::add_into<1>(three_terms, zero, out, l); }, 3, 3},
      {"(x+1)^2", [&](const SparseLimits& l) { return sparse::multiply_into<1>(x_plus_1, x_plus_1, out, l); }, 26, 3},
      {"d/dx of 3 terms", [&](const SparseLimits& l) { return sparse::partial_derivative_into<1>(three_terms, 0, out, l); },
       6, 2},
  };
  for (const Case& c : cases) {
    auto exact = c.run(limits_with_work(c.work));
    ASSERT_TRUE(exact.ok()) << c.name;
    EXPECT_EQ(*exact, c.terms) << c.name;
    EXPECT_EQ(c.run(limits_with_work(c.work - 1)).error(), MultivariateError::Capacity) << c.name;
  }
  ASSERT_EQ(sparse::add_into<1>(x_plus_1, minus_x, out, PROFILE_LIMITS).value(), 1U);
  EXPECT_EQ(out[0], term<1>(1, {0}));
  ASSERT_EQ(sparse::multiply_into<1>(x_plus_1, x_plus_1, out, PROFILE_LIMITS).value(), 3U);
  EXPECT_EQ(out[0], term<1>(1, {0}));
  EXPECT_EQ(out[1], term<1>(2, {1}));
  EXPECT_EQ(out[2], term<1>(1, {2}));
}

TEST(SparseArithmetic, LimitsAndDomains) {
  // Exponents 0, 2, ..., 254 and 1, 3, ..., 255 never meet, so nothing merges and the sum would
  // need 256 terms. Each operand alone fits, with 128 terms and a degree of at most 255.
  std::vector<SparseTerm<1>> evens, odds;
  for (std::uint32_t i = 0; i < 128; ++i) {
    evens.push_back(term<1>(1, {2 * i}));
    odds.push_back(term<1>(1, {2 * i + 1}));
  }
  auto even = polynomial(evens);
  auto odd = polynomial(odds);
  std::array<SparseTerm<1>, 128> out{};
  EXPECT_EQ(sparse::add_into<1>(even, odd, out, PROFILE_LIMITS).error(), MultivariateError::Capacity);

  const std::vector<SparseTerm<1>> high_terms = {term<1>(1, {200})};
  auto high = polynomial(high_terms);
  const std::vector<SparseTerm<1>> zero_terms = {};
  auto zero = polynomial(zero_terms);
  EXPECT_EQ(sparse::multiply_into<1>(high, high, out, limits_with_work(0)).error(), MultivariateError::Capacity);
  // A zero factor makes the product empty, so it succeeds even with no work at all.
  EXPECT_EQ(sparse::multiply_into<1>(high, zero, out, limits_with_work(0)).value(), 0U);

  // The variable index is checked before the limits.
  EXPECT_EQ(sparse::partial_derivative_into<1>(high, 1, out, SparseLimits{0, 0, 0}).error(),
            MultivariateError::InvalidDomain);
  std::array<SparseTerm<2>, 2> out2{};
  // Neither term contains x0, so the derivative is empty, yet both are still charged u = 3, which
  // makes 6 the exact total.
  const std::vector<SparseTerm<2>> in_x1_terms = {term<2>(1, {0, 1}), term<2>(1, {0, 2})};
  auto in_x1 = polynomial(in_x1_terms);
  EXPECT_EQ(sparse::partial_derivative_into<2>(in_x1, 0, out2, limits_with_work(6)).value(), 0U);
  EXPECT_EQ(sparse::partial_derivative_into<2>(in_x1, 0, out2, limits_with_work(5)).error(), MultivariateError::Capacity);

  const std::vector<SparseTerm<2>> f_terms = {term<2>(1, {0, 1}), term<2>(3, {2, 1})};
  auto f = polynomial(f_terms);
  ASSERT_EQ(sparse::partial_derivative_into<2>(f, 0, out2, PROFILE_LIMITS).value(), 1U);
  EXPECT_EQ(out2[0], term<2>(6, {1, 1}));

  // Doubling I128_MAX in the derivative and squaring it in the product both leave the 128-bit
  // range.
  const std::vector<SparseTerm<1>> huge_terms = {SparseTerm<1>{q(I128_MAX), {2}}};
  auto huge = polynomial(huge_terms);
  EXPECT_EQ(sparse::partial_derivative_into<1>(huge, 0, out, PROFILE_LIMITS).error(), MultivariateError::Arithmetic);
  EXPECT_EQ(sparse::multiply_into<1>(huge, huge, out, PROFILE_LIMITS).error(), MultivariateError::Arithmetic);
}

// A dense reference: coefficients over the box of exponents below `side` in
// each variable, in 64-bit integers (the random inputs keep them small).
template <std::size_t N>
struct Dense {
  // Must exceed every exponent that can occur: the random inputs go up to 3 per variable, so
  // products reach 6, below 8.
  static constexpr std::size_t side = 8;
  std::vector<std::int64_t> values = std::vector<std::int64_t>(ipow(side, N));

  static constexpr std::size_t ipow(std::size_t b, std::size_t e) { return e == 0 ? 1 : b * ipow(b, e - 1); }
  // Reads the exponents as base-8 digits with entry 0 the most significant: {2, 3} becomes 2 * 8 +
  // 3 = 19. Entries must stay below side, as {0, 8} would share slot 8 with {1, 0}.
  static std::size_t index(const Exponents<N>& e) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < N; ++k) i = i * side + e[k];
    return i;
  }
  // Inverse of index, peeling digits off from the last entry: 19 gives 3 for entry 1, then 2 for
  // entry 0. Testing k before the decrement ends the unsigned countdown after entry 0.
  static Exponents<N> exponents(std::size_t i) {
    Exponents<N> e{};
    for (std::size_t k = N; k-- > 0;) {
      e[k] = static_cast<std::uint32_t>(i % side);
      i /= side;
    }
    return e;
  }
  // The canonical terms: box order by index is lexicographic order.
  std::vector<SparseTerm<N>> terms() const {
    std::vector<SparseTerm<N>> out;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] != 0) out.push_back(term<N>(values[i], exponents(i)));
    }
    return out;
  }
};

// Draws up to six terms and adds those that hit the same exponents, so coefficients stay within 30
// in size and may cancel to 0. A count of 0 gives the zero polynomial. A sum then has at most 12
// terms and a product at most 36, inside the 128 of the output buffer.
template <std::size_t N>
Dense<N> random_dense(std::mt19937& rng, std::uint32_t max_exponent) {
  Dense<N> dense;
  std::uniform_int_distribution<int> coefficient(-5, 5);
  std::uniform_int_distribution<std::uint32_t> exponent(0, max_exponent);
  std::uniform_int_distribution<int> count(0, 6);
  for (int t = count(rng); t > 0; --t) {
    Exponents<N> e{};
    for (auto& entry : e) entry = exponent(rng);
    dense.values[Dense<N>::index(e)] += coefficient(rng);
  }
  return dense;
}

template <class T>
class SparseProperties : public ::testing::Test {};
template <std::size_t N>
struct Variables {
  static constexpr std::size_t value = N;
};
using AllVariableCounts = ::testing::Types<Variables<1>, Variables<2>, Variables<3>, Variables<4>>;
TYPED_TEST_SUITE(SparseProperties, AllVariableCounts);

TYPED_TEST(SparseProperties, AgreeWithDenseReference) {
  constexpr std::size_t N = TypeParam::value;
  // A fixed seed per variable count makes a failing round repeatable with the same standard
  // library; the distributions, unlike the engine, are not specified to give the same values
  // everywhere.
  std::mt19937 rng(20261226 + N);
  std::array<SparseTerm<N>, 128> out{};
  for (int round = 0; round < 200; ++round) {
    const Dense<N> a = random_dense<N>(rng, 3);
    const Dense<N> b = random_dense<N>(rng, 3);
    const auto a_terms = a.terms();
    const auto b_terms = b.terms();
    const auto left = polynomial(a_terms);
    const auto right = polynomial(b_terms);

    Dense<N> sum, product;
    for (std::size_t i = 0; i < a.values.size(); ++i) sum.values[i] = a.values[i] + b.values[i];
    // Multiplying only nonzero slots keeps this to at most 36 pairs a round; for four variables
    // all pairs would be 4096 * 4096.
    std::vector<std::size_t> a_support, b_support;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
      if (a.values[i] != 0) a_support.push_back(i);
      if (b.values[i] != 0) b_support.push_back(i);
    }
    for (std::size_t i : a_support) {
      for (std::size_t j : b_support) {
        Exponents<N> e = Dense<N>::exponents(i);
        const Exponents<N> f = Dense<N>::exponents(j);
        for (std::size_t k = 0; k < N; ++k) e[k] += f[k];
        product.values[Dense<N>::index(e)] += a.values[i] * b.values[j];
      }
    }
    const std::size_t sum_len = sparse::add_into<N>(left, right, out, PROFILE_LIMITS).value();
    // Only the filled prefix is compared, as out is shared by all operations and rounds and may
    // hold earlier terms behind it.
    EXPECT_EQ(std::vector(out.begin(), out.begin() + sum_len), sum.terms());
    const std::size_t product_len = sparse::multiply_into<N>(left, right, out, PROFILE_LIMITS).value();
    EXPECT_EQ(std::vector(out.begin(), out.begin() + product_len), product.terms());

    for (std::size_t v = 0; v < N; ++v) {
      Dense<N> derivative;
      for (std::size_t i = 0; i < a.values.size(); ++i) {
        Exponents<N> e = Dense<N>::exponents(i);
        // The test for e[v] == 0 has to come before the decrement, which would wrap an unsigned
        // exponent. The factor is read before it too: 5x^3 gives 5 * 3 at exponent 2.
        if (a.values[i] == 0 || e[v] == 0) continue;
        const std::int64_t factor = e[v];
        --e[v];
        derivative.values[Dense<N>::index(e)] += a.values[i] * factor;
      }
      const std::size_t len = sparse::partial_derivative_into<N>(left, v, out, PROFILE_LIMITS).value();
      EXPECT_EQ(std::vector(out.begin(), out.begin() + len), derivative.terms());
    }

    // Evaluation at a rational point against a direct sum.
    std::array<Rational128, N> point{};
    // The coordinates are -1/2, 0, 1/2 and 1, as far as N reaches. The cast to a signed type comes
    // before the subtraction, as k = 0 would wrap in std::size_t.
    for (std::size_t k = 0; k < N; ++k) point[k] = q(static_cast<i128>(k) - 1, 2);
    Rational128 expected = Rational128::ZERO;
    for (const auto& t : a_terms) {
      Rational128 value = t.coefficient;
      for (std::size_t k = 0; k < N; ++k) value = value.checked_mul(checked_pow(point[k], t.exponents[k]).value()).value();
      expected = expected.checked_add(value).value();
    }
    EXPECT_EQ(left.evaluate(point, PROFILE_LIMITS).value(), expected);
  }
}

}  // namespace
}  // namespace quorvatrine::multivariate
