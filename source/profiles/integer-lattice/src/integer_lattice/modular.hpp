// Modular helpers of the Smith solve and the module eliminator, built on the
// overflow-free residue arithmetic: acc + x * y for signed 128-bit factors,
// and the inverse of a residue.
#pragma once

#include "support/int128.hpp"

namespace quorvatrine::integer_lattice::modular {

// x brought into 0 .. m-1 (m > 0); -2^127 included.
u128 signed_residue(i128 x, u128 m);

// (acc + (x mod m) * (y mod m)) mod m for a residue acc.
u128 mul_add_signed(u128 acc, i128 x, i128 y, u128 m);

// For a residue a (a < m): the s with s * a ≡ gcd(a, m) modulo m, which is
// a's inverse when a is a unit; 0 for a = 0.
u128 inverse_mod(u128 a, u128 m);

}  // namespace quorvatrine::integer_lattice::modular
