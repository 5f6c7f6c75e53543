/*
 * Each arithmetic operation here writes its answer through GMP into a freshly constructed
 * BigInteger and leaves its operands untouched. Preconditions are tested with ensure before GMP
 * sees the values, except that exact_quotient relies on its caller for divisibility. BigRational
 * only prints here; it does no reduction of its own.
 */
#include "arbitrary_precision/big_integer.hpp"

#include <vector>

#include "support/fault.hpp"

namespace quorvatrine::arbitrary_precision {

BigInteger::BigInteger(std::int64_t value) { mpz_init_set_si(value_, static_cast<long>(value)); }

BigInteger BigInteger::from_unsigned(std::uint64_t value) {
  // Where unsigned long is narrower, this cast and the constructor's cast to long would drop high
  // bits, so the build stops instead.
  static_assert(sizeof(unsigned long) == sizeof(std::uint64_t), "GMP's unsigned long holds 64 bits");
  BigInteger result;
  mpz_set_ui(result.value_, static_cast<unsigned long>(value));
  return result;
}

BigInteger BigInteger::from_digits(std::string_view digits, bool negative) {
  ensure(!digits.empty(), "empty digit string");
  // mpz_set_str would also accept white space and a minus sign, so they are refused first.
  for (char c : digits) ensure(c >= '0' && c <= '9', "digit string with a non-digit");
  // mpz_set_str needs a terminating NUL, which a string_view does not promise.
  std::string text(digits);
  BigInteger result;
  ensure(mpz_set_str(result.value_, text.c_str(), 10) == 0, "digit string refused");
  if (negative) mpz_neg(result.value_, result.value_);
  return result;
}

std::uint64_t BigInteger::bit_length() const {
  if (is_zero()) return 0;  // mpz_sizeinbase answers 1 for zero
  return mpz_sizeinbase(value_, 2);
}

std::string BigInteger::to_string() const {
  // The two extra bytes hold a minus sign and the terminating NUL.
  std::vector<char> buffer(mpz_sizeinbase(value_, 10) + 2);
  return mpz_get_str(buffer.data(), 10, value_);
}

BigInteger operator+(const BigInteger& a, const BigInteger& b) {
  BigInteger r;
  mpz_add(r.value_, a.value_, b.value_);
  return r;
}

BigInteger operator-(const BigInteger& a, const BigInteger& b) {
  BigInteger r;
  mpz_sub(r.value_, a.value_, b.value_);
  return r;
}

BigInteger operator*(const BigInteger& a, const BigInteger& b) {
  BigInteger r;
  mpz_mul(r.value_, a.value_, b.value_);
  return r;
}

BigInteger BigInteger::negated() const {
  BigInteger r;
  mpz_neg(r.value_, value_);
  return r;
}

BigInteger BigInteger::magnitude() const {
  BigInteger r;
  mpz_abs(r.value_, value_);
  return r;
}

BigInteger gcd(const BigInteger& a, const BigInteger& b) {
  BigInteger r;
  mpz_gcd(r.value_, a.value_, b.value_);
  return r;
}

BigInteger BigInteger::exact_quotient(const BigInteger& divisor) const {
  ensure(!divisor.is_zero(), "exact quotient by zero");
  BigInteger r;
  // mpz_divexact gives a meaningless result when the division leaves a remainder, and nothing here
  // tests for that.
  mpz_divexact(r.value_, value_, divisor.value_);
  return r;
}

std::pair<BigInteger, BigInteger> BigInteger::floor_div_rem(const BigInteger& divisor) const {
  ensure(divisor.sign() > 0, "floored division by a non-positive divisor");
  BigInteger q;
  BigInteger r;
  // Rounding goes towards minus infinity, so -7 by 3 gives -3 and 2, not -2 and -1.
  mpz_fdiv_qr(q.value_, r.value_, value_, divisor.value_);
  return {std::move(q), std::move(r)};
}

std::string BigRational::to_string() const {
  std::string text = numerator.to_string();
  if (denominator != BigInteger(1)) {
    text += '/';
    text += denominator.to_string();
  }
  return text;
}

}  // namespace quorvatrine::arbitrary_precision
