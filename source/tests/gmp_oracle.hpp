// GMP rationals as an independent oracle for the exact 128-bit layer: the
// shared GMP rational, read from and compared with Rational128 values.
#pragma once

#include <gmp.h>

#include <string>

#include "gmp_rational.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine::oracle {

class Q : public testing::GmpRational {
 public:
  using GmpRational::GmpRational;
  Q() = default;
  explicit Q(const Rational128& x) { set(x); }

  void set(const Rational128& x) {
    std::string text = int128::to_decimal(x.numerator()) + "/" + int128::to_decimal(x.denominator());
    mpq_set_str(get(), text.c_str(), 10);
    mpq_canonicalize(get());
  }
};

// Whether an integer fits a signed 128-bit value: |z| < 2^127, or z = -2^127
// (the only 128-bit magnitude whose lowest set bit is bit 127).
inline bool fits_i128(mpz_srcptr z) {
  std::size_t bits = mpz_sizeinbase(z, 2);
  return bits <= 127 || (bits == 128 && mpz_sgn(z) < 0 && mpz_scan1(z, 0) == 127);
}

}  // namespace quorvatrine::oracle
