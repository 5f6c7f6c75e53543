// Interval linear systems A x = b: an enclosure of all their solutions
// around a trial point, from the preconditioned contraction test.
//
// With an approximate inverse C, the weighted maximum norm
// |v|_w = max |v_i| / w_i, q an upper bound of |I - C M|_w and r one of
// |C (v - M x~)|_w over every M in A and v in b: when q < 1 every such
// system is regular and its solution lies within r / (1 - q) of x~ in that
// norm. Otherwise nothing is proved and the answer is absent.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "validated_real/interval.hpp"

namespace quorvatrine::validated_real {

// A proved enclosure; it borrows the caller's trial point and weights.
struct SystemEnclosure {
  std::span<const Rational128> trial;
  std::optional<std::span<const Rational128>> weights;
  Rational128 contraction;
  Rational128 residual;
  Rational128 radius;

  // [x~_i - radius w_i, x~_i + radius w_i]; InvalidDomain for i out of range.
  Result<RealInterval, WideError> coordinate(std::size_t index) const;
};

// A (n x n intervals, row-major), b (n), C (n x n, row-major), x~ (n, which
// fixes n), optional weights w (n, each > 0) and a scratch of at least n
// intervals. Tests in order: n n overflows (Overflow); b, A or C of the
// wrong length (DimensionMismatch); weights of the wrong length or not
// positive (InvalidDomain); scratch shorter than n (DimensionMismatch).
// The scratch receives b - A x~ in its first n entries, written only once
// the contraction test has passed.
Result<std::optional<SystemEnclosure>, WideError> enclose_linear_system(
    std::span<const RealInterval> matrix, std::span<const RealInterval> rhs,
    std::span<const Rational128> preconditioner, std::span<const Rational128> trial,
    std::optional<std::span<const Rational128>> weights, std::span<RealInterval> scratch);

}  // namespace quorvatrine::validated_real
