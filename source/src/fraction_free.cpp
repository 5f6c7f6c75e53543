#include "fraction_free.hpp"

#include "arithmetic/rational128.hpp"
#include "support/fault.hpp"

namespace quorvatrine::fraction_free {

bool narrow_multiple(u128& multiple, i128 d) {
  auto divisor = static_cast<u128>(d);
  if (divisor == 1 || divisor == multiple) return true;
  if (int128::bit_length(multiple) + int128::bit_length(divisor) > NARROW_BITS) {
    // Only a divisor of the multiple itself keeps it within the bound.
    return divisor <= multiple && multiple % divisor == 0;
  }
  // Both fit 64 bits here.
  auto narrow = static_cast<std::uint64_t>(multiple);
  auto narrow_divisor = static_cast<std::uint64_t>(divisor);
  if (narrow % narrow_divisor == 0) return true;
  multiple = narrow / static_cast<std::uint64_t>(arithmetic::rational128::gcd(narrow, narrow_divisor)) * divisor;
  return true;
}

i128 scale_of(i128 multiple, i128 d) {
  return d == multiple ? 1 : arithmetic::rational128::exact_quotient(multiple, d);
}

bool same_value(i128 numerator, i128 denominator, const Rational128& value) {
  auto left = int128::mul(numerator, value.denominator());
  auto right = int128::mul(value.numerator(), denominator);
  if (left && right) return *left == *right;
  // Lowest terms with a positive denominator; a part that needs 2^127 or
  // more equals no value's.
  u128 g = arithmetic::rational128::gcd(int128::magnitude(numerator), int128::magnitude(denominator));
  u128 reduced_numerator = int128::magnitude(numerator) / g;
  u128 reduced_denominator = int128::magnitude(denominator) / g;
  bool negative = numerator != 0 && (numerator < 0) != (denominator < 0);
  if (!int128::fits_signed(reduced_denominator)) return false;
  if (int128::magnitude(value.numerator()) != reduced_numerator) return false;
  return (value.numerator() < 0) == negative && value.denominator() == static_cast<i128>(reduced_denominator);
}

std::optional<i128> exact_division(i128 n, i128 d) {
  if (d == 1) return n;
  if (int128::fits_64(n) && d > INT64_MIN && d <= INT64_MAX) {
    auto narrow_n = static_cast<std::int64_t>(n);
    auto narrow_d = static_cast<std::int64_t>(d);
    if (narrow_d == -1) return -n;
    if (narrow_n % narrow_d != 0) return std::nullopt;
    return narrow_n / narrow_d;
  }
  i128 quotient = n / d;
  if (quotient * d != n) return std::nullopt;
  return quotient;
}

ExactDivisor::ExactDivisor(i128 divisor) : divisor_(divisor) {
  ensure(divisor != 0, "exact division by zero");
  u128 magnitude = int128::magnitude(divisor);
  auto low = static_cast<std::uint64_t>(magnitude);
  shift_ = low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<std::uint64_t>(magnitude >> 64));
  low_mask_ = (static_cast<u128>(1) << shift_) - 1;
  i128 odd = divisor >> shift_;
  bias_ = (static_cast<u128>(1) << (127 - int128::bit_length(int128::magnitude(odd)))) - 1;
  // Newton's iteration x ← x·(2 − o·x) doubles the number of correct low
  // bits; o itself is its own inverse modulo 8. Five steps in 64 bits, one
  // more in 128.
  auto o = static_cast<u128>(odd);
  auto narrow_o = static_cast<std::uint64_t>(o);
  std::uint64_t x = narrow_o;
  for (int bits = 3; bits < 64; bits *= 2) x *= 2 - narrow_o * x;
  narrow_inverse_ = x;
  inverse_ = static_cast<u128>(x) * (2 - o * x);
  narrow_ = int128::fits_64(divisor);
}

bool ExactDivisor::divide(i128 n, i128& quotient) const {
  std::int64_t narrow;
  if (divide_narrow(n, narrow)) {
    quotient = narrow;
    return true;
  }
  i128 m = n;
  if (shift_ > 0) {
    if ((static_cast<u128>(n) & low_mask_) != 0) return false;
    m = n >> shift_;
  }
  // |candidate| ≤ limit − 1 with limit = 2^(127 − bits of o), as one
  // unsigned comparison.
  u128 candidate = static_cast<u128>(m) * inverse_;
  if (candidate + bias_ <= 2 * bias_) {
    quotient = static_cast<i128>(candidate);
    return true;
  }
  auto exact = exact_division(n, divisor_);
  if (!exact) return false;
  quotient = *exact;
  return true;
}

}  // namespace quorvatrine::fraction_free
