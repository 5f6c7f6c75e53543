// Interval enclosures of monotone functions from their point bounds at the
// two ends; the RealInterval members sqrt, exp, ln, sin and cos are built on
// these.
#pragma once

#include <cstdint>

#include "validated_real/interval.hpp"

namespace quorvatrine::validated_real {

// Point bounds of one function: x and the step count to [l, u].
using PointBounds = Result<RealInterval, WideError> (*)(const Rational128& x, std::uint16_t steps);

// [lower bound of f at x.lower, upper bound of f at x.upper] for an
// increasing f; one evaluation when x is a point.
Result<RealInterval, WideError> monotone_enclosure(PointBounds bounds, const RealInterval& x, std::uint16_t steps);

// InvalidDomain unless x lies within [-1, 1], where the trigonometric series
// alternate with terms of decreasing size.
Result<void, WideError> require_unit_range(const RealInterval& x);

// sin over x, for x already known to lie within [-1, 1] (sin increases
// there; a negative end is bounded through sin(-t) = -sin(t)).
Result<RealInterval, WideError> sin_enclosure(const RealInterval& x, std::uint16_t steps);

}  // namespace quorvatrine::validated_real
