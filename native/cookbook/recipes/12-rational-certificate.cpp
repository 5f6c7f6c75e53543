// section: Linear systems and certificates
// task: Check a fractional positivity certificate
// guide: docs/guide/04-certificates.md
//
// The positive-factor check over Rational entries; with a valid target and
// factor it still fails when the squared shift overflows.
// Links with talvene_quorvatrine.
#include <span>

#include "certificate.hpp"
#include "matrix.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(rational_certificate, Error) {
  Rational half = QUORVATRINE_TRY(Rational::create(1, 2));
  const Rational a_data[] = {half};
  RationalMatrix a = QUORVATRINE_TRY(RationalMatrix::create(1, 1, a_data));
  RationalMatrix r = QUORVATRINE_TRY(RationalMatrix::create(1, 0, std::span<const Rational>{}));

  check(QUORVATRINE_TRY(certificate::verify_rational_positive_factor(a, r, half)) == Verdict::Certified,
        "1/2 − 1/2 is zero, below (1/2)²");
  must_fail(certificate::verify_rational_positive_factor(a, r, Rational::ZERO), Error::InvalidDomain,
            "the shift must be positive");

  Rational small = QUORVATRINE_TRY(Rational::create(1, 10000000000));
  const Rational small_data[] = {small};
  RationalMatrix small_a = QUORVATRINE_TRY(RationalMatrix::create(1, 1, small_data));
  must_fail(small.checked_mul(small), Error::Overflow, "10^20 exceeds the i64 range");
  must_fail(certificate::verify_rational_positive_factor(small_a, r, small), Error::Overflow,
            "the squared shift does not fit");

  out.line("fractional certificate: Certified");
  return {};
}
