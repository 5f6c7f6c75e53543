// The Rational128 positive-factor certificate, bound to integer-cleared
// copies by an exact scaling relation.
//
// The certificate (R, shift) claims a symmetric A positive definite on the
// grounds that E = A − R·Rᵀ − shift·I has ‖E‖²_F < shift². The caller also
// supplies integer copies of A and R cleared by a scale s, and the scaled shift
// S; they are accepted only when they are exactly s²·A, s·R and s²·shift
// (otherwise WideError::InvalidScaling), so that the same inequality holds at
// the integer scale. The verdict still comes from the rational A, R and
// shift, and is Certified or Inconclusive, never Refuted.
//
// All shape and domain checks come before any arithmetic: DimensionMismatch
// for shapes, InvalidDomain for an empty or asymmetric A, a shift not above 0
// or s or S below 1. Any failed checked step is its WideError (Overflow).
#pragma once

#include "certificate.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::scaled_certificate {

Result<Verdict, WideError> verify_scaled_wide_positive_factor(const Rational128Matrix& a, const Rational128Matrix& r,
                                                              Rational128 shift, i128 scale,
                                                              const Rational128Matrix& cleared_matrix,
                                                              const Rational128Matrix& cleared_factor,
                                                              i128 scaled_shift);

}  // namespace quorvatrine::scaled_certificate
