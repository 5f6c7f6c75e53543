/*
 * Evaluates the integrals in closed form, with the exponential as the only factor that is not
 * exact. A window is the difference of two tails, and each tail multiplies the total mass by a
 * finite sum and by bounds of the exponential. Results are cut back to the range the exact value
 * must lie in.
 */
#include "validated_real/integral.hpp"

#include "validated_real/elementary.hpp"
#include "validated_real/enclosure.hpp"

namespace quorvatrine::validated_real {

Result<Rational128, WideError> integral_mass(const Rational128& rate, std::uint16_t degree) {
  if (rate.numerator() <= 0) return fail(WideError::InvalidDomain);
  Rational128 inverse = QUORVATRINE_TRY(Rational128::ONE.checked_div(rate));
  return checked_pow(inverse, static_cast<std::uint64_t>(degree) + 1);
}

Result<RealInterval, WideError> integral_right_tail(const Rational128& rate, std::uint16_t degree,
                                                    const Rational128& start, std::uint16_t steps) {
  if (start.numerator() < 0) return fail(WideError::InvalidDomain);
  Rational128 mass = QUORVATRINE_TRY(integral_mass(rate, degree));
  // The tail from zero is the whole mass, so it stays exact and needs no exponential.
  if (start.is_zero()) return RealInterval::point(mass);
  Rational128 y = QUORVATRINE_TRY(rate.checked_mul(start));
  // Builds the sum of y^i / i! up to the degree, each term from the one before. Rate 1, degree 1
  // and start 2 give y = 2 and sum 3, hence the tail 3 e^-2.
  Rational128 sum = Rational128::ONE;
  Rational128 term = Rational128::ONE;
  for (std::uint32_t i = 1; i <= degree; ++i) {
    Rational128 grown = QUORVATRINE_TRY(term.checked_mul(y));
    term = QUORVATRINE_TRY(grown.checked_div(Rational128::from_integer(i)));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  Rational128 exponent = QUORVATRINE_TRY(y.checked_neg());
  RealInterval decay =
      QUORVATRINE_TRY(monotone_enclosure(elementary::exp_bounds, RealInterval::point(exponent), steps));
  Rational128 factor = QUORVATRINE_TRY(mass.checked_mul(sum));
  // The factor is positive, as the mass is positive and the sum at least 1, so scaling keeps the
  // order of the ends.
  RealInterval tail = QUORVATRINE_TRY(decay.scale(factor));
  // The exact tail lies in [0, mass], so clamping tightens the bounds without losing it.
  return RealInterval::create(greatest(tail.lower, Rational128::ZERO), least(tail.upper, mass));
}

Result<RealInterval, WideError> integral_window(const Rational128& rate, std::uint16_t degree,
                                                const RealInterval& window, std::uint16_t steps) {
  // The rate is tested here as well because a point window returns before integral_mass could
  // refuse it.
  if (rate.numerator() <= 0 || window.lower.numerator() < 0) return fail(WideError::InvalidDomain);
  if (window.is_point()) return RealInterval::point(Rational128::ZERO);
  RealInterval from_start = QUORVATRINE_TRY(integral_right_tail(rate, degree, window.lower, steps));
  RealInterval from_end = QUORVATRINE_TRY(integral_right_tail(rate, degree, window.upper, steps));
  // The tails are bounded separately, so on a narrow window this difference can fall below zero;
  // the exact mass cannot, which justifies the clamp.
  Rational128 low = QUORVATRINE_TRY(from_start.lower.checked_sub(from_end.upper));
  Rational128 high = QUORVATRINE_TRY(from_start.upper.checked_sub(from_end.lower));
  return RealInterval::create(greatest(low, Rational128::ZERO), high);
}

}  // namespace quorvatrine::validated_real
