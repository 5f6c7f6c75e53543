// Checked signed 128-bit integer arithmetic and exact dot products of the
// basic layer.
//
// Every function answers the exact value or an Error: Overflow when a result
// leaves the signed 128-bit range (or, for rational_dot, when a reduced
// product or partial sum leaves 64 bits), DimensionMismatch when two slices
// differ in length. Sums run from index 0 up, starting at zero.
#pragma once

#include <cstdint>
#include <span>

#include "error.hpp"
#include "rational.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::numeric {

Result<i128, Error> add(i128 a, i128 b);
Result<i128, Error> sub(i128 a, i128 b);
Result<i128, Error> mul(i128 a, i128 b);
Result<i128, Error> square(i128 a);

// Σ a_i·b_i with exact 128-bit products and checked additions.
Result<i128, Error> dot(std::span<const std::int64_t> a, std::span<const std::int64_t> b);

// Σ a_i·b_i in checked Rational arithmetic.
Result<Rational, Error> rational_dot(std::span<const Rational> a, std::span<const Rational> b);

}  // namespace quorvatrine::numeric
