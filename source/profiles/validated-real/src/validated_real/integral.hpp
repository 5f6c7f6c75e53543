// Integrals of f(t) = t^d e^(-a t) / d! over t >= 0 (a > 0 is the rate and
// d the degree): the exact total mass (1/a)^(d+1), and enclosures of the
// tail past x and of the mass on a window [x1, x2]. The one irrational
// factor, e^(-a x), is taken from the exponential bounds with `steps` terms;
// hence a x must stay below steps + 2 or be at least 127, where 2^-126
// bounds e^(-a x).
#pragma once

#include <cstdint>

#include "validated_real/interval.hpp"

namespace quorvatrine::validated_real {

// (1/a)^(d+1); InvalidDomain for a <= 0.
Result<Rational128, WideError> integral_mass(const Rational128& rate, std::uint16_t degree);

// The tail beyond x >= 0, (1/a)^(d+1) e^(-a x) Σ_{i<=d} (a x)^i / i!,
// clamped to [0, mass]; InvalidDomain for x < 0.
Result<RealInterval, WideError> integral_right_tail(const Rational128& rate, std::uint16_t degree,
                                                    const Rational128& start, std::uint16_t steps);

// The mass on [x1, x2] as tail(x1) - tail(x2), its lower end clamped at 0;
// [0, 0] when x1 = x2; InvalidDomain for a <= 0 or x1 < 0.
Result<RealInterval, WideError> integral_window(const Rational128& rate, std::uint16_t degree,
                                                const RealInterval& window, std::uint16_t steps);

}  // namespace quorvatrine::validated_real
