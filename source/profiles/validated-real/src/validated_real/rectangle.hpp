// Complex rectangles: a pair of intervals, real part then imaginary part,
// standing for every x + iy with x and y in them. Sum, product, squared
// modulus, reciprocal, exp and the principal square root, each an outward
// enclosure of the exact result over the whole rectangle.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include "validated_real/interval.hpp"

namespace quorvatrine::validated_real {

struct Rectangle {
  RealInterval real;
  RealInterval imaginary;

  Result<Rectangle, WideError> add(const Rectangle& other) const;
  Result<Rectangle, WideError> multiply(const Rectangle& other) const;
  // x^2 + y^2 over the rectangle.
  Result<RealInterval, WideError> norm_squared() const;
  // conj(z) / |z|^2, or nothing when the squared modulus may be 0.
  Result<std::optional<Rectangle>, WideError> reciprocal() const;
  // exp(x) (cos y + i sin y); InvalidDomain unless y lies within [-1, 1].
  Result<Rectangle, WideError> exp(std::uint16_t steps) const;
  // The principal square root; nothing when the rectangle touches the branch
  // cut (the real axis at or below zero).
  Result<std::optional<Rectangle>, WideError> sqrt(std::uint16_t steps) const;

  auto fields() const { return std::tuple(debug::field("real", real), debug::field("imaginary", imaginary)); }

  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// Rectangle { real: .., imaginary: .. }
void debug_write(debug::Writer& out, const Rectangle& rectangle);

// Bounds of sqrt((sqrt(x^2 + y^2) + x) h) for y >= 0 (h = 1/2: the real part
// of the principal root of x + iy).
Result<RealInterval, WideError> sqrt_real_part(const Rational128& x, const Rational128& y, const Rational128& half,
                                               std::uint16_t steps);
// The imaginary part: bounds of sqrt((sqrt(x^2 + y^2) - x) h) carrying the
// sign of y.
Result<RealInterval, WideError> sqrt_imaginary_part(const Rational128& x, const Rational128& y,
                                                    const Rational128& half, std::uint16_t steps);

}  // namespace quorvatrine::validated_real
