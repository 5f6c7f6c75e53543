#include "rational.hpp"

#include <limits>

namespace quorvatrine {
namespace {

// Euclid on magnitudes; gcd(0, y) = y.
u128 gcd(u128 x, u128 y) {
  while (y != 0) {
    u128 remainder = x % y;
    x = y;
    y = remainder;
  }
  return x;
}

// Products and sums of 64-bit operands stay far inside 128 bits; a failure
// here is still answered as an overflow rather than assumed away.
Result<i128, Error> cross_sum(i128 left, i128 right, bool subtract) {
  auto sum = subtract ? int128::sub(left, right) : int128::add(left, right);
  if (!sum) return fail(Error::Overflow);
  return *sum;
}

}  // namespace

Result<Rational, Error> Rational::normalise(i128 numerator, i128 denominator) {
  if (denominator <= 0) return fail(Error::InvalidDomain);
  u128 divisor = gcd(int128::magnitude(numerator), static_cast<u128>(denominator));
  // divisor <= denominator < 2^127, so it is a valid signed divisor.
  i128 reduced_numerator = numerator / static_cast<i128>(divisor);
  i128 reduced_denominator = denominator / static_cast<i128>(divisor);
  if (!int128::fits_64(reduced_numerator) || !int128::fits_64(reduced_denominator)) return fail(Error::Overflow);
  return Rational(static_cast<std::int64_t>(reduced_numerator),
                  static_cast<std::int64_t>(reduced_denominator));
}

Result<Rational, Error> Rational::create(std::int64_t numerator, std::int64_t denominator) {
  return normalise(numerator, denominator);
}

Result<Rational, Error> Rational::checked_add(Rational other) const {
  i128 numerator =
      QUORVATRINE_TRY(cross_sum(i128{numerator_} * other.denominator_, i128{other.numerator_} * denominator_, false));
  return normalise(numerator, i128{denominator_} * other.denominator_);
}

Result<Rational, Error> Rational::checked_sub(Rational other) const {
  i128 numerator =
      QUORVATRINE_TRY(cross_sum(i128{numerator_} * other.denominator_, i128{other.numerator_} * denominator_, true));
  return normalise(numerator, i128{denominator_} * other.denominator_);
}

Result<Rational, Error> Rational::checked_mul(Rational other) const {
  return normalise(i128{numerator_} * other.numerator_, i128{denominator_} * other.denominator_);
}

Result<Rational, Error> Rational::checked_div(Rational other) const {
  if (other.numerator_ == 0) return fail(Error::InvalidDomain);
  i128 numerator = i128{numerator_} * other.denominator_;
  i128 denominator = i128{denominator_} * other.numerator_;
  // Both magnitudes are at most 2^126, so moving the sign cannot overflow.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return normalise(numerator, denominator);
}

Result<Rational, Error> Rational::checked_neg() const {
  if (numerator_ == std::numeric_limits<std::int64_t>::min()) return fail(Error::Overflow);
  return Rational(-numerator_, denominator_);
}

std::strong_ordering Rational::cmp(Rational other) const {
  return i128{numerator_} * other.denominator_ <=> i128{other.numerator_} * denominator_;
}

std::string to_string(Rational value) {
  char buffer[2 * int128::DECIMAL_CAPACITY + 1];
  char* end = buffer + sizeof buffer;
  char* start = int128::decimal_ending_at(end, i128{value.denominator()});
  *--start = '/';
  start = int128::decimal_ending_at(start, i128{value.numerator()});
  return std::string(start, end);
}

void debug_write(debug::Writer& out, Rational value) {
  out.record("Rational", debug::field("numerator", value.numerator()),
             debug::field("denominator", value.denominator()));
}

}  // namespace quorvatrine
