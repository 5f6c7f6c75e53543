// For a symmetric block matrix [[A, B], [Bᵀ, D]], checks of a supplied
// response X with A·X = B and of a supplied Schur complement S = D − Bᵀ·X.
//
// A need not be invertible: any exact solution X is accepted together with the
// S it determines. Shapes are logical. Shape errors (DimensionMismatch) and
// asymmetric A, D or S (InvalidDomain) come before any arithmetic. Every entry
// is evaluated even after a mismatch, so an Overflow at a later entry is the
// answer even when an earlier entry already disagreed.
#pragma once

#include "error.hpp"
#include "matrix.hpp"
#include "support/result.hpp"

namespace quorvatrine::schur {

// Whether A·X = B exactly.
Result<bool, Error> check_response(const RationalMatrix& a, const RationalMatrix& b, const RationalMatrix& x);

// Whether A·X = B and S = D − Bᵀ·X exactly; A is n×n, D and S are m×m, B and
// X are n×m.
Result<bool, Error> check_schur_complement(const RationalMatrix& a, const RationalMatrix& b,
                                           const RationalMatrix& d, const RationalMatrix& x,
                                           const RationalMatrix& s);

}  // namespace quorvatrine::schur
