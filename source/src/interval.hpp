// Interval: the closed interval [lower, upper] of two Rational bounds.
//
// Contract: lower <= upper always holds (equal bounds make a point). The
// arithmetic is exact: every bound is computed with the checked Rational
// operations, and the operation stops at the first step that fails, returning
// that step's Error (Overflow); a divisor that contains zero is InvalidDomain.
#pragma once

#include "error.hpp"
#include "rational.hpp"
#include "support/debug.hpp"
#include "support/result.hpp"

namespace quorvatrine {

class Interval {
 public:
  // InvalidDomain when lower > upper.
  static Result<Interval, Error> create(Rational lower, Rational upper);
  static constexpr Interval point(Rational x) { return Interval(x, x); }

  constexpr Rational lower() const { return lower_; }
  constexpr Rational upper() const { return upper_; }

  // lower <= x <= upper, both ends included.
  bool contains(Rational x) const;

  Result<Interval, Error> checked_add(Interval other) const;
  Result<Interval, Error> checked_sub(Interval other) const;
  // [min, max] of the four bound products.
  Result<Interval, Error> checked_mul(Interval other) const;
  // This interval times [1/other.upper, 1/other.lower].
  Result<Interval, Error> checked_div(Interval other) const;

  friend constexpr bool operator==(Interval a, Interval b) = default;

 private:
  constexpr Interval(Rational lower, Rational upper) : lower_(lower), upper_(upper) {}

  Rational lower_;
  Rational upper_;
};

// Interval { lower: Rational { ... }, upper: Rational { ... } }
void debug_write(debug::Writer& out, Interval value);

}  // namespace quorvatrine
