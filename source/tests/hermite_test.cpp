/*
 * Checks Hermite interpolation, its checker and the normalized confluent determinant. For each
 * node in turn the data hold p(x), p'(x)/1!, p''(x)/2! and so on, as many as the node's
 * multiplicity; N, the sum of the multiplicities, is the number of values and of coefficients
 * written. The interpolator needs 2N scratch entries, the checker just the largest multiplicity.
 * Fixed cases cover exact results and errors, and the random test re-evaluates the conditions in
 * GMP, so the interpolant is judged by separate arithmetic.
 */
#include <gtest/gtest.h>

#include <gmp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "hermite.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Poly = std::vector<Rational128>;
using Counts = std::vector<std::uint64_t>;
using Gmp = quorvatrine::testing::GmpRational;

TEST(HermiteInterpolation, MatchesTheWorkedCases) {
  struct Case {
    Poly nodes;
    Counts multiplicities;
    Poly values;
    Poly expected;
  };
  // Values are Taylor coefficients, not raw derivatives: x³ at 1 lists 1, 3, 3, since its second
  // derivative 6 is divided by 2!. The first row reads p(0) = 1, p'(0) = 2, p(1) = 6.
  const Case cases[] = {
      {{q(0), q(1)}, {2, 1}, {q(1), q(2), q(6)}, {q(1), q(2), q(3)}},  // 1 + 2x + 3x²
      {{q(1)}, {2}, {q(0), q(1)}, {q(-1), q(1)}},
      {{q(-1), q(0), q(2)}, {1, 1, 1}, {q(6), q(1), q(9)}, {q(1), q(-2), q(3)}},
      {{q(0), q(2)}, {1, 1}, {q(5), q(5)}, {q(5), q(0)}},  // not trimmed
      // x³ at 1 with multiplicity 3 and at -1/2 once.
      {{q(1), q(-1, 2)}, {3, 1}, {q(1), q(3), q(3), q(-1, 8)}, {q(0), q(0), q(0), q(1)}},
  };
  for (const Case& c : cases) {
    Poly polynomial(c.expected.size());
    Poly scratch(2 * c.expected.size());
    ASSERT_TRUE(hermite::hermite_interpolate_into(c.nodes, c.multiplicities, c.values, polynomial, scratch).ok());
    EXPECT_EQ(polynomial, c.expected);
    Poly check_scratch(3);
    EXPECT_TRUE(*hermite::check_hermite_interpolation(c.nodes, c.multiplicities, c.values, polynomial, check_scratch));
  }

  // No nodes: nothing to write.
  ASSERT_TRUE(hermite::hermite_interpolate_into({}, {}, {}, {}, {}).ok());
}

TEST(HermiteInterpolation, ValidatesInTheStatedOrderWithoutWriting) {
  const Poly nodes = {q(0), q(1)};
  const Counts multiplicities = {2, 1};
  const Poly values = {q(1), q(2), q(6)};
  Poly polynomial(3, q(7));
  Poly scratch(6, q(7));
  auto interpolate = [&](const Poly& x, const Counts& m, const Poly& v, std::size_t length, std::size_t room) {
    // Both buffers start as 7s and are compared afterwards, so a write before validation has
    // finished would show. The lambda reads error(), so it is meant for calls that fail.
    Poly out(length, q(7));
    Poly work(room, q(7));
    auto result = hermite::hermite_interpolate_into(x, m, v, out, work);
    EXPECT_EQ(out, Poly(length, q(7)));
    EXPECT_EQ(work, Poly(room, q(7)));
    return result.error();
  };
  EXPECT_EQ(interpolate({q(0)}, multiplicities, values, 3, 6), WideError::DimensionMismatch);
  // A multiplicity 0 is found before a repeated node, each node in turn.
  EXPECT_EQ(interpolate({q(0), q(0)}, {1, 0}, values, 3, 6), WideError::InvalidDomain);
  EXPECT_EQ(interpolate({q(0), q(0)}, {1, 2}, values, 3, 6), WideError::InvalidDomain);
  // The sum would wrap to 0; the overflow has to be caught before N is compared with the three
  // values.
  EXPECT_EQ(interpolate({q(0), q(1)}, {UINT64_MAX, 1}, values, 3, 6), WideError::Overflow);
  EXPECT_EQ(interpolate({q(0)}, {UINT64_MAX / 2 + 1}, values, 3, 6), WideError::Overflow);  // 2N does not fit
  // Here N = 3, and in turn the values, the output and the scratch are one entry short.
  EXPECT_EQ(interpolate(nodes, multiplicities, {q(1), q(2)}, 3, 6), WideError::DimensionMismatch);
  EXPECT_EQ(interpolate(nodes, multiplicities, values, 2, 6), WideError::DimensionMismatch);
  EXPECT_EQ(interpolate(nodes, multiplicities, values, 3, 5), WideError::DimensionMismatch);
  EXPECT_EQ(interpolate({}, {1}, {}, 0, 0), WideError::DimensionMismatch);

  // The same validation in the check and the determinant.
  EXPECT_EQ(hermite::check_hermite_interpolation(nodes, Counts{2, 0}, values, polynomial, scratch).error(),
            WideError::InvalidDomain);
  EXPECT_EQ(hermite::normalized_confluent_det(Poly{q(3), q(3)}, Counts{1, 1}).error(), WideError::InvalidDomain);
  EXPECT_EQ(hermite::normalized_confluent_det(Poly{q(3)}, Counts{}).error(), WideError::DimensionMismatch);
}

TEST(HermiteCheck, RederivesEveryConditionFromThePolynomial) {
  const Poly nodes = {q(0), q(1)};
  const Counts multiplicities = {2, 1};
  const Poly values = {q(1), q(2), q(6)};
  Poly scratch(2);  // the largest multiplicity suffices
  EXPECT_TRUE(*hermite::check_hermite_interpolation(nodes, multiplicities, values, Poly{q(1), q(2), q(3)}, scratch));
  // A zero above degree N − 1 = 2 is harmless, while the nonzero 5 in the next call is refused.
  EXPECT_TRUE(
      *hermite::check_hermite_interpolation(nodes, multiplicities, values, Poly{q(1), q(2), q(3), q(0)}, scratch));
  EXPECT_FALSE(
      *hermite::check_hermite_interpolation(nodes, multiplicities, values, Poly{q(1), q(2), q(3), q(5)}, scratch));
  EXPECT_FALSE(*hermite::check_hermite_interpolation(nodes, multiplicities, Poly{q(1), q(3), q(6)},
                                                     Poly{q(1), q(2), q(3)}, scratch));
  // A polynomial shorter than N is legal input; 1 + 2x fails because it gives 3 at 1 and not 6.
  EXPECT_FALSE(*hermite::check_hermite_interpolation(nodes, multiplicities, values, Poly{q(1), q(2)}, scratch));

  Poly short_scratch(1);
  EXPECT_EQ(hermite::check_hermite_interpolation(nodes, multiplicities, values, Poly{q(1)}, short_scratch).error(),
            WideError::DimensionMismatch);
  EXPECT_EQ(hermite::check_hermite_interpolation(nodes, multiplicities, Poly{q(1)}, Poly{q(1)}, scratch).error(),
            WideError::DimensionMismatch);
  // With no nodes any nonzero coefficient fails, and no scratch is needed.
  EXPECT_TRUE(*hermite::check_hermite_interpolation({}, {}, {}, Poly{q(0)}, {}));
  EXPECT_FALSE(*hermite::check_hermite_interpolation({}, {}, {}, Poly{q(0), q(1)}, {}));
  // A degree too high is refused before any arithmetic could overflow.
  EXPECT_FALSE(*hermite::check_hermite_interpolation(Poly{q(I128_MAX)}, Counts{1}, Poly{q(0)}, Poly{q(0), q(2)},
                                                     short_scratch));
  // With multiplicity 2 the degree 1 is allowed, so 2x is evaluated at 2^127 − 1 and overflows,
  // where the call above answered false on the degree alone.
  EXPECT_EQ(hermite::check_hermite_interpolation(Poly{q(I128_MAX)}, Counts{2}, Poly{q(0), q(0)}, Poly{q(0), q(2)},
                                                 scratch)
                .error(),
            WideError::Overflow);
}

TEST(ConfluentDeterminant, RaisesEachNodeDifferenceToTheProductOfMultiplicities) {
  // The result is the product over i < j of (x_j − x_i)^(m_i·m_j), so the order of the nodes can
  // change the sign.
  EXPECT_EQ(*hermite::normalized_confluent_det(Poly{q(0), q(1)}, Counts{2, 1}), q(1));
  EXPECT_EQ(*hermite::normalized_confluent_det(Poly{q(0), q(2)}, Counts{1, 1}), q(2));
  EXPECT_EQ(*hermite::normalized_confluent_det(Poly{q(0), q(2)}, Counts{2, 1}), q(4));
  EXPECT_EQ(*hermite::normalized_confluent_det(Poly{q(0), q(1), q(3)}, Counts{1, 1, 1}), q(6));
  // (0 − 1)^(3·1) = −1; the next line has (0 − 1/2)^(2·3) = 1/64, an even power that loses the
  // sign.
  EXPECT_EQ(*hermite::normalized_confluent_det(Poly{q(1), q(0)}, Counts{3, 1}), q(-1));
  EXPECT_EQ(*hermite::normalized_confluent_det(Poly{q(1, 2), q(0)}, Counts{2, 3}), q(1, 64));
  EXPECT_EQ(*hermite::normalized_confluent_det(Poly{q(5)}, Counts{24}), q(1));
  // No pairs means an empty product, 1, as for the single node above.
  EXPECT_EQ(*hermite::normalized_confluent_det(Poly{}, Counts{}), q(1));
  EXPECT_EQ(hermite::normalized_confluent_det(Poly{q(0), q(2)}, Counts{64, 2}).error(), WideError::Overflow);
}

// p^(k)(x)/k! = Σ_i C(i, k)·a_i·x^(i−k), evaluated in GMP.
Gmp taylor_coefficient(const Poly& coefficients, const Gmp& x, std::size_t k) {
  // Stays 0 when k is past the last coefficient, because the loop starts at k.
  Gmp sum(0);
  for (std::size_t i = k; i < coefficients.size(); ++i) {
    Gmp term = oracle::Q(coefficients[i]);
    Gmp binomial;
    // Writing the numerator alone gives a whole number, as a fresh mpq has denominator 1.
    mpz_bin_uiui(mpq_numref(binomial.get()), i, k);
    term = term * binomial;
    for (std::size_t p = k; p < i; ++p) term = term * x;
    sum = sum + term;
  }
  return sum;
}

TEST(HermiteInterpolation, ReproducesEveryGivenValueAndDerivative) {
  std::mt19937_64 engine(0x6865726d);
  std::uniform_int_distribution<int> small(-6, 6);
  std::uniform_int_distribution<int> denominator(1, 3);
  std::uniform_int_distribution<std::uint64_t> multiplicity(1, 3);
  std::uniform_int_distribution<std::size_t> node_count(1, 4);
  int reproduced = 0;
  for (int trial = 0; trial < 300; ++trial) {
    Poly nodes;
    Counts multiplicities;
    const std::size_t count = node_count(engine);
    while (nodes.size() < count) {
      Rational128 x = q(small(engine), denominator(engine));
      // Repeated nodes are refused by the interpolator, so draw again; the multiplicity is added
      // after this test to keep the two lists parallel.
      if (std::find(nodes.begin(), nodes.end(), x) != nodes.end()) continue;
      nodes.push_back(x);
      multiplicities.push_back(multiplicity(engine));
    }
    std::size_t n = 0;
    for (std::uint64_t m : multiplicities) n += m;
    // Every other trial takes its data from a polynomial of degree below N,
    // which the interpolant must then be (the interpolant is unique).
    const bool from_polynomial = trial % 2 == 1;
    Poly source;
    Poly values;
    if (from_polynomial) {
      // N coefficients are drawn and kept, zeros at the top included, because the output is not
      // trimmed and is compared with source entry by entry.
      for (std::size_t k = 0; k < n; ++k) source.push_back(q(small(engine), denominator(engine)));
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        for (std::size_t d = 0; d < multiplicities[k]; ++d) {
          Gmp jet = taylor_coefficient(source, oracle::Q(nodes[k]), d);
          // Small nodes and coefficients keep every jet far inside 128 bits.
          std::string text = jet.text();
          std::size_t slash = text.find('/');
          // The text is either "a/b" or a plain integer. Without a slash, find returns npos,
          // substr(0, npos) is the whole text and the denominator becomes 1.
          auto numerator = int128::parse_i128(text.substr(0, slash));
          auto denominator_value = slash == std::string::npos ? int128::parse_i128("1")
                                                              : int128::parse_i128(text.substr(slash + 1));
          ASSERT_TRUE(numerator.ok() && denominator_value.ok()) << text;
          values.push_back(Rational128::create(*numerator, *denominator_value).value());
        }
      }
    } else {
      // Arbitrary data work too: distinct nodes give exactly one interpolant of degree below N for
      // any values.
      for (std::size_t k = 0; k < n; ++k) values.push_back(q(small(engine), denominator(engine)));
    }

    Poly polynomial(n);
    Poly scratch(2 * n);
    auto built = hermite::hermite_interpolate_into(nodes, multiplicities, values, polynomial, scratch);
    if (!built) {
      ASSERT_EQ(built.error(), WideError::Overflow);
      continue;
    }
    // start must advance before k does, since it adds the multiplicity of the node just finished.
    for (std::size_t k = 0, start = 0; k < nodes.size(); start += multiplicities[k], ++k) {
      for (std::size_t d = 0; d < multiplicities[k]; ++d) {
        EXPECT_EQ(taylor_coefficient(polynomial, oracle::Q(nodes[k]), d), Gmp(oracle::Q(values[start + d])))
            << "trial " << trial << ", node " << k << ", order " << d;
      }
    }
    if (from_polynomial) {
      EXPECT_EQ(polynomial, source) << "trial " << trial;
    }
    auto checked = hermite::check_hermite_interpolation(nodes, multiplicities, values, polynomial, scratch);
    // The checker works in 128 bits and may overflow on a correct polynomial, which is tolerated;
    // a false answer is not.
    if (checked) {
      EXPECT_TRUE(*checked) << "trial " << trial;
    }
    ++reproduced;
  }
  // Overflowing trials are skipped, so more than half of the 300 must have been verified.
  EXPECT_GT(reproduced, 150);
}

}  // namespace
}  // namespace quorvatrine
