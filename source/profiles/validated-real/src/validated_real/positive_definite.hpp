// Proves all symmetric members of an interval matrix family positive
// definite, given a rational factor L and a shift s > 0.
//
// Write each member as A = LᵀL + sI + E. If a bound on ‖E‖_F² over the whole
// family is below s², then ‖E‖₂ < s, so sI + E = A - LᵀL is positive
// definite, and hence A is too.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "validated_real/interval.hpp"

namespace quorvatrine::validated_real::positive_definite {

// n, the lower triangle of the family packed by rows (entry (r, c), c <= r,
// at r (r + 1)/2 + c), L (n x n, row-major) and s. Some bound of the squared
// error below s² when certified; nothing at the first partial sum that
// reaches s². Tests in order: s <= 0 (InvalidDomain); n n, n + 1 or
// n (n + 1) overflowing (Overflow); the triangle or L of the wrong length
// (DimensionMismatch).
Result<std::optional<Rational128>, WideError> certify_positive_definite(std::size_t order,
                                                                        std::span<const RealInterval> lower_triangle,
                                                                        std::span<const Rational128> factor,
                                                                        const Rational128& shift);

// Whether every entry of the n x n matrix below the diagonal is zero.
bool is_upper_triangular(std::span<const Rational128> factor, std::size_t order);

}  // namespace quorvatrine::validated_real::positive_definite
