// The squared length of a coordinate vector's image under a basis matrix, and
// the check of prescribed derivative values of a polynomial.
#pragma once

#include <cstdint>
#include <span>

#include "error.hpp"
#include "matrix.hpp"
#include "rational.hpp"
#include "support/result.hpp"

namespace quorvatrine::basis {

// |B·c|² = Σ_i (Σ_j c_j·B(i, j))² for a basis B with one vector per column,
// in checked Rational arithmetic. DimensionMismatch when c's length differs
// from B's column count; zero for empty coordinates or a basis without rows.
Result<Rational, Error> coordinate_norm_squared(const RationalMatrix& b, std::span<const Rational> c);

// True when, for each i, the derivative of order orders[i] evaluated at
// points[i] is expected[i] (vacuously true with no constraints). Every
// constraint is evaluated even after a mismatch; an evaluation failure is
// returned at once.
// DimensionMismatch unless points, orders and expected have one length.
Result<bool, Error> check_polynomial_constraints(std::span<const Rational> coefficients,
                                                 std::span<const Rational> points,
                                                 std::span<const std::uint64_t> orders,
                                                 std::span<const Rational> expected);

}  // namespace quorvatrine::basis
