// Rational: an exact fraction of a signed 64-bit numerator over a positive
// 64-bit denominator.
//
// Contract: a value is always reduced (gcd(|numerator|, denominator) = 1) and
// zero is held only as 0/1, so equality of the fields is equality of value.
// Every numerator from -2^63 up is representable. Arithmetic forms its
// candidate numerator and denominator exactly in 128 bits, where products of
// two 64-bit values always fit, and reduces afterwards; an operation fails with
// Error::Overflow exactly when the reduced result does not fit 64 bits, never
// because of an intermediate. Division by zero and a denominator below 1 are
// Error::InvalidDomain; a negative denominator is refused, not turned around.
//
// The text form always shows both parts: "5/6", "-1/2", "2/1", "0/1".
#pragma once

#include <compare>
#include <cstdint>
#include <string>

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

  std::int64_t numerator_ = 0;
  std::int64_t denominator_ = 1;
};

inline constexpr Rational Rational::ZERO = Rational::from_integer(0);
inline constexpr Rational Rational::ONE = Rational::from_integer(1);

// "numerator/denominator", both parts always shown.
std::string to_string(Rational value);

// Rational { numerator: 1, denominator: 2 }
void debug_write(debug::Writer& out, Rational value);

}  // namespace quorvatrine
