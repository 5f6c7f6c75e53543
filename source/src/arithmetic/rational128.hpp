// Kernels of 128-bit rational arithmetic on raw (numerator, denominator) pairs.
//
// `Fraction` is the bare pair that the `quorvatrine::Rational128`
// value type wraps. The kernels assume the wrapper's invariants: denominators
// positive, every pair in lowest terms. add_sub, mul and div answer a reduced
// pair with a positive denominator, or a KernelFailure as soon as one
// intermediate value (a product, a sum, a scaled term) leaves signed 128 bits,
// even where the exact result would fit. Nothing is ever wrapped or rounded;
// compare never fails. No kernel allocates or uses wider arithmetic.
#pragma once

#include <compare>
#include <cstdint>

#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::debug {
class Writer;
}

namespace quorvatrine::arithmetic::rational128 {

// A numerator over a denominator, as stored inside quorvatrine::Rational128.
struct Fraction {
  i128 n = 0;
  i128 d = 1;
  friend constexpr bool operator==(const Fraction&, const Fraction&) = default;
};

void debug_write(debug::Writer& out, const Fraction& value);

// Why a kernel gave no pair. The wrappers translate it to a WideError.
enum class KernelFailure : std::uint8_t { Overflow, NonPositiveDenominator, DivisionByZero, InvalidDomain };

using KernelResult = Result<Fraction, KernelFailure>;

namespace detail {

// Binary gcd of two nonzero values: shifts and subtractions only.
constexpr std::uint64_t binary_gcd(std::uint64_t x, std::uint64_t y) {
  int shift = __builtin_ctzll(x | y);
  x >>= __builtin_ctzll(x);
  do {
    y >>= __builtin_ctzll(y);
    std::uint64_t low = x < y ? x : y;
    std::uint64_t high = x < y ? y : x;
    x = low;
    y = high - low;
  } while (y != 0);
  return x << shift;
}

}  // namespace detail

// The greatest common divisor of two magnitudes; gcd(x, 0) = x. Euclid's
// remainders while a value needs more than 64 bits, then one 64-bit
// remainder and the binary algorithm, which needs no division; 0 and 1
// answer at once. All operand sizes meet here (most are small), so the
// order of these cases is chosen by what the elimination kernels pass.
constexpr u128 gcd(u128 x, u128 y) {
  if (x <= 1 || y <= 1) return x == 0 ? y : y == 0 ? x : 1;
  while ((x | y) >> 64 != 0) {
    u128 r = x % y;
    if (r == 0) return y;
    x = y;
    y = r;
  }
  auto high = static_cast<std::uint64_t>(x > y ? x : y);
  auto low = static_cast<std::uint64_t>(x > y ? y : x);
  high %= low;
  return high == 0 ? low : detail::binary_gcd(high, low);
}

// a / g for a divisor g > 0 of a: no division at all for g = 1, a 64-bit
// division when both fit.
constexpr i128 exact_quotient(i128 a, i128 g) {
  if (g == 1) return a;
  if (int128::fits_64(a) && g <= INT64_MAX) {
    return static_cast<std::int64_t>(a) / static_cast<std::int64_t>(g);
  }
  return a / g;
}
constexpr u128 exact_quotient(u128 a, u128 g) {
  if (g == 1) return a;
  if ((a | g) >> 64 == 0) return static_cast<std::uint64_t>(a) / static_cast<std::uint64_t>(g);
  return a / g;
}

// a/b + c/d, or a/b - c/d when `subtract` is set.
KernelResult add_sub(i128 a, i128 b, i128 c, i128 d, bool subtract);
// (a/b) * (c/d), reduced by cross cancellation before multiplying.
KernelResult mul(i128 a, i128 b, i128 c, i128 d);
// (a/b) / (c/d); DivisionByZero when c is 0, checked first.
KernelResult div(i128 a, i128 b, i128 c, i128 d);
// The order of a/b against c/d; exact for every pair of valid operands.
std::strong_ordering compare(i128 a, i128 b, i128 c, i128 d);

}  // namespace quorvatrine::arithmetic::rational128
