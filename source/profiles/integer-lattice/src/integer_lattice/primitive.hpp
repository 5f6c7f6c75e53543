// Primitivity of a vector modulo m at chosen coordinates, and the
// idempotent that splits m along one of its divisors.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "integer_lattice/lattice.hpp"

namespace quorvatrine::integer_lattice::primitive {

// Whether m and the entries w[i] at the given indices share no prime (their
// gcd is 1); false when there are no indices.
// InvalidModulus when m < 2, DimensionMismatch when an index is past w.
LatticeResult<bool> is_primitive(std::span<const u128> vector, std::span<const std::size_t> indices, u128 modulus);

// c = 1 modulo d and c = 0 modulo m / d, for a divisor d of m coprime to
// m / d; nothing when they are not coprime.
std::optional<u128> split_idempotent(u128 divisor, u128 modulus);

}  // namespace quorvatrine::integer_lattice::primitive
