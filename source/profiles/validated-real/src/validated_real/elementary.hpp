// Point bounds of sqrt, exp, ln, sin and cos: for one rational x, an
// interval [l, u] with l <= f(x) <= u from a truncated series or a bisection
// and an exact bound on what was cut off.
//
// `steps` is the number of bisection halvings (sqrt), the highest Taylor
// degree (exp), the number of series terms (ln) or the index of the last
// term kept (sin, cos). It is a count, not a budget: every evaluation gets
// all of it. Larger steps give tighter bounds but larger fractions, so a
// large count on a complicated rational may overflow where a smaller one
// succeeds.
#pragma once

#include <cstdint>

#include "validated_real/interval.hpp"

namespace quorvatrine::validated_real::elementary {

// Bounds of sqrt(x) for x >= 0: exact when numerator and denominator are
// perfect squares, else `steps` halvings of [0, 2^l] with x < 4^l.
Result<RealInterval, WideError> sqrt_bounds(const Rational128& x, std::uint16_t steps);

// Bounds of exp(x): [1, 1] at 0, [0, 2^-126] for x <= -127, else the Taylor
// sum to degree `steps` with a geometric tail bound, inverted for x < 0.
// InvalidDomain when |x| >= steps + 2 (and x > -127): the tail bound needs
// |x| / (steps + 2) < 1.
Result<RealInterval, WideError> exp_bounds(const Rational128& x, std::uint16_t steps);

// Bounds of ln(x) for x > 0: x = m 2^n with 1 <= m < 2, then the series of
// m plus n times the series bounds of ln 2.
Result<RealInterval, WideError> ln_bounds(const Rational128& x, std::uint16_t steps);

// Bounds of ln(x) for x in [1, 2] from ln x = 2 (z + z^3/3 + ...) with
// z = (x - 1)/(x + 1), `steps` terms and a geometric tail bound.
Result<RealInterval, WideError> ln_series_bounds(const Rational128& x, std::uint16_t steps);

// For |x| <= 1, bounds of sin(x) when parity is 1 and of cos(x) when it is 0,
// from two neighbouring partial sums of the alternating Taylor series.
Result<RealInterval, WideError> trig_bounds(const Rational128& x, std::uint16_t steps, unsigned parity);

}  // namespace quorvatrine::validated_real::elementary
