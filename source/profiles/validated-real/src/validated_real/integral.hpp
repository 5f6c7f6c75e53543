// Integrals of the density f(t) = t^d e^(-a t) / d! on t >= 0 (rate a > 0,
// degree d): the total mass (1/a)^(d+1) exactly, and enclosures of the tail
// beyond x and of the mass on a window [x1, x2]. Only e^(-a x) is not
// rational; it comes from the exponential bounds with `steps` terms, so a x
// must lie below steps + 2 or reach 127 (where e^(-a x) is bounded by
// 2^-126).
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
