/*
 * Exercises sums of complex pole terms c/(z - p)^k: merging terms that share pole and order, and
 * expanding a sum into Taylor coefficients about a center. Small cases have answers worked by
 * hand. Random cases are compared with a separate expansion over unbounded rationals, so the
 * 128-bit results are checked by arithmetic that cannot overflow. Failure cases fill the buffers
 * with marker values first, to show which errors leave them unwritten.
 */
#include "exact_complex/poles.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "complex_fixtures.hpp"

namespace quorvatrine::exact_complex {
namespace {

using testing_support::BigComplex;
using testing_support::g;
using testing_support::q;

// Grouping never yields more terms than it is given, so both buffers take the input's size. The
// result may be shorter, so only the returned range is copied and not the whole of out.
std::vector<ComplexPoleTerm> group(const std::vector<ComplexPoleTerm>& terms) {
  std::vector<ComplexPoleTerm> out(terms.size());
  std::vector<std::size_t> index(terms.size());
  auto grouped = poles::group_terms_into(terms, out, index).value();
  return std::vector<ComplexPoleTerm>(grouped.begin(), grouped.end());
}

TEST(ComplexPoles, Grouping) {
  struct Case {
    std::vector<ComplexPoleTerm> terms;
    std::vector<ComplexPoleTerm> grouped;
  };
  // Each term reads pole, coefficient, order. In the second case 1 and -1 cancel and the term
  // disappears; in the third the same pole with orders 1 and 2 stays as two terms.
  std::vector<Case> cases{
      // First appearance order, not sorted order.
      {{{g(2), g(1), 1}, {g(1), g(1), 1}, {g(2), g(3), 1}}, {{g(2), g(4), 1}, {g(1), g(1), 1}}},
      {{{g(1), g(1), 1}, {g(1), g(-1), 1}}, {}},
      {{{g(1), g(1), 1}, {g(1), g(1), 2}}, {{g(1), g(1), 1}, {g(1), g(1), 2}}},
      // Equal real parts, poles told apart by the imaginary part; a zero
      // coefficient alone is dropped too.
      {{{g(1, 1), g(1), 1}, {g(1, -1), g(2), 1}, {g(3), g(0), 1}, {g(1, 1), g(0, 1), 1}},
       {{g(1, 1), g(1, 1), 1}, {g(1, -1), g(2), 1}}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) EXPECT_EQ(group(cases[c].terms), cases[c].grouped) << c;
}

TEST(ComplexPoles, GroupingChecksBeforeWriting) {
  // The second term has order 0, which is outside the domain. It comes after a valid term, so
  // unchanged buffers show that all terms are tested before the first write.
  std::vector<ComplexPoleTerm> terms{{g(1), g(1), 1}, {g(2), g(1), 0}};
  std::vector<ComplexPoleTerm> out(2, ComplexPoleTerm{g(5), g(5), 5});
  std::vector<std::size_t> index(2, 9);
  EXPECT_EQ(poles::group_terms_into(terms, out, index).error(), WideError::InvalidDomain);
  EXPECT_EQ(out, std::vector<ComplexPoleTerm>(2, ComplexPoleTerm{g(5), g(5), 5}));
  EXPECT_EQ(index, std::vector<std::size_t>(2, 9));
  // The terms still contain the invalid order 0, so the expected DimensionMismatch also fixes that
  // buffer sizes are tested before the terms.
  std::vector<ComplexPoleTerm> short_out(1);
  EXPECT_EQ(poles::group_terms_into(terms, short_out, index).error(), WideError::DimensionMismatch);
  std::vector<std::size_t> short_index(1);
  EXPECT_EQ(poles::group_terms_into(terms, out, short_index).error(), WideError::DimensionMismatch);
  // Both terms have pole 1 and order 1, so their coefficients are added, and I128_MAX + 1 does not
  // fit.
  std::vector<ComplexPoleTerm> huge{{g(1), GaussianRational{Rational128::from_integer(I128_MAX), q(0)}, 1},
                                    {g(1), g(1), 1}};
  EXPECT_EQ(poles::group_terms_into(huge, out, index).error(), WideError::Overflow);
}

TEST(ComplexPoles, StatedCoefficients) {
  std::vector<GaussianRational> out(4);
  // 1/(z - 1) about 0 is -(1 + z + z^2 + ...), so each coefficient is -1.
  std::vector<ComplexPoleTerm> simple{{g(1), g(1), 1}};
  ASSERT_TRUE(poles::taylor_coefficients_into(simple, g(0), out).ok());
  EXPECT_EQ(out, std::vector<GaussianRational>(4, g(-1)));

  // For 1/(z - i)^2 about 0 the value is 1/(-i)^2 = -1 and the first derivative is -2/(-i)^3 =
  // -2/i = 2i.
  std::vector<ComplexPoleTerm> double_pole{{g(0, 1), g(1), 2}};
  std::vector<GaussianRational> two(2);
  ASSERT_TRUE(poles::taylor_coefficients_into(double_pole, g(0), two).ok());
  EXPECT_EQ(two, (std::vector<GaussianRational>{g(-1), g(0, 2)}));

  // The center lies on the pole, where no Taylor series exists, and the output must stay as it
  // was.
  std::vector<GaussianRational> untouched(3, g(9));
  EXPECT_EQ(poles::taylor_coefficients_into(simple, g(1), untouched).error(), WideError::DivisionByZero);
  EXPECT_EQ(untouched, std::vector<GaussianRational>(3, g(9)));
  // Asking for no coefficients does not skip the pole test.
  std::vector<GaussianRational> none;
  EXPECT_EQ(poles::taylor_coefficients_into(simple, g(1), none).error(), WideError::DivisionByZero);
}

TEST(ComplexPoles, CheckUsesTheFrontOfItsScratch) {
  std::vector<ComplexPoleTerm> terms{{g(1), g(1), 1}};
  // Two supplied coefficients need two scratch entries. The scratch has five, and the third
  // keeping its 9 shows that the check stops at the count it needs.
  std::vector<GaussianRational> supplied(2, g(-1));
  std::vector<GaussianRational> scratch(5, g(9));
  EXPECT_TRUE(poles::check_taylor_coefficients(terms, g(0), supplied, scratch).value());
  EXPECT_EQ(scratch[2], g(9));
  // The true coefficient is -1; a wrong value gives false, while scratch that is too short is an
  // error.
  supplied[1] = g(1);
  EXPECT_FALSE(poles::check_taylor_coefficients(terms, g(0), supplied, scratch).value());
  std::vector<GaussianRational> short_scratch(1);
  EXPECT_EQ(poles::check_taylor_coefficients(terms, g(0), supplied, short_scratch).error(),
            WideError::DimensionMismatch);
}

// The series of c/(z − p)^k at z0, expanded directly over unbounded
// rationals: 1/(z − p) = −Σ (z − z0)^n / (p − z0)^(n+1), raised to the k-th
// power by Cauchy products and scaled by c.
std::vector<BigComplex> direct_series(const ComplexPoleTerm& term, const GaussianRational& center,
                                      std::size_t count) {
  // The center must differ from the pole, since u is the reciprocal of their difference, and count
  // must be at least 1, since series[0] is set unconditionally.
  BigComplex zero = BigComplex::of(GaussianRational::ZERO);
  BigComplex u = (BigComplex::of(term.pole) - BigComplex::of(center)).reciprocal();
  std::vector<BigComplex> simple(count, zero);
  BigComplex power = u;
  // At the top of pass n, power is u^(n+1), the magnitude of coefficient n before the minus sign.
  for (std::size_t n = 0; n < count; ++n) {
    simple[n] = zero - power;
    power = power * u;
  }
  std::vector<BigComplex> series(count, zero);
  // Starts as the constant c and is multiplied by the simple series once per order. With pole 1,
  // center 0, c = 1 and order 2 it goes from 1 to -1, -1, -1, ... to 1, 2, 3, ...
  series[0] = BigComplex::of(term.coefficient);
  for (std::uint32_t factor = 0; factor < term.order; ++factor) {
    std::vector<BigComplex> product(count, zero);
    // Products with i + j >= count are dropped, as they cannot affect lower coefficients. The
    // separate product vector is needed because series is still being read.
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t j = 0; i + j < count; ++j) product[i + j] = product[i + j] + series[i] * simple[j];
    series = product;
  }
  return series;
}

TEST(ComplexPoles, CoefficientsAgreeWithTheDirectSeries) {
  std::mt19937 random(144);
  std::uniform_int_distribution<int> small(-2, 2);
  // Integer poles keep the denominators small enough for 128 bits.
  const GaussianRational center = g(q(1, 2), q(0));
  const std::size_t count = 6;
  for (int trial = 0; trial < 30; ++trial) {
    std::vector<ComplexPoleTerm> terms;
    // Trials alternate between one and two terms, with orders from 1 to 3.
    for (int t = 0; t < 1 + trial % 2; ++t) {
      // Poles have integer parts from -2 to 2, so none can equal the center 1/2 and the division
      // by zero case does not arise.
      terms.push_back({g(small(random), small(random)), g(small(random), small(random)),
                       static_cast<std::uint32_t>(1 + (trial + t) % 3)});
    }
    std::vector<BigComplex> expected(count, BigComplex::of(GaussianRational::ZERO));
    // Expansion is linear, so the expected series is the sum of the series of the single terms,
    // also when two terms share a pole.
    for (const auto& term : terms) {
      auto series = direct_series(term, center, count);
      for (std::size_t n = 0; n < count; ++n) expected[n] = expected[n] + series[n];
    }
    std::vector<GaussianRational> out(count);
    ASSERT_TRUE(poles::taylor_coefficients_into(terms, center, out).ok()) << trial;
    for (std::size_t n = 0; n < count; ++n) EXPECT_EQ(BigComplex::of(out[n]), expected[n]) << trial << " " << n;
  }
}

}  // namespace
}  // namespace quorvatrine::exact_complex
