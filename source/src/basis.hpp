// The squared length of a coordinate vector's image under a basis matrix.
#pragma once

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

}  // namespace quorvatrine::basis
