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
  auto lower = lower_.checked_add(other.lower_);
  if (!lower) return fail(lower.error());
  auto upper = upper_.checked_add(other.upper_);
  if (!upper) return fail(upper.error());
  return create(*lower, *upper);
}

Result<Interval, Error> Interval::checked_sub(Interval other) const {
  auto lower = lower_.checked_sub(other.upper_);
  if (!lower) return fail(lower.error());
  auto upper = upper_.checked_sub(other.lower_);
  if (!upper) return fail(upper.error());
  return create(*lower, *upper);
}

Result<Interval, Error> Interval::checked_mul(Interval other) const {
  const std::array<std::array<Rational, 2>, 4> factors{{
      {lower_, other.lower_},
      {lower_, other.upper_},
      {upper_, other.lower_},
      {upper_, other.upper_},
  }};
  std::array<Rational, 4> products;
  for (std::size_t i = 0; i < factors.size(); ++i) {
    auto product = factors[i][0].checked_mul(factors[i][1]);
    if (!product) return fail(product.error());
    products[i] = *product;
  }
  auto [lowest, highest] = std::minmax_element(products.begin(), products.end());
  return create(*lowest, *highest);
}

Result<Interval, Error> Interval::checked_div(Interval other) const {
  if (other.lower_.numerator() <= 0 && other.upper_.numerator() >= 0) return fail(Error::InvalidDomain);
  auto reciprocal_lower = Rational::ONE.checked_div(other.upper_);
  if (!reciprocal_lower) return fail(reciprocal_lower.error());
  auto reciprocal_upper = Rational::ONE.checked_div(other.lower_);
  if (!reciprocal_upper) return fail(reciprocal_upper.error());
  auto reciprocal = create(*reciprocal_lower, *reciprocal_upper);
  if (!reciprocal) return reciprocal;
  return checked_mul(*reciprocal);
}

void debug_write(debug::Writer& out, Interval value) {
  out.record("Interval", debug::field("lower", value.lower()), debug::field("upper", value.upper()));
}

}  // namespace quorvatrine
