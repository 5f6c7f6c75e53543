/*
 * Evaluates both sides of a power-mean inequality over weighted samples, and derives a lower bound
 * from a balance of two power terms. Both entry points reject bad inputs before doing arithmetic,
 * then build their terms with checked steps that return at the first failure. weighted_jensen
 * gathers three sums in one pass and forms the inequality from them. balanced_tradeoff relies on
 * validate_tradeoff for its premises and reports an unmet balance as an empty optional, not as an
 * error.
 */
#include "energy_bounds.hpp"

#include <algorithm>

#include "support/fault.hpp"

namespace quorvatrine::energy_bounds {
namespace {

// The sample as the mode replaces it.
Result<Rational128, WideError> replaced_sample(const Rational128& x, SampleMode mode) {
  switch (mode) {
    case SampleMode::Nonnegative:
      return x;
    case SampleMode::PositivePart:
      return x > Rational128::ZERO ? x : Rational128::ZERO;
    case SampleMode::NegativePart:
      // Negation is checked and its result passed on, so this branch can fail; the other modes
      // merely select a value.
      if (x < Rational128::ZERO) return x.checked_neg();
      return Rational128::ZERO;
  }
  throw InternalFault("unknown Jensen sample mode");
}

}  // namespace

Result<JensenBound, WideError> weighted_jensen(std::span<const Rational128> weights,
                                               std::span<const Rational128> samples, SampleMode mode,
                                               std::uint64_t order) {
  if (weights.size() != samples.size()) return fail(WideError::DimensionMismatch);
  if (order == 0) return fail(WideError::InvalidDomain);
  auto negative = [](const Rational128& v) { return v < Rational128::ZERO; };
  if (std::ranges::any_of(weights, negative)) return fail(WideError::InvalidDomain);
  // The part modes produce nonnegative samples themselves, so they accept negative input. In
  // Nonnegative mode a negative sample is refused even where its weight is zero.
  if (mode == SampleMode::Nonnegative && std::ranges::any_of(samples, negative)) {
    return fail(WideError::InvalidDomain);
  }

  JensenBound bound{Rational128::ZERO, Rational128::ZERO, Rational128::ZERO, {}};
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const Rational128& weight = weights[i];
    // Skipped before the sample is touched, so a huge sample of zero weight cannot cause an
    // overflow.
    if (weight.is_zero()) continue;
    Rational128 sample = QUORVATRINE_TRY(replaced_sample(samples[i], mode));
    Rational128 term = QUORVATRINE_TRY(weight.checked_mul(sample));
    bound.mass = QUORVATRINE_TRY(bound.mass.checked_add(weight));
    bound.first_moment = QUORVATRINE_TRY(bound.first_moment.checked_add(term));
    if (order >= 2) {
      // Reuses w·x and multiplies by x^(p−1) to get w·x^p. For w = 2, x = 3, p = 3: term 6, power
      // 9, power_term 54.
      Rational128 power = QUORVATRINE_TRY(checked_pow(sample, order - 1));
      Rational128 power_term = QUORVATRINE_TRY(term.checked_mul(power));
      bound.power_moment = QUORVATRINE_TRY(bound.power_moment.checked_add(power_term));
    }
  }

  if (order == 1) {
    // For p = 1 the mass factor is mass^0 = 1, so both sides are the first moment.
    bound.power_moment = bound.first_moment;
    bound.inequality = selector::budget_inequality(bound.first_moment, bound.first_moment);
  } else if (bound.power_moment.is_zero()) {
    // Weights and replaced samples are nonnegative, so a zero power moment means the counted
    // samples are all zero and the first moment is too. Both sides are zero, and skipping
    // mass^(p−1) avoids a needless overflow.
    bound.inequality = selector::budget_inequality(Rational128::ZERO, Rational128::ZERO);
  } else {
    // Weights 1, 1 with samples 1, 3 and p = 2 give mass 2, first moment 4, power moment 10, hence
    // 16 ≤ 2·10 = 20.
    Rational128 value = QUORVATRINE_TRY(checked_pow(bound.first_moment, order));
    Rational128 mass_power = QUORVATRINE_TRY(checked_pow(bound.mass, order - 1));
    Rational128 budget = QUORVATRINE_TRY(mass_power.checked_mul(bound.power_moment));
    bound.inequality = selector::budget_inequality(value, budget);
  }
  return bound;
}

Result<void, WideError> validate_tradeoff(const Tradeoff& tradeoff, std::size_t index) {
  const Rational128 zero = Rational128::ZERO;
  const auto [amplitude_order, force_order] = tradeoff.orders;
  bool premises_hold = tradeoff.point > zero && tradeoff.radius >= tradeoff.point && tradeoff.amplitude > zero &&
                       tradeoff.coefficient > zero && tradeoff.force >= zero && tradeoff.residual >= zero &&
                       amplitude_order != 0 && amplitude_order < force_order && tradeoff.denominator != 0;
  if (!premises_hold) return fail(WideError::InvalidDomain);
  if (index < std::max(tradeoff.denominator, force_order)) return fail(WideError::Overflow);
  return {};
}

Result<std::optional<Rational128>, WideError> balanced_tradeoff(Tradeoff tradeoff, Rational128 r, std::size_t index) {
  QUORVATRINE_TRY(validate_tradeoff(tradeoff, index));
  if (r <= Rational128::ZERO) return fail(WideError::InvalidDomain);
  // The root is supplied by the caller and confirmed by raising it to d. The sign test above
  // matters for even d: with point 1/4 and d = 2, −1/2 would pass this comparison as well.
  if (QUORVATRINE_TRY(checked_pow(r, tradeoff.denominator)) != tradeoff.point) return fail(WideError::InvalidDomain);

  const auto [amplitude_order, force_order] = tradeoff.orders;
  Rational128 amplitude_power = QUORVATRINE_TRY(checked_pow(r, amplitude_order));
  Rational128 amplitude_term = QUORVATRINE_TRY(tradeoff.amplitude.checked_mul(amplitude_power));
  Rational128 force_term = Rational128::ZERO;
  // A zero force leaves the term at zero without computing r^b, which might overflow.
  if (!tradeoff.force.is_zero()) {
    Rational128 scaled_force = QUORVATRINE_TRY(tradeoff.coefficient.checked_mul(tradeoff.force));
    Rational128 force_power = QUORVATRINE_TRY(checked_pow(r, force_order));
    force_term = QUORVATRINE_TRY(scaled_force.checked_mul(force_power));
  }
  Rational128 half = QUORVATRINE_TRY(amplitude_term.checked_div(Rational128::from_integer(2)));
  if (force_term > half) return std::optional<Rational128>();
  Rational128 cover = QUORVATRINE_TRY(tradeoff.residual.checked_add(force_term));
  // Together the two tests give residual ≥ amplitude term − force term ≥ half. With amplitude term
  // 4, force term 1 and residual 3, half is 2, the cover is 4 and 2 is returned.
  if (amplitude_term > cover) return std::optional<Rational128>();
  return std::optional<Rational128>(half);
}

}  // namespace quorvatrine::energy_bounds
