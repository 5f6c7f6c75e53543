// GMP's rationals as the tests' independent oracle: one owned mpq_t with
// value semantics. Converting the library's or the verifier's own values is
// left to thin adapters beside their tests. Binaries that include this link
// GMP and GoogleTest themselves.
#pragma once

#include <gmp.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quorvatrine::testing {

class GmpRational {
 public:
  GmpRational() { mpq_init(value); }
  explicit GmpRational(long numerator, unsigned long denominator = 1) : GmpRational() {
    mpq_set_si(value, numerator, denominator);
    mpq_canonicalize(value);
  }
  // A decimal "n" or "n/d"; a text GMP cannot read fails the test.
  explicit GmpRational(const std::string& text) : GmpRational() {
    EXPECT_EQ(mpq_set_str(value, text.c_str(), 10), 0) << text;
    mpq_canonicalize(value);
  }
  GmpRational(const GmpRational& other) : GmpRational() { mpq_set(value, other.value); }
  GmpRational(GmpRational&& other) noexcept : GmpRational() { mpq_swap(value, other.value); }
  GmpRational& operator=(const GmpRational& other) {
    mpq_set(value, other.value);
    return *this;
  }
  GmpRational& operator=(GmpRational&& other) noexcept {
    mpq_swap(value, other.value);
    return *this;
  }
  ~GmpRational() { mpq_clear(value); }

  mpq_ptr get() { return value; }
  mpq_srcptr get() const { return value; }

  // Lowest terms, "n" or "n/d".
  std::string text() const {
    std::vector<char> buffer(mpz_sizeinbase(mpq_numref(value), 10) + mpz_sizeinbase(mpq_denref(value), 10) + 3);
    return mpq_get_str(buffer.data(), 10, value);
  }
  int sign() const { return mpq_sgn(value); }
  bool is_zero() const { return sign() == 0; }

  friend GmpRational operator+(const GmpRational& a, const GmpRational& b) { return apply(mpq_add, a, b); }
  friend GmpRational operator-(const GmpRational& a, const GmpRational& b) { return apply(mpq_sub, a, b); }
  friend GmpRational operator*(const GmpRational& a, const GmpRational& b) { return apply(mpq_mul, a, b); }
  friend GmpRational operator/(const GmpRational& a, const GmpRational& b) { return apply(mpq_div, a, b); }
  friend bool operator==(const GmpRational& a, const GmpRational& b) { return mpq_equal(a.value, b.value) != 0; }
  friend std::ostream& operator<<(std::ostream& out, const GmpRational& q) { return out << q.text(); }

  // The value itself, for GMP's own functions (get() is the same as a pointer).
  mpq_t value;

 private:
  static GmpRational apply(void (*operation)(mpq_ptr, mpq_srcptr, mpq_srcptr), const GmpRational& a,
                           const GmpRational& b) {
    GmpRational result;
    operation(result.value, a.value, b.value);
    return result;
  }
};

}  // namespace quorvatrine::testing
