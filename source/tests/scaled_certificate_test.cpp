#include "scaled_certificate.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "printing.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using scaled_certificate::verify_scaled_wide_positive_factor;
using quorvatrine::testing::q;
using Wides = std::vector<Rational128>;

// The result of create is dereferenced unchecked, so data must hold rows·cols entries. A matrix
// without rows or columns takes an empty vector.
Rational128Matrix view(std::size_t rows, std::size_t cols, const Wides& data) {
  return *Rational128Matrix::create(rows, cols, data);
}

TEST(ScaledCertificate, SmallCertificates) {
  // With s = 2 the cleared values are 4·5/4 = 5, 2·1/2 = 1 and 4·1 = 4. The remainder 5 − 1² − 4
  // is 0, below the bound, so the certificate holds. half_cleared is s·A = 5/2, one factor of s
  // short.
  const Wides a{q(5, 4)}, r{q(1, 2)}, cleared_a{q(5)}, cleared_r{q(1)}, half_cleared{q(5, 2)};
  auto verify = [&](const Wides& cleared, i128 scale, i128 scaled_shift) {
    return verify_scaled_wide_positive_factor(view(1, 1, a), view(1, 1, r), q(1), scale, view(1, 1, cleared),
                                              view(1, 1, cleared_r), scaled_shift);
  };
  EXPECT_EQ(*verify(cleared_a, 2, 4), Verdict::Certified);
  EXPECT_EQ(verify(cleared_a, 2, 3).error(), WideError::InvalidScaling);
  EXPECT_EQ(verify(half_cleared, 2, 4).error(), WideError::InvalidScaling);
  EXPECT_EQ(verify(cleared_a, 0, 4).error(), WideError::InvalidDomain);
  EXPECT_EQ(verify(cleared_a, 2, 0).error(), WideError::InvalidDomain);
  // A scale of 1 is valid in itself, but s²·A is then 5/4 and not the supplied 5.
  EXPECT_EQ(verify(cleared_a, 1, 4).error(), WideError::InvalidScaling);

  // total = (2 − 1 − 0)² = 1 = shift²: the boundary is not certified.
  const Wides two{q(2)}, zero{q(0)};
  // The comparison has to be strict, because an equal remainder proves nothing: A = 0 with the
  // same R and shift also gives (0 − 0 − 1)² = 1, and 0 is not positive definite.
  EXPECT_EQ(*verify_scaled_wide_positive_factor(view(1, 1, two), view(1, 1, zero), q(1), 1, view(1, 1, two),
                                                view(1, 1, zero), 1),
            Verdict::Inconclusive);
  // A cleared factor that is not s·R.
  EXPECT_EQ(verify_scaled_wide_positive_factor(view(1, 1, two), view(1, 1, zero), q(1), 1, view(1, 1, two),
                                               view(1, 1, two), 1)
                .error(),
            WideError::InvalidScaling);
}

TEST(ScaledCertificate, ShapeAndDomainChecksInOrder) {
  const Wides none, one{q(1)}, pair{q(1), q(1)}, sym{q(2), q(1), q(1), q(2)}, asym{q(2), q(1), q(0), q(2)};
  struct Case {
    const char* name;
    Rational128Matrix a, r;
    Rational128 shift;
    i128 scale;
    Rational128Matrix cleared_a, cleared_r;
    i128 scaled_shift;
    WideError expected;
  };
  auto v1 = view(1, 1, one);
  // Some rows break two rules to show which check wins: scale 0 together with an empty cleared
  // matrix gives the domain error, so cleared shapes are compared after the scale. The transposed
  // factor has the right number of entries, but 2 x 1 does not match 1 x 2.
  const Case cases[] = {
      {"A not square", view(1, 2, pair), v1, q(1), 1, v1, v1, 1, WideError::DimensionMismatch},
      {"R with one row for order 2", view(2, 2, sym), view(1, 1, one), q(1), 1, v1, v1, 1,
       WideError::DimensionMismatch},
      {"empty A", view(0, 0, none), view(0, 1, none), q(-1), 0, v1, v1, 0, WideError::InvalidDomain},
      {"zero shift", v1, v1, Rational128::ZERO, 0, v1, v1, 0, WideError::InvalidDomain},
      {"negative shift before asymmetry", view(2, 2, asym), view(2, 0, none), q(-1), 1, v1, v1, 1,
       WideError::InvalidDomain},
      {"asymmetric A", view(2, 2, asym), view(2, 0, none), q(1), 1, v1, v1, 1, WideError::InvalidDomain},
      {"scaled shift below 1", v1, v1, q(1), 1, v1, v1, -4, WideError::InvalidDomain},
      {"domain before cleared shapes", v1, v1, q(1), 0, view(0, 0, none), v1, 1, WideError::InvalidDomain},
      {"cleared matrix shape", v1, v1, q(1), 1, view(1, 2, pair), v1, 1, WideError::DimensionMismatch},
      {"cleared factor shape", v1, v1, q(1), 1, v1, view(1, 2, pair), 1, WideError::DimensionMismatch},
      {"cleared factor transposed", v1, view(1, 2, pair), q(1), 1, v1, view(1, 2, pair).transposed(), 1,
       WideError::DimensionMismatch},
  };
  for (const Case& c : cases) {
    auto result = verify_scaled_wide_positive_factor(c.a, c.r, c.shift, c.scale, c.cleared_a, c.cleared_r,
                                                     c.scaled_shift);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
  }
}

TEST(ScaledCertificate, OverflowAtTheStepWhereItHappens) {
  // Every scaling holds; only shift·shift = 2^128 leaves 128 bits.
  const i128 big = i128{1} << 64;
  const Wides a{Rational128::from_integer(big)}, none;
  EXPECT_EQ(verify_scaled_wide_positive_factor(view(1, 1, a), view(1, 0, none), Rational128::from_integer(big), 1,
                                               view(1, 1, a), view(1, 0, none), big)
                .error(),
            WideError::Overflow);
  // shift·s·s leaves 128 bits before any entry is looked at.
  const Wides one{q(1)};
  // Already shift·s = 2^64·2^64 = 2^128 is too large.
  EXPECT_EQ(verify_scaled_wide_positive_factor(view(1, 1, one), view(1, 0, none), Rational128::from_integer(big), big,
                                               view(1, 1, one), view(1, 0, none), 1)
                .error(),
            WideError::Overflow);
  // A cleared entry that is not an integer is refused before A(i, j)·s·s
  // would overflow.
  const Wides fraction{q(1, 2)};
  // shift·s² = 2^−64·2^128 = 2^64 equals the scaled shift, so the shift passes and the entries are
  // reached.
  EXPECT_EQ(verify_scaled_wide_positive_factor(view(1, 1, a), view(1, 0, none), q(1, big), big, view(1, 1, fraction),
                                               view(1, 0, none), big)
                .error(),
            WideError::InvalidScaling);
  // An integer entry gets past that refusal, and then A·s² = 2^64·2^128 = 2^192 overflows.
  EXPECT_EQ(verify_scaled_wide_positive_factor(view(1, 1, a), view(1, 0, none), q(1, big), big, view(1, 1, one),
                                               view(1, 0, none), big)
                .error(),
            WideError::Overflow);
}

// Random rational certificates with their exact integer clearing: the verdict
// agrees with the GMP remainder test, and a cleared entry or scaled shift
// that is off by one is InvalidScaling.
TEST(ScaledCertificate, RandomCertificatesAgreeWithGmp) {
  oracle::Operands random(0x5eed011c);
  int verdicts[2] = {};
  for (int round = 0; round < 600; ++round) {
    std::size_t n = 1 + random.below(4), k = random.below(4);
    // Entries of R have denominators dividing 6 and those of A denominators dividing 36, so a
    // scale that is a multiple of 6 clears them all. Other scales can leave fractions: 1/3 with s
    // = 2 becomes 4/3.
    const i128 denominators[] = {1, 2, 3, 6};
    i128 scale = denominators[random.below(4)] * (1 + static_cast<i128>(random.below(3)));
    auto fraction = [&](int bits) {
      return q(random.integer(bits), denominators[random.below(4)]);
    };
    Wides r(n * k), a(n * n);
    for (auto& v : r) v = fraction(6);
    Rational128 shift = q(1 + static_cast<i128>(random.below(30)), denominators[random.below(4)]);
    mpq_class remainder = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i; j < n; ++j) {
        // A is built backwards: the error e is drawn first, then the shift and RRᵀ are added, so
        // the exact remainder is known from the start. Odd and even rounds draw e from different
        // ranges so that both verdicts occur.
        mpq_class e = oracle::to_mpq(round % 2 ? fraction(3) : fraction(7));
        mpq_class entry = e + (i == j ? oracle::to_mpq(shift) : mpq_class(0));
        for (std::size_t t = 0; t < k; ++t) entry += oracle::to_mpq(r[i * k + t]) * oracle::to_mpq(r[j * k + t]);
        a[i * n + j] = a[j * n + i] = *oracle::to_rational128(entry);
        // An off-diagonal e appears in two mirrored entries and counts twice.
        remainder += e * e * (i == j ? 1 : 2);
      }
    }
    mpq_class s(oracle::to_mpz(scale));
    auto clear = [&](const Wides& values, const mpq_class& factor) {
      Wides out;
      for (const Rational128& v : values) out.push_back(*oracle::to_rational128(oracle::to_mpq(v) * factor));
      return out;
    };
    Wides cleared_a = clear(a, s * s), cleared_r = clear(r, s);
    mpq_class scaled_shift_q = oracle::to_mpq(shift) * s * s;
    bool integral = scaled_shift_q.get_den() == 1;
    for (const Rational128& v : cleared_a) integral = integral && v.is_integer();
    for (const Rational128& v : cleared_r) integral = integral && v.is_integer();
    // If anything stays fractional, a scaled shift of 1 still passes the domain check, which
    // leaves InvalidScaling as the expected answer.
    i128 scaled_shift = integral ? *oracle::to_i128(scaled_shift_q.get_num()) : 1;

    auto verify = [&](const Wides& ca, const Wides& cr, i128 ss) {
      return verify_scaled_wide_positive_factor(view(n, n, a), view(n, k, r), shift, scale, view(n, n, ca),
                                                view(n, k, cr), ss);
    };
    auto verdict = verify(cleared_a, cleared_r, scaled_shift);
    if (!integral) {
      // The scale does not clear every denominator.
      EXPECT_EQ(verdict.error(), WideError::InvalidScaling) << round;
      continue;
    }
    // The test uses unscaled values. Clearing multiplies both sides by s⁴, so the verdict must be
    // the same.
    Verdict expected = remainder < oracle::to_mpq(shift) * oracle::to_mpq(shift) ? Verdict::Certified
                                                                                 : Verdict::Inconclusive;
    ASSERT_TRUE(verdict.ok()) << round;
    EXPECT_EQ(*verdict, expected) << round;
    // Index 1 counts certified rounds, index 0 inconclusive ones.
    verdicts[expected == Verdict::Certified]++;

    EXPECT_EQ(verify(cleared_a, cleared_r, scaled_shift + 1).error(), WideError::InvalidScaling);
    Wides off_a = cleared_a;
    // The position may lie in either triangle, so the verifier has to compare the whole matrix and
    // not just one half. Adding 1 keeps the entry an integer, so only the comparison with s²·A can
    // reject it.
    std::size_t at = random.below(off_a.size());
    off_a[at] = *off_a[at].checked_add(Rational128::ONE);
    EXPECT_EQ(verify(off_a, cleared_r, scaled_shift).error(), WideError::InvalidScaling);
    // With k = 0 the factor has no entry to change.
    if (k > 0) {
      Wides off_r = cleared_r;
      std::size_t entry = random.below(off_r.size());
      off_r[entry] = *off_r[entry].checked_sub(Rational128::ONE);
      EXPECT_EQ(verify(cleared_a, off_r, scaled_shift).error(), WideError::InvalidScaling);
    }
  }
  EXPECT_GT(verdicts[0], 50);
  EXPECT_GT(verdicts[1], 50);
}

}  // namespace
}  // namespace quorvatrine
