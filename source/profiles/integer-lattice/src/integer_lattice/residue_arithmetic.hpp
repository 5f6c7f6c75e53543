// Arithmetic on residues modulo any modulus m of up to 128 bits, without a
// wider type: every intermediate stays below m or fits 128 bits.
//
// Every operation expects residues below m (m > 0) and answers one below m.
#pragma once

#include <cstdint>

#include "support/int128.hpp"

namespace quorvatrine::integer_lattice::residue_arithmetic {

// first * a + second * b = gcd (mod m); gcd is the integer gcd of a and b.
struct ModularBezout {
  u128 gcd = 0;
  u128 first = 0;
  u128 second = 0;
  friend bool operator==(const ModularBezout&, const ModularBezout&) = default;
};

constexpr u128 reduce(u128 a, u128 m) { return a % m; }

constexpr u128 add_mod(u128 a, u128 b, u128 m) { return a >= m - b ? a - (m - b) : a + b; }

constexpr u128 sub_mod(u128 a, u128 b, u128 m) { return a >= b ? a - b : m - (b - a); }

// One 128-bit division when the product fits, else double and add over the
// bits of b.
u128 mul_mod(u128 a, u128 b, u128 m);

// Right-to-left binary powering; exponent 0 gives 1 mod m.
u128 pow_mod(u128 base, std::uint32_t exponent, u128 m);

// Euclid on the integers a and b with the coefficients kept as residues.
ModularBezout extended_gcd_mod(u128 a, u128 b, u128 m);

}  // namespace quorvatrine::integer_lattice::residue_arithmetic
