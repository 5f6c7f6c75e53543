/*
 * Extends bounds at single points to whole intervals by evaluating the function at the interval's
 * ends and keeping the outer bound from each. The members check the domain before they evaluate,
 * except exp, whose limit comes from the point bounds themselves. sqrt, exp and ln share
 * monotone_enclosure, sin handles negative ends by symmetry, and cos works with distances from
 * zero because it is not monotone across it.
 */
#include "validated_real/enclosure.hpp"

#include "validated_real/elementary.hpp"

namespace quorvatrine::validated_real {
namespace {

// Bounds of sin at one end a with |a| <= 1.
Result<RealInterval, WideError> sin_point(const Rational128& a, std::uint16_t steps) {
  if (a.numerator() >= 0) return elementary::trig_bounds(a, steps, 1);
  Rational128 mirrored = QUORVATRINE_TRY(a.checked_neg());
  RealInterval t = QUORVATRINE_TRY(elementary::trig_bounds(mirrored, steps, 1));
  // Negation exchanges the roles of the bounds. For a = -1 with steps = 0, the bounds [5/6, 1] at
  // 1 become [-1, -5/6].
  Rational128 upper = QUORVATRINE_TRY(t.lower.checked_mul(MINUS_ONE));
  Rational128 lower = QUORVATRINE_TRY(t.upper.checked_mul(MINUS_ONE));
  return RealInterval{lower, upper};
}

}  // namespace

Result<void, WideError> require_unit_range(const RealInterval& x) {
  if (x.lower < MINUS_ONE || x.upper > Rational128::ONE) return fail(WideError::InvalidDomain);
  return {};
}

Result<RealInterval, WideError> monotone_enclosure(PointBounds bounds, const RealInterval& x, std::uint16_t steps) {
  RealInterval at_lower = QUORVATRINE_TRY(bounds(x.lower, steps));
  // A point has one function value, so a second evaluation would only repeat the first.
  if (x.is_point()) return at_lower;
  RealInterval at_upper = QUORVATRINE_TRY(bounds(x.upper, steps));
  // The inner bounds are dropped. Since f increases, at_lower.lower <= f(x.lower) <= f(x.upper) <=
  // at_upper.upper, so the ends are in order.
  return RealInterval::create(at_lower.lower, at_upper.upper);
}

Result<RealInterval, WideError> sin_enclosure(const RealInterval& x, std::uint16_t steps) {
  RealInterval at_lower = QUORVATRINE_TRY(sin_point(x.lower, steps));
  if (x.is_point()) return at_lower;
  RealInterval at_upper = QUORVATRINE_TRY(sin_point(x.upper, steps));
  return RealInterval::create(at_lower.lower, at_upper.upper);
}

Result<RealInterval, WideError> RealInterval::sqrt(std::uint16_t steps) const {
  // Testing the lower end covers the whole interval, and it must come before sqrt_bounds casts the
  // numerator to unsigned.
  if (lower.numerator() < 0) return fail(WideError::InvalidDomain);
  return monotone_enclosure(elementary::sqrt_bounds, *this, steps);
}

Result<RealInterval, WideError> RealInterval::exp(std::uint16_t steps) const {
  return monotone_enclosure(elementary::exp_bounds, *this, steps);
}

Result<RealInterval, WideError> RealInterval::ln(std::uint16_t steps) const {
  // Zero is refused too: the reduction in ln_bounds would double it without end.
  if (lower.numerator() <= 0) return fail(WideError::InvalidDomain);
  return monotone_enclosure(elementary::ln_bounds, *this, steps);
}

Result<RealInterval, WideError> RealInterval::sin(std::uint16_t steps) const {
  QUORVATRINE_TRY(require_unit_range(*this));
  return sin_enclosure(*this, steps);
}

Result<RealInterval, WideError> RealInterval::cos(std::uint16_t steps) const {
  QUORVATRINE_TRY(require_unit_range(*this));
  // cos is even and decreases in |t| on [0, 1]: the least value is at the
  // point farthest from 0, the greatest at the point nearest to it.
  Rational128 near = Rational128::ZERO;
  // An interval that straddles zero keeps near = 0, where cosine peaks. [-3/4, -1/4] gives near =
  // 1/4 and far = 3/4, while [-1/2, 1/4] gives 0 and 1/2.
  if (lower.numerator() >= 0) {
    near = lower;
  } else if (upper.numerator() <= 0) {
    near = QUORVATRINE_TRY(upper.checked_neg());
  }
  Rational128 far = upper;
  if (lower.numerator() < 0) {
    Rational128 mirrored = QUORVATRINE_TRY(lower.checked_neg());
    far = greatest(mirrored, upper);
  }
  RealInterval at_far = QUORVATRINE_TRY(elementary::trig_bounds(far, steps, 0));
  // The two distances agree only for a point, whose single evaluation already supplies both
  // bounds.
  if (near == far) return at_far;
  RealInterval at_near = QUORVATRINE_TRY(elementary::trig_bounds(near, steps, 0));
  return RealInterval::create(at_far.lower, at_near.upper);
}

}  // namespace quorvatrine::validated_real
