// section: Linear systems and certificates
// task: Check a nonpositive witness
// guide: docs/guide/04-certificates.md
//
// A nonzero x with xᵀ·a·x <= 0 refutes positive definiteness; a positive
// value is inconclusive and the zero vector is no witness at all.
// Links with talvene_quorvatrine.
#include <cstdint>

#include "certificate.hpp"
#include "matrix.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(nonpositive_witnesses, Error) {
  const std::int64_t a_data[] = {1, 0, 0, 0};
  Matrix a = QUORVATRINE_TRY(Matrix::create(2, 2, a_data));
  const std::int64_t zero_energy[] = {0, 1};
  const std::int64_t positive_energy[] = {1, 0};
  const std::int64_t zero[] = {0, 0};
  check(QUORVATRINE_TRY(certificate::verify_nonpositive_witness(a, zero_energy)) == Verdict::Refuted,
        "a nonzero witness with energy 0 refutes");
  check(QUORVATRINE_TRY(certificate::verify_nonpositive_witness(a, positive_energy)) == Verdict::Inconclusive,
        "energy 1 is positive");
  must_fail(certificate::verify_nonpositive_witness(a, zero), Error::InvalidDomain, "the zero witness");

  const Rational b_data[] = {QUORVATRINE_TRY(Rational::create(-1, 2))};
  RationalMatrix b = QUORVATRINE_TRY(RationalMatrix::create(1, 1, b_data));
  const Rational one[] = {Rational::ONE};
  const Rational none[] = {Rational::ZERO};
  check(QUORVATRINE_TRY(certificate::verify_rational_nonpositive_witness(b, one)) == Verdict::Refuted,
        "energy -1/2 refutes");
  must_fail(certificate::verify_rational_nonpositive_witness(b, none), Error::InvalidDomain, "the zero witness");

  out.line("zero-energy nonzero witness: Refuted");
  out.line("positive-energy witness: Inconclusive");
  out.line("negative rational witness: Refuted");
  return {};
}
