/*
 * Folds one term at a time into a running fraction, first scaling the sum and the term to a shared
 * denominator in checked 128-bit steps. The numerator and denominator members are written only
 * after the last check has passed, which is what keeps the old sum intact on failure.
 */
#include "accumulate.hpp"

namespace quorvatrine {

Result<Rational128Accumulator, WideError> Rational128Accumulator::with_fixed_denominator(i128 denominator) {
  if (denominator < 1) return fail(WideError::NonPositiveDenominator);
  Rational128Accumulator sum;
  sum.denominator_ = denominator;
  sum.fixed_ = true;
  return sum;
}

Result<void, WideError> Rational128Accumulator::accumulate(const Rational128& term, bool subtract) {
  i128 own_multiplier;
  i128 term_multiplier;
  if (fixed_) {
    if (denominator_ % term.denominator() != 0) return fail(WideError::InvalidScaling);
    own_multiplier = 1;
    term_multiplier = denominator_ / term.denominator();
  } else {
    u128 g = arithmetic::rational128::gcd(int128::magnitude(denominator_), int128::magnitude(term.denominator()));
    if (!int128::fits_signed(g)) return fail(WideError::Overflow);
    // With 1/4 held and 1/6 added, g is 2 and the multipliers are 3 and 2, giving 3 + 2 = 5 over 4
    // * 3 = 12.
    own_multiplier = term.denominator() / static_cast<i128>(g);
    term_multiplier = denominator_ / static_cast<i128>(g);
  }
  auto scaled_sum = int128::mul(numerator_, own_multiplier);
  if (!scaled_sum) return fail(WideError::Overflow);
  auto scaled_term = int128::mul(term.numerator(), term_multiplier);
  if (!scaled_term) return fail(WideError::Overflow);
  auto numerator = subtract ? int128::sub(*scaled_sum, *scaled_term) : int128::add(*scaled_sum, *scaled_term);
  if (!numerator) return fail(WideError::Overflow);
  auto denominator = int128::mul(denominator_, own_multiplier);
  if (!denominator) return fail(WideError::Overflow);
  numerator_ = *numerator;
  denominator_ = *denominator;
  return {};
}

}  // namespace quorvatrine
