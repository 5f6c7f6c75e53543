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

// The greatest common divisor of two magnitudes; gcd(x, 0) = x.
using int128::gcd;

// a / g for a divisor g > 0 of a.
using int128::exact_quotient;

namespace detail {

// The general kernels, for operands with a part beyond 64 bits.
KernelResult add_sub_wide(i128 a, i128 b, i128 c, i128 d, bool subtract);
KernelResult mul_wide(i128 a, i128 b, i128 c, i128 d);

// Whether all four are signed 64-bit values, with one test: the high half
// of such a value repeats the sign bit of its low half.
constexpr bool all_fit_64(i128 a, i128 b, i128 c, i128 d) {
  auto spill = [](i128 v) {
    return static_cast<std::uint64_t>(v >> 64) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(v) >> 63);
  };
  return (spill(a) | spill(b) | spill(c) | spill(d)) == 0;
}

}  // namespace detail

// The kernels for operands whose four parts are all signed 64-bit values,
// denominators positive and pairs reduced. Every value the general kernels
// form from such parts is a product of two 64-bit values or a sum of two
// such products, so it stays below 2^127: no step can fail, and these answer
// the one reduced value without a failure case. They use 64-bit gcds and
// skip every division by a gcd of 1.
constexpr Fraction add_sub_64(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, bool subtract) {
  if (b == d) {
    i128 t = subtract ? i128{a} - c : i128{a} + c;
    if (b == 1) return Fraction{t, 1};
    auto g = static_cast<std::int64_t>(gcd(int128::magnitude(t), static_cast<u128>(b)));
    return Fraction{exact_quotient(t, static_cast<u128>(g)), exact_quotient(b, g)};
  }
  auto g = static_cast<std::int64_t>(int128::gcd_64(static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(d)));
  if (g == 1) {
    // Coprime denominators: the sum over b·d is already reduced.
    i128 p = i128{a} * d;
    i128 q = i128{c} * b;
    return Fraction{subtract ? p - q : p + q, i128{b} * d};
  }
  std::int64_t b_over_g = b / g;
  i128 p = i128{a} * (d / g);
  i128 q = i128{c} * b_over_g;
  i128 t = subtract ? p - q : p + q;
  auto g2 = static_cast<std::int64_t>(gcd(int128::magnitude(t), static_cast<u128>(g)));
  return Fraction{exact_quotient(t, static_cast<u128>(g2)), i128{b_over_g} * exact_quotient(d, g2)};
}

// Both numerators must be nonzero: a zero product is 0/1 whatever the
// denominators, which the callers answer before getting here.
constexpr Fraction mul_64(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
  if (b == 1 && d == 1) return Fraction{i128{a} * c, 1};
  auto [g1, g2] = int128::gcd_64_pair(static_cast<std::uint64_t>(int128::magnitude(a)), static_cast<std::uint64_t>(d),
                                      static_cast<std::uint64_t>(int128::magnitude(c)), static_cast<std::uint64_t>(b));
  // g1 divides d and g2 divides b, so both fit.
  auto h1 = static_cast<std::int64_t>(g1);
  auto h2 = static_cast<std::int64_t>(g2);
  return Fraction{i128{exact_quotient(a, h1)} * exact_quotient(c, h2),
                  i128{exact_quotient(b, h2)} * exact_quotient(d, h1)};
}

// The sum a/b + c/d, or with `subtract` the difference a/b - c/d.
inline KernelResult add_sub(i128 a, i128 b, i128 c, i128 d, bool subtract) {
  if (detail::all_fit_64(a, b, c, d)) {
    return add_sub_64(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b), static_cast<std::int64_t>(c),
                      static_cast<std::int64_t>(d), subtract);
  }
  return detail::add_sub_wide(a, b, c, d, subtract);
}
// (a/b) * (c/d), reduced by cross cancellation before multiplying.
inline KernelResult mul(i128 a, i128 b, i128 c, i128 d) {
  if (detail::all_fit_64(a, b, c, d)) {
    return mul_64(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b), static_cast<std::int64_t>(c),
                  static_cast<std::int64_t>(d));
  }
  return detail::mul_wide(a, b, c, d);
}
// (a/b) / (c/d); DivisionByZero when c is 0, checked first.
KernelResult div(i128 a, i128 b, i128 c, i128 d);
// The order of a/b against c/d; exact for every pair of valid operands.
std::strong_ordering compare(i128 a, i128 b, i128 c, i128 d);

}  // namespace quorvatrine::arithmetic::rational128
