/*
 * Multiplies, raises to powers and runs extended Euclid on residues, with one product routine that
 * falls back to doubling when 128 bits overflow.
 */
#include "integer_lattice/residue_arithmetic.hpp"

namespace quorvatrine::integer_lattice::residue_arithmetic {

u128 mul_mod(u128 a, u128 b, u128 m) {
  u128 product;
  if (!__builtin_mul_overflow(a, b, &product)) return product % m;
  u128 result = 0;
  u128 doubled = a;
  while (true) {
    if (b & 1) result = add_mod(result, doubled, m);
    b >>= 1;
    if (b == 0) return result;
    doubled = add_mod(doubled, doubled, m);
  }
}

u128 pow_mod(u128 base, std::uint32_t exponent, u128 m) {
  u128 result = m == 1 ? 0 : 1;
  while (exponent != 0) {
    if (exponent & 1) result = mul_mod(result, base, m);
    // The highest bit has been used, so another squaring would be wasted work.
    if (exponent == 1) break;
    base = mul_mod(base, base, m);
    exponent >>= 1;
  }
  return result;
}

ModularBezout extended_gcd_mod(u128 a, u128 b, u128 m) {
  const u128 one = m == 1 ? 0 : 1;
  u128 x0 = one, x1 = 0, y0 = 0, y1 = one;
  // Modulo m, the current a is x0 and y0 applied to the original arguments, and b is x1 and y1
  // applied to them; at b = 0, a is the gcd.
  while (b != 0) {
    u128 q = a / b;
    u128 r = a % b;
    a = b;
    b = r;
    u128 qm = q % m;
    u128 x2 = sub_mod(x0, mul_mod(qm, x1, m), m);
    x0 = x1;
    x1 = x2;
    u128 y2 = sub_mod(y0, mul_mod(qm, y1, m), m);
    y0 = y1;
    y1 = y2;
  }
  return ModularBezout{a, x0, y0};
}

}  // namespace quorvatrine::integer_lattice::residue_arithmetic
