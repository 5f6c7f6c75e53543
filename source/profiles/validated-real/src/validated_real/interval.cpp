/*
 * Implements interval arithmetic by working on the ends alone, choosing them by sign or by
 * comparing products. Operands are treated as independent, so an interval minus itself is not zero
 * unless it is a point. The results feed the enclosures and the linear solver, which rely on lower
 * <= upper.
 */
#include "validated_real/interval.hpp"

namespace quorvatrine::validated_real {

Result<RealInterval, WideError> RealInterval::create(Rational128 lower, Rational128 upper) {
  if (lower > upper) return fail(WideError::InvalidDomain);
  return RealInterval{lower, upper};
}

Result<RealInterval, WideError> RealInterval::subtract(const RealInterval& other) const {
  // [1, 2] minus [0, 3] is [-2, 2]. Ordered operands give ordered ends, so no check follows.
  Rational128 low = QUORVATRINE_TRY(lower.checked_sub(other.upper));
  Rational128 high = QUORVATRINE_TRY(upper.checked_sub(other.lower));
  return RealInterval{low, high};
}

Result<RealInterval, WideError> RealInterval::scale(const Rational128& factor) const {
  Rational128 low = QUORVATRINE_TRY(lower.checked_mul(factor));
  Rational128 high = QUORVATRINE_TRY(upper.checked_mul(factor));
  // [1, 2] times -3 yields -3 and -6, which must trade places to form [-6, -3].
  if (factor.numerator() < 0) return RealInterval{high, low};
  return RealInterval{low, high};
}

Result<RealInterval, WideError> RealInterval::multiply(const RealInterval& other) const {
  // Which products are extreme depends on the signs: [-1, 2] times [-3, 4] gives 3, -4, -6 and 8,
  // so the range is [-6, 8].
  const Rational128 products[] = {
      QUORVATRINE_TRY(lower.checked_mul(other.lower)),
      QUORVATRINE_TRY(lower.checked_mul(other.upper)),
      QUORVATRINE_TRY(upper.checked_mul(other.lower)),
      QUORVATRINE_TRY(upper.checked_mul(other.upper)),
  };
  Rational128 low = products[0];
  Rational128 high = products[0];
  for (const Rational128& product : products) {
    low = least(low, product);
    high = greatest(high, product);
  }
  return create(low, high);
}

Result<RealInterval, WideError> RealInterval::square() const {
  Rational128 low_square = QUORVATRINE_TRY(lower.checked_mul(lower));
  Rational128 high_square = QUORVATRINE_TRY(upper.checked_mul(upper));
  // An interval that touches or crosses zero has least square 0, not the smaller end square. [-1,
  // 2] gives [0, 4], whereas multiply with itself would give [-2, 4].
  bool one_signed = lower.numerator() > 0 || upper.numerator() < 0;
  Rational128 low = one_signed ? least(low_square, high_square) : Rational128::ZERO;
  return create(low, greatest(low_square, high_square));
}

Result<std::optional<RealInterval>, WideError> RealInterval::reciprocal() const {
  if (contains_zero()) return std::optional<RealInterval>();
  // With zero excluded, 1/t decreases over the interval, so the ends change places: [2, 4] becomes
  // [1/4, 1/2].
  Rational128 low = QUORVATRINE_TRY(Rational128::ONE.checked_div(upper));
  Rational128 high = QUORVATRINE_TRY(Rational128::ONE.checked_div(lower));
  return std::optional<RealInterval>(QUORVATRINE_TRY(create(low, high)));
}

Result<Rational128, WideError> RealInterval::magnitude() const {
  if (lower.numerator() >= 0) return upper;
  // Once lower is negative either end may be the larger in size: [-5, 2] gives 5 and [-1, 2] gives
  // 2.
  Rational128 negated = QUORVATRINE_TRY(lower.checked_neg());
  return greatest(negated, upper);
}

void debug_write(debug::Writer& out, const RealInterval& interval) {
  std::apply([&](const auto&... fields) { out.record("RealInterval", fields...); }, interval.fields());
}

}  // namespace quorvatrine::validated_real
