/*
 * Does the 64-bit Rational's work that the header does not inline. Construction and division form
 * their candidate in 128 bits, reduce it, and let fitted turn a part too wide for 64 bits into
 * Overflow. Negation and ordering need no reduction, because their operands are already reduced
 * with positive denominators.
 */
#include "rational.hpp"

#include <limits>

namespace quorvatrine {

Result<Rational, Error> Rational::normalise(i128 numerator, i128 denominator) {
  if (denominator <= 0) return fail(Error::InvalidDomain);
  // divisor <= denominator < 2^127, so it is a valid signed divisor.
  auto divisor = static_cast<i128>(int128::gcd(int128::magnitude(numerator), static_cast<u128>(denominator)));
  // For a zero numerator the divisor is the whole denominator, so 0/6 becomes 0/1.
  return fitted({arithmetic::rational128::exact_quotient(numerator, divisor),
                 arithmetic::rational128::exact_quotient(denominator, divisor)});
}

Result<Rational, Error> Rational::create(std::int64_t numerator, std::int64_t denominator) {
  return normalise(numerator, denominator);
}

Result<Rational, Error> Rational::checked_div(Rational other) const {
  if (other.numerator_ == 0) return fail(Error::InvalidDomain);
  if (numerator_ == 0) return ZERO;
  // The product with the reciprocal d/c, its sign moved to the numerator;
  // only c = -2^63 has no 64-bit magnitude to move it to.
  std::int64_t c = other.numerator_;
  std::int64_t d = other.denominator_;
  if (c == std::numeric_limits<std::int64_t>::min()) {
    // Reduction can still bring the result into range: 2 divided by -2^63 is -1/2^62, while 1
    // divided by it is Overflow.
    return normalise(-(i128{numerator_} * d), i128{denominator_} * -i128{c});
  }
  if (c < 0) {
    c = -c;
    d = -d;
  }
  return fitted(arithmetic::rational128::mul_64(numerator_, denominator_, d, c));
}

Result<Rational, Error> Rational::checked_neg() const {
  // Negating -2^63 would give 2^63, one past the largest 64-bit value.
  if (numerator_ == std::numeric_limits<std::int64_t>::min()) return fail(Error::Overflow);
  return Rational(-numerator_, denominator_);
}

std::strong_ordering Rational::cmp(Rational other) const {
  return i128{numerator_} * other.denominator_ <=> i128{other.numerator_} * denominator_;
}

// Fills the buffer from its end backwards, so the denominator is written first and the numerator
// last.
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
