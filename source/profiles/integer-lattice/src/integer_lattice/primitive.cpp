/*
 * Folds the gcd of the modulus and chosen entries to test for a shared prime, and turns a Bezout
 * coefficient into the idempotent of one divisor.
 */
#include "integer_lattice/primitive.hpp"

#include <algorithm>

#include "integer_lattice/residue_arithmetic.hpp"

namespace quorvatrine::integer_lattice::primitive {

LatticeResult<bool> is_primitive(std::span<const u128> vector, std::span<const std::size_t> indices, u128 modulus) {
  if (modulus < 2) return fail(LatticeError::InvalidModulus);
  if (std::any_of(indices.begin(), indices.end(), [&](std::size_t i) { return i >= vector.size(); })) {
    return fail(LatticeError::DimensionMismatch);
  }
  u128 g = modulus;
  for (std::size_t index : indices) {
    g = gcd(g, vector[index]);
    if (g == 1) return true;
  }
  return false;
}

std::optional<u128> split_idempotent(u128 divisor, u128 modulus) {
  const u128 cofactor = modulus / divisor;
  auto bezout = residue_arithmetic::extended_gcd_mod(cofactor, divisor, modulus);
  if (bezout.gcd != 1) return std::nullopt;
  // The product is 1 modulo divisor and 0 modulo cofactor: divisor 4 of 12 has cofactor 3 and
  // gives 11 * 3 = 33, thus 9.
  return residue_arithmetic::mul_mod(bezout.first, cofactor, modulus);
}

}  // namespace quorvatrine::integer_lattice::primitive
