// section: Linear systems and certificates
// task: Check an integer positivity certificate
// guide: docs/guide/04-certificates.md
//
// a − r·rᵀ − shift·I with a squared norm strictly below shift² certifies
// that a is positive definite; the boundary case stays inconclusive.
// Links with talvene_quorvatrine.
#include <cstdint>
#include <span>

#include "certificate.hpp"
#include "matrix.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(integer_certificate, Error) {
  const std::int64_t a_data[] = {5, 2, 2, 5};
  const std::int64_t r_data[] = {1, 1, 1, 1};
  Matrix a = QUORVATRINE_TRY(Matrix::create(2, 2, a_data));
  Matrix r = QUORVATRINE_TRY(Matrix::create(2, 2, r_data));
  Verdict result = QUORVATRINE_TRY(certificate::verify_positive_factor(a, r, 3));
  check(result == Verdict::Certified, "a − r·rᵀ − 3·I is zero, below 3²");

  const std::int64_t boundary_data[] = {2};
  Matrix boundary = QUORVATRINE_TRY(Matrix::create(1, 1, boundary_data));
  Matrix empty_factor = QUORVATRINE_TRY(Matrix::create(1, 0, std::span<const std::int64_t>{}));
  check(QUORVATRINE_TRY(certificate::verify_positive_factor(boundary, empty_factor, 1)) == Verdict::Inconclusive,
        "a residual norm equal to the squared shift is not strictly below it");
  must_fail(certificate::verify_positive_factor(a, r, 0), Error::InvalidDomain, "the shift must be positive");

  out.line("positive factor: Certified");
  out.line("equality boundary: Inconclusive");
  return {};
}
