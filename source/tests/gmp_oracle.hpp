// GMP rationals as an independent oracle for the exact 128-bit layer.
#pragma once

#include <gmp.h>

#include <string>

#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine::oracle {

// An owned mpq_t.
class Q {
 public:
  Q() { mpq_init(value_); }
  explicit Q(const Rational128& x) : Q() { set(x); }
  Q(const Q& other) : Q() { mpq_set(value_, other.value_); }
  Q& operator=(const Q& other) {
    mpq_set(value_, other.value_);
    return *this;
  }
  ~Q() { mpq_clear(value_); }

  void set(const Rational128& x) {
    std::string text = int128::to_decimal(x.numerator()) + "/" + int128::to_decimal(x.denominator());
    mpq_set_str(value_, text.c_str(), 10);
    mpq_canonicalize(value_);
  }
  mpq_ptr get() { return value_; }
  mpq_srcptr get() const { return value_; }
  bool is_zero() const { return mpq_sgn(value_) == 0; }
  friend bool operator==(const Q& a, const Q& b) { return mpq_equal(a.value_, b.value_) != 0; }

 private:
  mpq_t value_;
};

// Whether an integer fits a signed 128-bit value: |z| < 2^127, or z = -2^127
// (the only 128-bit magnitude whose lowest set bit is bit 127).
inline bool fits_i128(mpz_srcptr z) {
  std::size_t bits = mpz_sizeinbase(z, 2);
  return bits <= 127 || (bits == 128 && mpz_sgn(z) < 0 && mpz_scan1(z, 0) == 127);
}

}  // namespace quorvatrine::oracle
