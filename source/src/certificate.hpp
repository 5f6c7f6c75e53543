// Verdict, and the checks of supplied positive-definiteness certificates of
// the basic layer.
//
// A factor R with a shift > 0 certifies a symmetric A positive definite
// once the residual E = A − R·Rᵀ − shift·I has ‖E‖²_F strictly below
// shift²: those checks answer Certified or Inconclusive, never Refuted. A
// nonzero direction x with xᵀAx <= 0 disproves it: those checks answer
// Refuted or Inconclusive.
// Malformed inputs are errors (DimensionMismatch for shapes, InvalidDomain for
// an empty or asymmetric A, a nonpositive shift or an all-zero direction), as
// is an arithmetic failure (Overflow); all shape and domain checks come before
// any arithmetic.
#pragma once

#include <cstdint>
#include <span>

#include "error.hpp"
#include "matrix.hpp"
#include "rational.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"

namespace quorvatrine {

// What a certificate check established; its debug text is the variant name.
QUORVATRINE_ENUM(Verdict, Certified, Refuted, Inconclusive);

namespace certificate {

// Integer form: visits the upper triangle and counts each off-diagonal
// square twice; the exact total is compared with shift².
Result<Verdict, Error> verify_positive_factor(const Matrix& a, const Matrix& r, std::int64_t shift);

// Rational form: visits all n² entries; shift² is formed only after the
// entries, so it may overflow after every entry was accepted.
Result<Verdict, Error> verify_rational_positive_factor(const RationalMatrix& a, const RationalMatrix& r,
                                                       Rational shift);

Result<Verdict, Error> verify_nonpositive_witness(const Matrix& a, std::span<const std::int64_t> x);
Result<Verdict, Error> verify_rational_nonpositive_witness(const RationalMatrix& a, std::span<const Rational> x);

}  // namespace certificate
}  // namespace quorvatrine
