/*
 * Exercises two kinds of certificate check, each in an integer and a Rational form. A positive
 * factor claims A = R·Rᵀ + shift·I + E and is Certified when ‖E‖²_F is below shift², which keeps
 * the lowest eigenvalue of A above zero; a witness x refutes that property when xᵀAx ≤ 0.
 * Hand-made cases pin the boundaries, the order of the input checks and the overflow exits. Two
 * random loops then rebuild the same quantities in GMP and compare verdicts.
 */
#include "certificate.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "rational_oracle.hpp"
#include "support/debug.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;

using Ints = std::vector<std::int64_t>;
using Rats = std::vector<Rational>;

// Entries are given row by row. The result of create is dereferenced at once, so data must hold
// exactly rows × cols values; a factor with no columns takes an empty vector.
Matrix ints(std::size_t rows, std::size_t cols, const Ints& data) { return *Matrix::create(rows, cols, data); }
RationalMatrix rats(std::size_t rows, std::size_t cols, const Rats& data) {
  return *RationalMatrix::create(rows, cols, data);
}

TEST(Verdict, DebugTexts) {
  EXPECT_EQ(debug_text(Verdict::Certified), "Certified");
  EXPECT_EQ(debug_text(Verdict::Refuted), "Refuted");
  EXPECT_EQ(debug_text(Verdict::Inconclusive), "Inconclusive");
  // Joining to a literal compiles only if debug_text returns a string object, not a char pointer.
  EXPECT_EQ("factor verdict = " + debug_text(Verdict::Certified), "factor verdict = Certified");
}

TEST(Certificate, IntegerPositiveFactor) {
  const Ints a{5, 2, 2, 5}, r{1, 1, 1, 1}, two{2}, none, asymmetric{1, 2, 3, 4};
  EXPECT_EQ(*certificate::verify_positive_factor(ints(2, 2, a), ints(2, 2, r), 3), Verdict::Certified);
  // ‖E‖² equals shift² exactly: the boundary is not certified.
  EXPECT_EQ(*certificate::verify_positive_factor(ints(1, 1, two), ints(1, 0, none), 1), Verdict::Inconclusive);
  // The shift must be strictly positive; zero and negative values are errors, not Inconclusive.
  EXPECT_EQ(certificate::verify_positive_factor(ints(1, 1, two), ints(1, 0, none), 0).error(), Error::InvalidDomain);
  EXPECT_EQ(certificate::verify_positive_factor(ints(1, 1, two), ints(1, 0, none), -1).error(), Error::InvalidDomain);
  // Off-diagonal remainders count twice: 2·6² = 72 is not below 8², 2·5² is.
  const Ints six_off{8, 6, 6, 8}, five_off{8, 5, 5, 8}, zero_r{0, 0};
  EXPECT_EQ(*certificate::verify_positive_factor(ints(2, 2, six_off), ints(2, 1, zero_r), 8), Verdict::Inconclusive);
  EXPECT_EQ(*certificate::verify_positive_factor(ints(2, 2, five_off), ints(2, 1, zero_r), 8), Verdict::Certified);

  // Shape and domain checks in order.
  const Ints six{1, 2, 3, 4, 5, 6};
  // Each call breaks several rules at once, so the error shows which check comes first: A square,
  // A nonempty, A symmetric, R with as many rows as A, and last the shift, which is 0 in all four
  // calls.
  EXPECT_EQ(certificate::verify_positive_factor(ints(2, 3, six), ints(2, 0, none), 0).error(),
            Error::DimensionMismatch);
  EXPECT_EQ(certificate::verify_positive_factor(ints(0, 0, none), ints(1, 0, none), 0).error(), Error::InvalidDomain);
  EXPECT_EQ(certificate::verify_positive_factor(ints(2, 2, asymmetric), ints(1, 0, none), 0).error(),
            Error::InvalidDomain);
  EXPECT_EQ(certificate::verify_positive_factor(ints(2, 2, a), ints(1, 0, none), 0).error(), Error::DimensionMismatch);

  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const Ints huge{big}, minus{-big};
  // Here E = big − 0 − big = 0, and shift² is just under 2^126, so the largest 64-bit shift still
  // gets a verdict.
  EXPECT_EQ(*certificate::verify_positive_factor(ints(1, 1, huge), ints(1, 0, none), big), Verdict::Certified);
  // The remainder −2·big is exact, its square leaves 128 bits.
  EXPECT_EQ(certificate::verify_positive_factor(ints(1, 1, minus), ints(1, 0, none), big).error(), Error::Overflow);
}

TEST(Certificate, RationalPositiveFactor) {
  // The square of 1/10^10 has denominator 10^20, above the 64-bit range of about 1.8·10^19; the
  // overflow cases here and in NonpositiveWitnesses rest on this.
  const Rats half{q64(1, 2)}, none, tiny{q64(1, 10000000000)};
  EXPECT_EQ(*certificate::verify_rational_positive_factor(rats(1, 1, half), rats(1, 0, none), q64(1, 2)),
            Verdict::Certified);
  EXPECT_EQ(certificate::verify_rational_positive_factor(rats(1, 1, half), rats(1, 0, none), Rational::ZERO).error(),
            Error::InvalidDomain);
  // Every entry passes; only the square of the shift does not fit.
  EXPECT_EQ(
      certificate::verify_rational_positive_factor(rats(1, 1, tiny), rats(1, 0, none), q64(1, 10000000000)).error(),
      Error::Overflow);
  // Logical shapes: R stored 2×1 and transposed has one row, not two.
  const Rats a{q64(2), q64(0), q64(0), q64(2)}, column{q64(1), q64(1)};
  EXPECT_EQ(certificate::verify_rational_positive_factor(rats(2, 2, a), rats(2, 1, column).transpose(), q64(1)).error(),
            Error::DimensionMismatch);
  EXPECT_EQ(*certificate::verify_rational_positive_factor(rats(2, 2, a), rats(1, 2, column).transpose(), q64(1)),
            Verdict::Inconclusive);
  const Rats asymmetric{q64(1), q64(2), q64(3), q64(4)};
  EXPECT_EQ(certificate::verify_rational_positive_factor(rats(2, 2, asymmetric), rats(2, 0, none), q64(1)).error(),
            Error::InvalidDomain);
  EXPECT_EQ(certificate::verify_rational_positive_factor(rats(0, 0, none), rats(0, 0, none), q64(1)).error(),
            Error::InvalidDomain);
}

TEST(Certificate, NonpositiveWitnesses) {
  const Ints a{1, 0, 0, 0};
  const Ints along{0, 1}, across{1, 0}, zero{0, 0}, short_x{1};
  // With A = diag(1, 0), x = (0, 1) has energy 0, which is enough to refute. x = (1, 0) has energy
  // 1, which says nothing about other vectors, hence Inconclusive.
  EXPECT_EQ(*certificate::verify_nonpositive_witness(ints(2, 2, a), along), Verdict::Refuted);
  EXPECT_EQ(*certificate::verify_nonpositive_witness(ints(2, 2, a), across), Verdict::Inconclusive);
  // The zero vector gives energy 0 for every A, so it must be rejected or it would refute
  // everything.
  EXPECT_EQ(certificate::verify_nonpositive_witness(ints(2, 2, a), zero).error(), Error::InvalidDomain);
  EXPECT_EQ(certificate::verify_nonpositive_witness(ints(2, 2, a), short_x).error(), Error::DimensionMismatch);
  const Ints none;
  EXPECT_EQ(certificate::verify_nonpositive_witness(ints(0, 0, none), none).error(), Error::InvalidDomain);

  const Rats negative{q64(-1, 2)}, one{q64(1)}, zero_r{Rational::ZERO};
  EXPECT_EQ(*certificate::verify_rational_nonpositive_witness(rats(1, 1, negative), one), Verdict::Refuted);
  EXPECT_EQ(certificate::verify_rational_nonpositive_witness(rats(1, 1, negative), zero_r).error(),
            Error::InvalidDomain);
  const Rats tiny{q64(1, 10000000000)};
  EXPECT_EQ(certificate::verify_rational_nonpositive_witness(rats(1, 1, one), tiny).error(), Error::Overflow);
}

// A = R·Rᵀ + shift·I + E for random R, shift and symmetric E: the verdict is
// Certified exactly when the GMP value of ‖E‖²_F is below shift², whether E
// is small (a valid certificate) or large (a tampered one). The Rational form
// gets R/3, shift/5 and E/7.
TEST(Certificate, PositiveFactorsAgreeWithGmp) {
  oracle::Operands random(0x5eed0118);
  // First index: 0 for the integer form, 1 for the Rational one. Second index: 1 when the expected
  // verdict is Certified.
  int counts[2][2] = {};
  for (int round = 0; round < 600; ++round) {
    std::size_t n = 1 + random.below(5), k = random.below(4);
    bool tampered = round % 3 == 0;
    Ints r = random.integers(n * k, 10);
    std::int64_t shift = 1 + static_cast<std::int64_t>(random.below(40));
    Ints e(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      // Writing both mirror entries keeps E, and so A, symmetric; otherwise the verifier would
      // answer InvalidDomain instead of a verdict.
      for (std::size_t j = i; j < n; ++j) e[i * n + j] = e[j * n + i] = random.integer(tampered ? 8 : 3);
    }

    Ints a(n * n);
    Rats ra(n * n), rr;
    for (std::int64_t v : r) rr.push_back(q64(v, 3));
    Rational rational_shift = q64(shift, 5);
    mpz_class remainder = 0;
    mpq_class rational_remainder = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        std::int64_t product = 0;
        mpq_class rational_product = 0;
        for (std::size_t t = 0; t < k; ++t) {
          product += r[i * k + t] * r[j * k + t];
          rational_product += oracle::to_mpq(rr[i * k + t]) * oracle::to_mpq(rr[j * k + t]);
        }
        std::int64_t diagonal = i == j ? shift : 0;
        a[i * n + j] = product + diagonal + e[i * n + j];
        mpq_class rational_e(static_cast<long>(e[i * n + j]), 7);
        rational_e.canonicalize();
        ra[i * n + j] = *oracle::to_rational(rational_product + mpq_class(diagonal, 5) + rational_e);
        // Both (i, j) and (j, i) are visited, so off-diagonal entries count twice, as the
        // Frobenius norm requires.
        remainder += e[i * n + j] * e[i * n + j];
        rational_remainder += rational_e * rational_e;
      }
    }
    Verdict expected = remainder < shift * shift ? Verdict::Certified : Verdict::Inconclusive;
    EXPECT_EQ(*certificate::verify_positive_factor(ints(n, n, a), ints(n, k, r), shift), expected);
    mpq_class bound(shift * shift, 25);
    // The scaling moves the threshold, so the two forms can disagree and need their own
    // expectation. For ‖E‖² = 100 and shift = 8, 100 is not below 64, yet 100/49 is below 64/25.
    Verdict rational_expected = rational_remainder < bound ? Verdict::Certified : Verdict::Inconclusive;
    EXPECT_EQ(*certificate::verify_rational_positive_factor(rats(n, n, ra), rats(n, k, rr), rational_shift),
              rational_expected);
    counts[0][expected == Verdict::Certified]++;
    counts[1][rational_expected == Verdict::Certified]++;
  }
  // Both verdicts must turn up often in both forms; otherwise a verifier with one constant answer
  // could pass the loop.
  for (auto& form : counts) {
    EXPECT_GT(form[0], 50);
    EXPECT_GT(form[1], 50);
  }
}

// Random symmetric A and nonzero x: Refuted exactly when the GMP energy
// xᵀAx is at most zero.
TEST(Certificate, NonpositiveWitnessesAgreeWithGmp) {
  oracle::Operands random(0x5eed0119);
  int refuted = 0;
  for (int round = 0; round < 600; ++round) {
    std::size_t n = 1 + random.below(4);
    Rats a(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i; j < n; ++j) a[i * n + j] = a[j * n + i] = random.rational(6);
    }
    Rats x = random.rationals(n, 6);
    // A zero x would be answered with InvalidDomain, so one entry is set to 1.
    if (std::all_of(x.begin(), x.end(), [](Rational v) { return v == Rational::ZERO; })) x[0] = Rational::ONE;
    mpq_class energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        energy += oracle::to_mpq(x[i]) * oracle::to_mpq(a[i * n + j]) * oracle::to_mpq(x[j]);
      }
    }
    auto verdict = certificate::verify_rational_nonpositive_witness(rats(n, n, a), x);
    if (!verdict) continue;  // an intermediate left 64 bits
    Verdict expected = energy <= 0 ? Verdict::Refuted : Verdict::Inconclusive;
    EXPECT_EQ(*verdict, expected);
    refuted += expected == Verdict::Refuted;
  }
  // Counted after the overflow skip, so this also shows that enough rounds reached the comparison.
  EXPECT_GT(refuted, 100);
}

}  // namespace
}  // namespace quorvatrine
