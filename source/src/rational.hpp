// Rational: exact fractions with 64-bit parts, a signed numerator (every
// value from -2^63 up) and a positive denominator.
//
// Contract: a value is always reduced (gcd(|numerator|, denominator) = 1) and
// zero is held only as 0/1, so equality of the fields is equality of value.
// Arithmetic works exactly in 128 bits, where a product of two 64-bit values
// always fits, and answers the reduced result; it fails with Error::Overflow
// exactly when a part of that result leaves 64 bits, never because of an
// intermediate. Division by zero and a denominator below 1 are
// Error::InvalidDomain; a negative denominator is refused, not turned around.
//
// to_string writes the denominator even when it is 1: "2/1", "0/1", "-1/2".
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "arithmetic/rational128.hpp"
#include "error.hpp"
#include "support/debug.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine {

class Rational {
 public:
  static const Rational ZERO;
  static const Rational ONE;

  // 0/1.
  constexpr Rational() = default;

  // numerator/denominator reduced; InvalidDomain for a denominator below 1.
  static Result<Rational, Error> create(std::int64_t numerator, std::int64_t denominator);
  static constexpr Rational from_integer(std::int64_t value) { return Rational(value, 1); }

  constexpr std::int64_t numerator() const { return numerator_; }
  constexpr std::int64_t denominator() const { return denominator_; }

  Result<Rational, Error> checked_add(Rational other) const;
  Result<Rational, Error> checked_sub(Rational other) const;
  Result<Rational, Error> checked_mul(Rational other) const;
  Result<Rational, Error> checked_div(Rational other) const;
  Result<Rational, Error> checked_neg() const;

  // Exact order by 128-bit cross products; never fails.
  std::strong_ordering cmp(Rational other) const;

  friend std::strong_ordering operator<=>(Rational a, Rational b) { return a.cmp(b); }
  friend constexpr bool operator==(Rational a, Rational b) = default;

 private:
  constexpr Rational(std::int64_t numerator, std::int64_t denominator)
      : numerator_(numerator), denominator_(denominator) {}

  // Reduces the exact candidate (numerator, denominator) into 64 bits.
  static Result<Rational, Error> normalise(i128 numerator, i128 denominator);
  // A reduced pair with a positive denominator, or Overflow when a part
  // leaves 64 bits.
  static constexpr Result<Rational, Error> fitted(arithmetic::rational128::Fraction reduced);

  std::int64_t numerator_ = 0;
  std::int64_t denominator_ = 1;
};

inline constexpr Rational Rational::ZERO = Rational::from_integer(0);
inline constexpr Rational Rational::ONE = Rational::from_integer(1);

// The operations below form the one reduced value exactly in 128 bits, so
// only its parts decide whether it fits; they are inline so that callers
// keep the common 64-bit path free of calls.
constexpr Result<Rational, Error> Rational::fitted(arithmetic::rational128::Fraction reduced) {
  if (!int128::fits_64(reduced.n) || !int128::fits_64(reduced.d)) return fail(Error::Overflow);
  return Rational(static_cast<std::int64_t>(reduced.n), static_cast<std::int64_t>(reduced.d));
}

inline Result<Rational, Error> Rational::checked_add(Rational other) const {
  return fitted(arithmetic::rational128::add_sub_64(numerator_, denominator_, other.numerator_,
                                                    other.denominator_, false));
}

inline Result<Rational, Error> Rational::checked_sub(Rational other) const {
  return fitted(arithmetic::rational128::add_sub_64(numerator_, denominator_, other.numerator_,
                                                    other.denominator_, true));
}

inline Result<Rational, Error> Rational::checked_mul(Rational other) const {
  if (numerator_ == 0 || other.numerator_ == 0) return ZERO;
  return fitted(arithmetic::rational128::mul_64(numerator_, denominator_, other.numerator_, other.denominator_));
}

// "numerator/denominator", both parts always shown.
std::string to_string(Rational value);

// Rational { numerator: 1, denominator: 2 }
void debug_write(debug::Writer& out, Rational value);

}  // namespace quorvatrine
