// Kernels of 128-bit rational arithmetic on raw (numerator, denominator) pairs.
//
// `Rational128` here is the bare pair that the `quorvatrine::Rational128`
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
struct Rational128 {
  i128 n = 0;
  i128 d = 1;
  friend constexpr bool operator==(const Rational128&, const Rational128&) = default;
};

void debug_write(debug::Writer& out, const Rational128& value);

// Why a kernel gave no pair. The wrappers translate it to a WideError.
enum class KernelFailure : std::uint8_t { Overflow, NonPositiveDenominator, DivisionByZero, InvalidDomain };

using KernelResult = Result<Rational128, KernelFailure>;

// Euclid's algorithm on magnitudes; gcd(x, 0) = x.
constexpr u128 gcd(u128 x, u128 y) {
  while (y != 0) {
    u128 r = x % y;
    x = y;
    y = r;
  }
  return x;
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
