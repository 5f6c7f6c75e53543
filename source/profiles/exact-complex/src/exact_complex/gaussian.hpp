// Gaussian rationals: complex numbers a + bi held exactly, with a and b each
// a Rational128.
//
// Every operation is a fixed sequence of checked Rational128 steps; the first
// step that fails ends it with that step's WideError (Overflow, or
// DivisionByZero from a zero divisor), and no later step runs. The step order
// is part of the contract, since it decides which error a caller sees.
// Nothing allocates.
#pragma once

#include <cstdint>

#include "support/debug.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::exact_complex {

struct GaussianRational {
  Rational128 re;
  Rational128 im;

  static const GaussianRational ZERO;
  static const GaussianRational ONE;

  // Both parts 0/1; fields are reduced, so this is equality with zero.
  bool is_zero() const { return re.is_zero() && im.is_zero(); }
  bool is_real() const { return im.is_zero(); }

  // (re, −im); Overflow when the imaginary numerator is the most negative i128.
  Result<GaussianRational, WideError> conjugate() const;
  // Real parts first, then imaginary parts.
  Result<GaussianRational, WideError> checked_add(const GaussianRational& other) const;
  Result<GaussianRational, WideError> checked_sub(const GaussianRational& other) const;
  // Products with a zero imaginary part are not formed.
  Result<GaussianRational, WideError> checked_mul(const GaussianRational& other) const;
  // re² + im².
  Result<Rational128, WideError> norm_squared() const;
  // ONE / this.
  Result<GaussianRational, WideError> checked_reciprocal() const;
  // A real divisor (zero included: DivisionByZero), a purely imaginary one, or
  // the general quotient over c² + d².
  Result<GaussianRational, WideError> checked_div(const GaussianRational& other) const;
  // Binary powering from the lowest bit; the base is not squared after the
  // last bit, and exponent 0 gives ONE without any product.
  Result<GaussianRational, WideError> checked_pow(std::uint64_t exponent) const;

  friend bool operator==(const GaussianRational&, const GaussianRational&) = default;
};

inline constexpr GaussianRational GaussianRational::ZERO{Rational128::ZERO, Rational128::ZERO};
inline constexpr GaussianRational GaussianRational::ONE{Rational128::ONE, Rational128::ZERO};

// The real number value + 0i.
inline GaussianRational real(const Rational128& value) { return GaussianRational{value, Rational128::ZERO}; }

// GaussianRational { re: Rational128(..), im: Rational128(..) }
void debug_write(debug::Writer& out, const GaussianRational& value);

}  // namespace quorvatrine::exact_complex
