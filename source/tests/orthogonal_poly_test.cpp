/*
 * Tests exact monic Laguerre polynomials, their coefficient check, the factorial inner product and
 * the scaled norm, on small worked cases and against independent GMP arithmetic. A polynomial is a
 * coefficient vector with the constant term first, so its length fixes its degree. factorials
 * supplies the moments for the GMP sums, fits predicts whether a GMP value has a 128-bit form, and
 * narrow brings such a value back for the library. Overflow is an expected result here: the tests
 * pin where it must be reported in place of a number.
 */
#include <gtest/gtest.h>

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "orthogonal_poly.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Poly = std::vector<Rational128>;
using Gmp = quorvatrine::testing::GmpRational;
using oracle::Q;

constexpr std::size_t MAX_DEGREE = 24;

// EXPECT is used because a fatal gtest assertion needs a function returning void; after a failure
// the caller still receives degree + 1 entries.
Poly laguerre(std::size_t degree) {
  Poly polynomial(degree + 1), scratch(degree + 1);
  EXPECT_TRUE(orthogonal_poly::monic_laguerre_into(polynomial, scratch).ok()) << degree;
  return polynomial;
}

// 0!, 1!, ..., count−1! in GMP: the moments ∫ x^k e^(−x) dx of the weight.
std::vector<Gmp> factorials(std::size_t count) {
  // The fill with 1 already settles 0!, so the loop starts at 1; a count of 0 gives an empty
  // vector.
  std::vector<Gmp> values(count, Gmp(1));
  for (std::size_t k = 1; k < count; ++k) values[k] = values[k - 1] * Gmp(static_cast<long>(k));
  return values;
}

// Numerator and denominator are tested separately, so a value of modest size still fails when its
// denominator is too long.
bool fits(const Gmp& value) {
  return oracle::fits_i128(mpq_numref(value.get())) && oracle::fits_i128(mpq_denref(value.get()));
}

std::string decimal(mpz_srcptr value) {
  // mpz_sizeinbase counts digits only; the two extra bytes hold a minus sign and the terminating
  // zero.
  std::vector<char> buffer(mpz_sizeinbase(value, 10) + 2);
  return mpz_get_str(buffer.data(), 10, value);
}

// A GMP value known to fit, as a Rational128.
Rational128 narrow(const Gmp& value) {
  // The value travels as decimal text, and value() relies on the parse succeeding, so callers must
  // know that both parts fit.
  return q(int128::parse_i128(decimal(mpq_numref(value.get()))).value(),
           int128::parse_i128(decimal(mpq_denref(value.get()))).value());
}

TEST(MonicLaguerre, BuildsTheWorkedCasesAndKeepsThePreviousInTheScratch) {
  struct Case {
    Poly expected;
    Poly previous;  // the first length scratch entries afterwards
  };
  // Degree 3 follows from the two before it: (x − 5)(x² − 4x + 2) − 4(x − 1) = x³ − 9x² + 18x − 6.
  // The scratch then holds degree 2 padded with one zero; for degree 0 there is no previous
  // polynomial and it holds 0.
  const Case cases[] = {
      {{q(1)}, {q(0)}},
      {{q(-1), q(1)}, {q(1), q(0)}},
      {{q(2), q(-4), q(1)}, {q(-1), q(1), q(0)}},
      {{q(-6), q(18), q(-9), q(1)}, {q(2), q(-4), q(1), q(0)}},
  };
  for (const Case& c : cases) {
    const std::size_t length = c.expected.size();
    // No expected coefficient is 7, so an entry left unwritten shows up in the comparison.
    Poly polynomial(length, q(7));
    Poly scratch(length + 2, q(7));  // the two extra entries stay untouched
    ASSERT_TRUE(orthogonal_poly::monic_laguerre_into(polynomial, scratch).ok());
    EXPECT_EQ(polynomial, c.expected);
    Poly previous = c.previous;
    previous.insert(previous.end(), {q(7), q(7)});
    EXPECT_EQ(scratch, previous);
    EXPECT_TRUE(*orthogonal_poly::check_monic_laguerre(polynomial));
  }
}

TEST(MonicLaguerre, RefusesAnEmptyPolynomialOrAShortScratchBeforeWriting) {
  Poly none, scratch(3, q(7));
  // Length n + 1 stands for degree n, so an empty vector has no degree, however long the scratch
  // is.
  EXPECT_EQ(orthogonal_poly::monic_laguerre_into(none, scratch).error(), WideError::DimensionMismatch);
  Poly polynomial(3, q(7)), short_scratch(2, q(7));
  EXPECT_EQ(orthogonal_poly::monic_laguerre_into(polynomial, short_scratch).error(), WideError::DimensionMismatch);
  EXPECT_EQ(polynomial, Poly(3, q(7)));
  EXPECT_EQ(short_scratch, Poly(2, q(7)));
  EXPECT_EQ(scratch, Poly(3, q(7)));

  // Beyond the degrees that fit, the constant coefficient ±n! overflows.
  Poly large(41), large_scratch(41);
  // Length 41 means degree 40, and 40! is about 8·10^47 while the 128-bit limit is about
  // 1.7·10^38.
  EXPECT_EQ(orthogonal_poly::monic_laguerre_into(large, large_scratch).error(), WideError::Overflow);
}

// Orthogonality against the moments k! of e^(−x), summed exactly in GMP:
// Σ_a Σ_b P_i[a]·P_j[b]·(a + b)! is 0 for i ≠ j and (i!)² for i = j. The
// library's own inner product and its norm for δ = 1/2 agree where they fit.
TEST(MonicLaguerre, AreOrthogonalUpToDegree24UnderTheMomentsOfTheWeight) {
  // The index a + b reaches 48, which takes the 49 moments 0! to 48!.
  const std::vector<Gmp> moments = factorials(2 * MAX_DEGREE + 1);
  std::vector<Poly> polynomials;
  for (std::size_t n = 0; n <= MAX_DEGREE; ++n) {
    polynomials.push_back(laguerre(n));
    ASSERT_EQ(polynomials.back().size(), n + 1);
    EXPECT_EQ(polynomials.back().back(), q(1));
  }
  for (std::size_t i = 0; i <= MAX_DEGREE; ++i) {
    for (std::size_t j = 0; j <= MAX_DEGREE; ++j) {
      Gmp product(0);
      for (std::size_t a = 0; a <= i; ++a) {
        for (std::size_t b = 0; b <= j; ++b) {
          product = product + Q(polynomials[i][a]) * Q(polynomials[j][b]) * moments[a + b];
        }
      }
      // For i = j = 2 the square is x⁴ − 8x³ + 20x² − 16x + 4, and the moments give 24 − 48 + 40 −
      // 16 + 4 = 4 = (2!)².
      const Gmp expected = i == j ? moments[i] * moments[i] : Gmp(0);
      EXPECT_EQ(product, expected) << i << ", " << j;

      auto library = orthogonal_poly::factorial_inner_product(polynomials[i], polynomials[j]);
      // Every term and partial sum fits while i + j ≤ 30; beyond, some pairs overflow.
      if (i + j <= 30) {
        EXPECT_TRUE(library.ok()) << i << ", " << j;
      }
      // Past i + j = 30 an error is accepted, but an answer that does come back must still be
      // exact.
      if (library.ok()) {
        EXPECT_EQ(Q(*library), expected) << i << ", " << j;
      }
    }
    // With δ = 1/2 the scale 2δ is 1, leaving (i!)². That fits up to i = 20 and overflows from 21,
    // where the square is about 2.6·10^39.
    auto norm = orthogonal_poly::scaled_monic_norm_squared(i, q(1, 2));
    if (fits(moments[i] * moments[i])) {
      ASSERT_TRUE(norm.ok()) << i;
      EXPECT_EQ(Q(*norm), moments[i] * moments[i]) << i;
    } else {
      EXPECT_EQ(norm.error(), WideError::Overflow) << i;
    }
  }
}

TEST(MonicLaguerreCheck, AnswersFalseForAnyWrongCoefficient) {
  const Poly wrong[] = {
      {q(2)},
      {q(0), q(1)},
      {q(2), q(-4), q(2)},  // top coefficient not 1
      {q(2), q(-3), q(1)},
      {q(2), q(-4), q(1), q(0)},  // degree 3 read from the length
  };
  // A mismatch is an ordinary false answer and not an error, which is why the result is
  // dereferenced directly.
  for (const Poly& polynomial : wrong) EXPECT_FALSE(*orthogonal_poly::check_monic_laguerre(polynomial));
  EXPECT_TRUE(*orthogonal_poly::check_monic_laguerre(Poly{q(1)}));
  EXPECT_EQ(orthogonal_poly::check_monic_laguerre(Poly{}).error(), WideError::DimensionMismatch);

  const Poly top = laguerre(MAX_DEGREE);
  EXPECT_TRUE(*orthogonal_poly::check_monic_laguerre(top));
  // Shifting one coefficient at a time shows that the check reads each position, the constant and
  // the leading one included.
  for (std::size_t k = 0; k < top.size(); ++k) {
    Poly changed = top;
    changed[k] = *changed[k].checked_add(q(1, 3));
    EXPECT_FALSE(*orthogonal_poly::check_monic_laguerre(changed)) << k;
  }
}

// P_34 from c_k = (−1)^(34−k)·34!²/(k!²·(34−k)!): its coefficients that fit
// match until the walk derives one that does not, which is an Overflow, not
// an answer.
TEST(MonicLaguerreCheck, OverflowsWhereTheDerivedCoefficientLeaves128Bits) {
  constexpr std::size_t degree = 34;
  const std::vector<Gmp> f = factorials(degree + 1);
  Poly polynomial(degree + 1);
  std::size_t fitting = 0;
  // The decrement inside the condition lets the unsigned index reach 0 and then stop without a
  // further pass.
  for (std::size_t k = degree + 1; k-- > 0;) {
    // For k = 33 this is 34!²/(33!²·1!) = 34² = 1156, and the odd distance from the top makes it
    // −1156.
    Gmp coefficient = f[degree] * f[degree] / (f[k] * f[k] * f[degree - k]);
    if ((degree - k) % 2 == 1) coefficient = Gmp(0) - coefficient;
    if (!fits(coefficient)) break;
    polynomial[k] = narrow(coefficient);
    ++fitting;
  }
  // These bounds keep the case meaningful: a coefficient below the leading 1 has matched, and at
  // least one remains that does not fit.
  ASSERT_GT(fitting, 1u);
  ASSERT_LT(fitting, degree + 1);
  EXPECT_EQ(orthogonal_poly::check_monic_laguerre(polynomial).error(), WideError::Overflow);
}

TEST(FactorialInnerProduct, SumsAgainstTheFactorialMoments) {
  struct Case {
    Poly p;
    Poly q;
    Rational128 expected;
  };
  const Poly zeros_to_40(40);
  Poly unit_at_33(34), unit_at_34(35);
  unit_at_33.back() = q(1);
  unit_at_34.back() = q(1);
  // The entry for (1 + x)² gives 0! + 2·1! + 2! = 5, and the fractional one gives 1/3 − 2·2! =
  // −11/3. In the last entry the zero at x would pair with x^33 to need 34!, yet the answer must
  // still be 33!.
  const Case cases[] = {
      {{q(2), q(-4), q(1)}, {q(1)}, q(0)},
      {{q(2), q(-4), q(1)}, {q(2), q(-4), q(1)}, q(4)},
      {{q(-6), q(18), q(-9), q(1)}, {q(-6), q(18), q(-9), q(1)}, q(36)},
      {{q(-6), q(18), q(-9), q(1)}, {q(0), q(0), q(1)}, q(0)},
      {{q(1), q(1)}, {q(1), q(1)}, q(5)},
      {{q(0), q(1)}, {q(0), q(1)}, q(2)},
      {{q(1)}, {q(0), q(0), q(1)}, q(2)},  // the factorial advances past zero q entries
      {{q(1, 2), q(0), q(-3)}, {q(2, 3)}, q(-11, 3)},
      {{q(5)}, {}, q(0)},
      {{q(5)}, {q(0), q(0)}, q(0)},
      {zeros_to_40, {q(1)}, q(0)},      // zero p entries never form their factorial
      {unit_at_33, {q(1), q(0)}, *Rational128::create(*int128::parse_i128("8683317618811886495518194401280000000"), 1)},
  };
  for (const Case& c : cases) {
    auto product = orthogonal_poly::factorial_inner_product(c.p, c.q);
    ASSERT_TRUE(product.ok());
    EXPECT_EQ(*product, c.expected);
  }
  // 34! does not fit.
  EXPECT_EQ(orthogonal_poly::factorial_inner_product(unit_at_34, Poly{q(1)}).error(), WideError::Overflow);
  // Here the nonzero x term does pair with x^33, so 34! is really needed.
  EXPECT_EQ(orthogonal_poly::factorial_inner_product(unit_at_33, Poly{q(0), q(1)}).error(), WideError::Overflow);
}

TEST(ScaledMonicNorm, IsTheSquaredNormForTheScaledWeight) {
  struct Case {
    std::uint64_t degree;
    Rational128 delta;
    Rational128 expected;
  };
  // The expected values are (n!)²/(2δ)^(2n+1): degree 3 with δ = 1 gives 36/128 = 9/32. At degree
  // 24, (24!)² contains 2^44, which cuts the denominator 2^49 to 32.
  const Case cases[] = {
      {2, q(1), q(1, 8)}, {0, q(1), q(1, 2)}, {1, q(1, 2), q(1)}, {3, q(1), q(9, 32)}, {2, q(1, 2), q(4)},
      {24, q(1), *Rational128::create(*int128::parse_i128("21882227611816419820328121781640625"), 32)},
  };
  for (const Case& c : cases) EXPECT_EQ(*orthogonal_poly::scaled_monic_norm_squared(c.degree, c.delta), c.expected);
  EXPECT_EQ(orthogonal_poly::scaled_monic_norm_squared(2, q(0)).error(), WideError::InvalidDomain);
  EXPECT_EQ(orthogonal_poly::scaled_monic_norm_squared(0, q(-1, 3)).error(), WideError::InvalidDomain);
  EXPECT_EQ(orthogonal_poly::scaled_monic_norm_squared(24, q(1, 2)).error(), WideError::Overflow);
  // 2δ itself leaves the range.
  EXPECT_EQ(orthogonal_poly::scaled_monic_norm_squared(0, q(I128_MAX)).error(), WideError::Overflow);
}

// Against (n!)²/(2δ)^(2n+1) in GMP on random δ. Each step is an exact reduced
// value (i/s, i!/s^i, n!/s^(n+1), the answer), so the norm overflows exactly
// when one of them does not fit.
TEST(ScaledMonicNorm, MatchesGmpAndOverflowsExactlyWhenAStepDoesNotFit) {
  std::mt19937_64 random(0x1a6e44e);
  const std::vector<Gmp> f = factorials(MAX_DEGREE + 1);
  std::size_t answered = 0, overflowed = 0;
  for (int round = 0; round < 400; ++round) {
    const std::uint64_t degree = random() % (MAX_DEGREE + 1);
    // Drawing the bit length before the value mixes short and long fractions; the added 1 below
    // keeps δ positive and its denominator nonzero.
    const unsigned bits = 1 + random() % 40;
    const long numerator = static_cast<long>(1 + random() % (std::uint64_t{1} << bits));
    const long denominator = static_cast<long>(1 + random() % (std::uint64_t{1} << (1 + random() % 40)));
    const Gmp delta(numerator, static_cast<unsigned long>(denominator));
    const Gmp s = delta + delta;

    bool every_step_fits = fits(s);
    Gmp power(1);
    for (std::uint64_t i = 1; i <= degree; ++i) {
      power = power * s;
      // Each i is tested, since an intermediate fraction may be too long even where the final one
      // reduces enough to fit.
      every_step_fits = every_step_fits && fits(Gmp(static_cast<long>(i)) / s) && fits(f[i] / power);
    }
    const Gmp expected = f[degree] * f[degree] / (power * power * s);
    every_step_fits = every_step_fits && fits(f[degree] / (power * s)) && fits(expected);

    auto norm = orthogonal_poly::scaled_monic_norm_squared(degree, narrow(delta));
    if (every_step_fits) {
      ASSERT_TRUE(norm.ok()) << degree << " " << delta;
      EXPECT_EQ(Q(*norm), expected) << degree << " " << delta;
      ++answered;
    } else {
      EXPECT_EQ(norm.error(), WideError::Overflow) << degree << " " << delta;
      ++overflowed;
    }
  }
  // Without these counts the test could pass while exercising just one of the two branches.
  EXPECT_GT(answered, 50u);
  EXPECT_GT(overflowed, 50u);
}

}  // namespace
}  // namespace quorvatrine
