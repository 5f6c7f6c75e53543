/*
 * Reduces signed 128-bit factors to residues for an accumulate step, and runs Euclid on m and a
 * residue to invert it.
 */
#include "integer_lattice/modular.hpp"

#include "integer_lattice/residue_arithmetic.hpp"

namespace quorvatrine::integer_lattice::modular {

using residue_arithmetic::add_mod;
using residue_arithmetic::mul_mod;
using residue_arithmetic::sub_mod;

u128 signed_residue(i128 x, u128 m) {
  if (x >= 0) return static_cast<u128>(x) % m;
  u128 rest = int128::magnitude(x) % m;
  return rest == 0 ? 0 : m - rest;
}

u128 mul_add_signed(u128 acc, i128 x, i128 y, u128 m) {
  return add_mod(acc, mul_mod(signed_residue(x, m), signed_residue(y, m), m), m);
}

u128 inverse_mod(u128 a, u128 m) {
  if (a == 0) return 0;
  u128 r0 = m, r1 = a, s0 = 0, s1 = 1;
  while (true) {
    u128 q = r0 / r1;
    u128 s2 = sub_mod(s0, mul_mod(q % m, s1, m), m);
    u128 r2 = r0 - q * r1;
    // Each s satisfies s * a ≡ r mod m and r1 is now the gcd: a = 3, m = 7 returns 5.
    if (r2 == 0) return s1;
    r0 = r1;
    r1 = r2;
    s0 = s1;
    s1 = s2;
  }
}

}  // namespace quorvatrine::integer_lattice::modular
