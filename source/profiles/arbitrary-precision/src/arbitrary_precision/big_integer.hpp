// Big integers and big rationals: GMP digits owned by value types.
//
// A BigInteger owns one mpz_t and copies it on copy. A BigRational is a
// numerator over a denominator; the budgeted operations only build them in
// lowest terms with a positive denominator, zero as 0/1.
#pragma once

#include <gmp.h>

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/int128.hpp"

namespace quorvatrine::arbitrary_precision {

class BigInteger {
 public:
  BigInteger() { mpz_init(value_); }
  explicit BigInteger(std::int64_t value);
  static BigInteger from_unsigned(std::uint64_t value);
  BigInteger(const BigInteger& other) { mpz_init_set(value_, other.value_); }
  BigInteger(BigInteger&& other) noexcept : BigInteger() { mpz_swap(value_, other.value_); }
  BigInteger& operator=(const BigInteger& other) {
    mpz_set(value_, other.value_);
    return *this;
  }
  BigInteger& operator=(BigInteger&& other) noexcept {
    mpz_swap(value_, other.value_);
    return *this;
  }
  ~BigInteger() { mpz_clear(value_); }

  // Decimal digits (ASCII "0" to "9", at least one, no sign) with a sign
  // given apart; the caller has checked the digits.
  static BigInteger from_digits(std::string_view digits, bool negative);

  // -1, 0 or 1.
  [[nodiscard]] int sign() const { return mpz_sgn(value_); }
  [[nodiscard]] bool is_zero() const { return sign() == 0; }
  // Base-2 digits of the magnitude; zero has none.
  [[nodiscard]] std::uint64_t bit_length() const;

  // Decimal with "-" when negative.
  [[nodiscard]] std::string to_string() const;

  friend BigInteger operator+(const BigInteger& a, const BigInteger& b);
  friend BigInteger operator-(const BigInteger& a, const BigInteger& b);
  friend BigInteger operator*(const BigInteger& a, const BigInteger& b);
  [[nodiscard]] BigInteger negated() const;
  [[nodiscard]] BigInteger magnitude() const;
  // The greatest common divisor of the magnitudes (never negative).
  friend BigInteger gcd(const BigInteger& a, const BigInteger& b);
  // a / b for a b that divides a (sign kept); b must not be zero.
  [[nodiscard]] BigInteger exact_quotient(const BigInteger& divisor) const;
  // floor(a / b) and a - floor(a / b) * b for b > 0.
  [[nodiscard]] std::pair<BigInteger, BigInteger> floor_div_rem(const BigInteger& divisor) const;

  friend bool operator==(const BigInteger& a, const BigInteger& b) { return mpz_cmp(a.value_, b.value_) == 0; }
  friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
    int c = mpz_cmp(a.value_, b.value_);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }

  [[nodiscard]] mpz_srcptr get() const { return value_; }
  mpz_ptr get() { return value_; }

 private:
  mpz_t value_;
};

struct BigRational {
  BigInteger numerator;
  BigInteger denominator{1};

  // "n" when the denominator is 1, else "n/d".
  [[nodiscard]] std::string to_string() const;
  [[nodiscard]] bool is_zero() const { return numerator.is_zero(); }

  friend bool operator==(const BigRational&, const BigRational&) = default;
};

}  // namespace quorvatrine::arbitrary_precision
