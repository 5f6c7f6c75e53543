/*
 * Checks unsigned residue arithmetic up to the modulus 2^128 - 1, where plain sums and products
 * would wrap, then the signed and coprimality helpers built for i128 inputs. Expected values come
 * from short congruences.
 */
#include <gtest/gtest.h>

#include "integer_lattice/lattice.hpp"
#include "integer_lattice/modular.hpp"
#include "integer_lattice/residue_arithmetic.hpp"
#include "printing.hpp"

namespace quorvatrine::integer_lattice {
namespace {

using namespace residue_arithmetic;

constexpr u128 pow2(int k) { return static_cast<u128>(1) << k; }

TEST(ResidueArithmetic, WideModuli) {
  // 2^252 = 2^125 * 2^127, and 2^127 is 1 for this modulus.
  EXPECT_TRUE(mul_mod(pow2(126), pow2(126), pow2(127) - 1) == pow2(125));  // slow path
  const u128 top = U128_MAX;
  // top - 1 stands for -1, so the sum is -2 although the plain sum exceeds 128 bits.
  EXPECT_TRUE(add_mod(top - 1, top - 1, top) == top - 2);
  EXPECT_TRUE(sub_mod(1, top - 1, top) == 2);
  EXPECT_TRUE(mul_mod(top - 1, top - 1, top) == 1);  // (-1)^2
  EXPECT_TRUE(mul_mod(top - 1, 2, top) == top - 2);
  EXPECT_TRUE(reduce(top, 10) == 5);
}

TEST(ResidueArithmetic, PowersAndBezout) {
  EXPECT_TRUE(pow_mod(7, 0, 5) == 1);
  // Modulo 1 even the empty product must reduce to 0.
  EXPECT_TRUE(pow_mod(7, 0, 1) == 0);
  EXPECT_TRUE(pow_mod(3, 5, 1000) == 243);
  EXPECT_TRUE(pow_mod(2, 127, U128_MAX) == pow2(127));
  EXPECT_TRUE(pow_mod(2, 128, U128_MAX) == 1);  // 2^128 = 1 modulo 2^128 - 1
  // 240 * (-9) + 46 * 47 = 2, with -9 stored as 991.
  EXPECT_EQ(extended_gcd_mod(240, 46, 1000), (ModularBezout{2, 991, 47}));
  EXPECT_EQ(extended_gcd_mod(5, 0, 7), (ModularBezout{5, 1, 0}));
}

TEST(Modular, InverseAndSignedMultiplyAdd) {
  EXPECT_TRUE(modular::inverse_mod(3, 7) == 5);
  // A non-unit is not rejected: 6 * 8 = 48 = 3 modulo 9, the gcd, so the result is an inverse only
  // where the gcd is 1.
  EXPECT_TRUE(modular::inverse_mod(6, 9) == 8);
  EXPECT_TRUE(modular::inverse_mod(0, 7) == 0);
  EXPECT_TRUE(modular::mul_add_signed(0, -1, -1, 5) == 1);
  // -2^127 is 1 modulo 3, giving 1 + 1 = 2; its magnitude does not fit i128.
  EXPECT_TRUE(modular::mul_add_signed(1, I128_MIN, 1, 3) == 2);
  EXPECT_TRUE(modular::mul_add_signed(0, -6, 1, 3) == 0);
  EXPECT_TRUE(modular::mul_add_signed(0, I128_MIN, I128_MIN, U128_MAX) == mul_mod(pow2(127), pow2(127), U128_MAX));
}

TEST(Coprime, Examples) {
  EXPECT_TRUE(*is_coprime(-4, 9));
  EXPECT_FALSE(*is_coprime(0, 7));
  EXPECT_TRUE(*is_coprime(1, 2));
  EXPECT_FALSE(*is_coprime(I128_MIN, 2));
  EXPECT_TRUE(*is_coprime(I128_MIN, 3));
  EXPECT_EQ(is_coprime(5, 1).error(), LatticeError::InvalidModulus);
  EXPECT_EQ(is_coprime(5, 0).error(), LatticeError::InvalidModulus);
}

}  // namespace
}  // namespace quorvatrine::integer_lattice
