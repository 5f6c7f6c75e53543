// Short spellings of Gaussian rationals and an exact GMP oracle for them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exact.hpp"
#include "exact_complex/gaussian.hpp"
#include "gmp_rational.hpp"
#include "printing.hpp"

namespace quorvatrine::exact_complex {
// GoogleTest finds the shared printer through the value's own namespace.
using ::quorvatrine::PrintTo;
}  // namespace quorvatrine::exact_complex

namespace quorvatrine::exact_complex::testing_support {

using quorvatrine::testing::q;

// re + im·i from integers or fractions.
inline GaussianRational g(i128 re, i128 im = 0) { return GaussianRational{q(re), q(im)}; }
inline GaussianRational g(Rational128 re, Rational128 im) { return GaussianRational{re, im}; }

// The same number over unbounded rationals, for independent recomputation.
struct BigComplex {
  quorvatrine::testing::GmpRational re;
  quorvatrine::testing::GmpRational im;

  static BigComplex of(const GaussianRational& z) {
    return BigComplex{quorvatrine::testing::GmpRational(to_string(z.re)),
                      quorvatrine::testing::GmpRational(to_string(z.im))};
  }
  friend BigComplex operator+(const BigComplex& a, const BigComplex& b) { return {a.re + b.re, a.im + b.im}; }
  friend BigComplex operator-(const BigComplex& a, const BigComplex& b) { return {a.re - b.re, a.im - b.im}; }
  friend BigComplex operator*(const BigComplex& a, const BigComplex& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  }
  BigComplex reciprocal() const {
    quorvatrine::testing::GmpRational norm = re * re + im * im;
    return {re / norm, (quorvatrine::testing::GmpRational(0) - im) / norm};
  }
  BigComplex conjugate() const { return {re, quorvatrine::testing::GmpRational(0) - im}; }
  bool is_zero() const { return re.is_zero() && im.is_zero(); }
  friend bool operator==(const BigComplex& a, const BigComplex& b) { return a.re == b.re && a.im == b.im; }
};

}  // namespace quorvatrine::exact_complex::testing_support
