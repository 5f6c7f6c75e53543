/*
 * Each arithmetic operation derives new bounds with checked Rational steps that return on the
 * first error, then goes through create, which refuses a reversed pair. Division gets there by
 * multiplying with a reciprocal interval.
 */
#include "interval.hpp"

#include <algorithm>
#include <array>

namespace quorvatrine {

Result<Interval, Error> Interval::create(Rational lower, Rational upper) {
  if (lower > upper) return fail(Error::InvalidDomain);
  return Interval(lower, upper);
}

bool Interval::contains(Rational x) const { return lower_ <= x && x <= upper_; }

Result<Interval, Error> Interval::checked_add(Interval other) const {
  Rational lower = QUORVATRINE_TRY(lower_.checked_add(other.lower_));
  Rational upper = QUORVATRINE_TRY(upper_.checked_add(other.upper_));
  return create(lower, upper);
}

Result<Interval, Error> Interval::checked_sub(Interval other) const {
  // The bounds cross over, since the smallest difference subtracts the largest value: [1, 2] minus
  // [0, 5] is [-4, 2].
  Rational lower = QUORVATRINE_TRY(lower_.checked_sub(other.upper_));
  Rational upper = QUORVATRINE_TRY(upper_.checked_sub(other.lower_));
  return create(lower, upper);
}

Result<Interval, Error> Interval::checked_mul(Interval other) const {
  // Signs may be mixed, so any pairing can be an extreme: [-2, 3] times [-5, 1] gives 10, -2, -15
  // and 3, hence [-15, 10].
  const std::array<std::array<Rational, 2>, 4> factors{{
      {lower_, other.lower_},
      {lower_, other.upper_},
      {upper_, other.lower_},
      {upper_, other.upper_},
  }};
  std::array<Rational, 4> products;
  for (std::size_t i = 0; i < factors.size(); ++i) {
    products[i] = QUORVATRINE_TRY(factors[i][0].checked_mul(factors[i][1]));
  }
  auto [lowest, highest] = std::minmax_element(products.begin(), products.end());
  return create(*lowest, *highest);
}

Result<Interval, Error> Interval::checked_div(Interval other) const {
  // A zero endpoint counts too, so [0, 4] is refused. Past this test both bounds share a sign, and
  // reciprocals swap their order: [2, 4] becomes [1/4, 1/2].
  if (other.lower_.numerator() <= 0 && other.upper_.numerator() >= 0) return fail(Error::InvalidDomain);
  Rational reciprocal_lower = QUORVATRINE_TRY(Rational::ONE.checked_div(other.upper_));
  Rational reciprocal_upper = QUORVATRINE_TRY(Rational::ONE.checked_div(other.lower_));
  Interval reciprocal = QUORVATRINE_TRY(create(reciprocal_lower, reciprocal_upper));
  return checked_mul(reciprocal);
}

void debug_write(debug::Writer& out, Interval value) {
  out.record("Interval", debug::field("lower", value.lower()), debug::field("upper", value.upper()));
}

}  // namespace quorvatrine
