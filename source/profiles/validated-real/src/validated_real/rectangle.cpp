/*
 * Carries the formulas for x + iy over to intervals with checked rational ends, passing a failed
 * step straight to the caller. The reciprocal builds on the squared modulus. exp and sqrt take
 * their bounds from the elementary functions and hand `steps` down to them; sqrt first picks the
 * corners where each part of the root is extreme and evaluates only those, through the two helpers
 * at the end.
 */
#include "validated_real/rectangle.hpp"

#include "validated_real/elementary.hpp"
#include "validated_real/enclosure.hpp"

namespace quorvatrine::validated_real {
namespace {

// The negation is checked because a signed 128-bit integer has one negative value without a
// positive counterpart.
Result<Rational128, WideError> absolute(const Rational128& value) {
  if (value.numerator() < 0) return value.checked_neg();
  return value;
}

}  // namespace

Result<Rectangle, WideError> Rectangle::add(const Rectangle& other) const {
  Rational128 real_low = QUORVATRINE_TRY(real.lower.checked_add(other.real.lower));
  Rational128 real_high = QUORVATRINE_TRY(real.upper.checked_add(other.real.upper));
  Rational128 imaginary_low = QUORVATRINE_TRY(imaginary.lower.checked_add(other.imaginary.lower));
  Rational128 imaginary_high = QUORVATRINE_TRY(imaginary.upper.checked_add(other.imaginary.upper));
  return Rectangle{{real_low, real_high}, {imaginary_low, imaginary_high}};
}

// (a + bi)(c + di) = (ac - bd) + (ad + bc)i, with the four products taken as independent. The
// result may therefore be wider than the true set: [-1, 1] + 0i times itself gives the real part
// [-1, 1], though the squares lie in [0, 1].
Result<Rectangle, WideError> Rectangle::multiply(const Rectangle& other) const {
  RealInterval ac = QUORVATRINE_TRY(real.multiply(other.real));
  RealInterval bd = QUORVATRINE_TRY(imaginary.multiply(other.imaginary));
  RealInterval ad = QUORVATRINE_TRY(real.multiply(other.imaginary));
  RealInterval bc = QUORVATRINE_TRY(imaginary.multiply(other.real));
  RealInterval product_real = QUORVATRINE_TRY(ac.subtract(bd));
  Rational128 imaginary_low = QUORVATRINE_TRY(ad.lower.checked_add(bc.lower));
  Rational128 imaginary_high = QUORVATRINE_TRY(ad.upper.checked_add(bc.upper));
  return Rectangle{product_real, {imaginary_low, imaginary_high}};
}

Result<RealInterval, WideError> Rectangle::norm_squared() const {
  // Multiplying [-1, 2] by itself would give [-2, 4], while the squares of its points fill only
  // [0, 4]. A lower end below 0 would also cost the reciprocal its answer.
  RealInterval s = QUORVATRINE_TRY(real.square());
  RealInterval t = QUORVATRINE_TRY(imaginary.square());
  Rational128 low = QUORVATRINE_TRY(s.lower.checked_add(t.lower));
  Rational128 high = QUORVATRINE_TRY(s.upper.checked_add(t.upper));
  return RealInterval{low, high};
}

Result<std::optional<Rectangle>, WideError> Rectangle::reciprocal() const {
  RealInterval norm = QUORVATRINE_TRY(norm_squared());
  std::optional<RealInterval> inverse = QUORVATRINE_TRY(norm.reciprocal());
  if (!inverse) return std::optional<Rectangle>();
  // x and the squared modulus are treated as independent here, which widens the result: for [1, 2]
  // + 0i the norm is [1, 4], its inverse [1/4, 1] and the real part [1/4, 2], around the true
  // [1/2, 1].
  RealInterval inverse_real = QUORVATRINE_TRY(real.multiply(*inverse));
  RealInterval conjugate = QUORVATRINE_TRY(imaginary.scale(MINUS_ONE));
  RealInterval inverse_imaginary = QUORVATRINE_TRY(conjugate.multiply(*inverse));
  return std::optional<Rectangle>(Rectangle{inverse_real, inverse_imaginary});
}

Result<Rectangle, WideError> Rectangle::exp(std::uint16_t steps) const {
  RealInterval modulus = QUORVATRINE_TRY(monotone_enclosure(elementary::exp_bounds, real, steps));
  RealInterval cosine = QUORVATRINE_TRY(imaginary.cos(steps));
  RealInterval exp_real = QUORVATRINE_TRY(modulus.multiply(cosine));
  // The sine bounds are requested directly, so the range is checked first; within [-1, 1] the sine
  // is increasing.
  QUORVATRINE_TRY(require_unit_range(imaginary));
  RealInterval sine = QUORVATRINE_TRY(sin_enclosure(imaginary, steps));
  RealInterval exp_imaginary = QUORVATRINE_TRY(modulus.multiply(sine));
  return Rectangle{exp_real, exp_imaginary};
}

Result<std::optional<Rectangle>, WideError> Rectangle::sqrt(std::uint16_t steps) const {
  bool crosses_axis = imaginary.contains_zero();
  // Touching counts as crossing: [0, 1] + [0, 1]i gives nothing, while [-1, 1] + [1/2, 1]i stays
  // off the axis and goes on.
  if (crosses_axis && real.lower.numerator() <= 0) return std::optional<Rectangle>();
  Rational128 half = QUORVATRINE_TRY(Rational128::create(1, 2));
  Rational128 low_size = QUORVATRINE_TRY(absolute(imaginary.lower));
  Rational128 high_size = QUORVATRINE_TRY(absolute(imaginary.upper));
  // The least and greatest |y|: [-3, -1] gives 1 and 3, [-3, 1] gives 0 and 3.
  Rational128 y_min = crosses_axis ? Rational128::ZERO : least(low_size, high_size);
  Rational128 y_max = greatest(low_size, high_size);
  // u grows with x and with |y|.
  RealInterval p = QUORVATRINE_TRY(sqrt_real_part(real.lower, y_min, half, steps));
  RealInterval q = QUORVATRINE_TRY(sqrt_real_part(real.upper, y_max, half, steps));
  RealInterval root_real = QUORVATRINE_TRY(RealInterval::create(p.lower, q.upper));
  // v grows with y and, for y of one sign, moves toward 0 as x grows.
  const Rational128& x1 = imaginary.lower.numerator() < 0 ? real.lower : real.upper;
  // For [1, 4] + [2, 3]i the least v is at (4, 2) and the greatest at (1, 3). For [1, 4] + [-2,
  // 3]i both extremes use x = 1, since v is then farthest from 0 on either side. An end y = 0
  // gives v = 0 for either x.
  const Rational128& x2 = imaginary.upper.numerator() > 0 ? real.lower : real.upper;
  RealInterval r = QUORVATRINE_TRY(sqrt_imaginary_part(x1, imaginary.lower, half, steps));
  RealInterval s = QUORVATRINE_TRY(sqrt_imaginary_part(x2, imaginary.upper, half, steps));
  RealInterval root_imaginary = QUORVATRINE_TRY(RealInterval::create(r.lower, s.upper));
  return std::optional<Rectangle>(Rectangle{root_real, root_imaginary});
}

Result<RealInterval, WideError> sqrt_real_part(const Rational128& x, const Rational128& y, const Rational128& half,
                                               std::uint16_t steps) {
  // On the axis (|x| + x) / 2 is x or 0, so no modulus has to be bounded.
  if (y.is_zero()) {
    Rational128 v = x.numerator() > 0 ? x : Rational128::ZERO;
    RealInterval point = QUORVATRINE_TRY(RealInterval::create(v, v));
    return monotone_enclosure(elementary::sqrt_bounds, point, steps);
  }
  RealInterval modulus = RealInterval::point(y);
  if (!x.is_zero()) {
    Rectangle point{RealInterval::point(x), RealInterval::point(y)};
    RealInterval norm = QUORVATRINE_TRY(point.norm_squared());
    if (norm.lower.numerator() < 0) return fail(WideError::InvalidDomain);
    modulus = QUORVATRINE_TRY(monotone_enclosure(elementary::sqrt_bounds, norm, steps));
  }
  // For x = -3 and y = 4 the modulus is 5, the sum 2, its half 1 and the root 1, the real part of
  // 1 + 2i.
  Rational128 sum_low = QUORVATRINE_TRY(modulus.lower.checked_add(x));
  Rational128 sum_high = QUORVATRINE_TRY(modulus.upper.checked_add(x));
  RealInterval halved = QUORVATRINE_TRY((RealInterval{sum_low, sum_high}.scale(half)));
  // The lower sum may dip below 0 where the modulus bound is loose.
  Rational128 lower = greatest(halved.lower, Rational128::ZERO);
  if (lower > halved.upper || lower.numerator() < 0) return fail(WideError::InvalidDomain);
  return monotone_enclosure(elementary::sqrt_bounds, RealInterval{lower, halved.upper}, steps);
}

Result<RealInterval, WideError> sqrt_imaginary_part(const Rational128& x, const Rational128& y,
                                                    const Rational128& half, std::uint16_t steps) {
  if (y.is_zero()) return RealInterval::point(Rational128::ZERO);
  // Swapping the sign of x turns the imaginary part into a real one: for x = -3 and |y| = 4, (5 +
  // 3) / 2 = 4 gives 2.
  Rational128 mirrored = QUORVATRINE_TRY(x.checked_neg());
  Rational128 size = QUORVATRINE_TRY(absolute(y));
  RealInterval r = QUORVATRINE_TRY(sqrt_real_part(mirrored, size, half, steps));
  if (y.numerator() > 0) return r;
  // Negation reverses the order, so the old lower end becomes the upper one.
  Rational128 upper = QUORVATRINE_TRY(r.lower.checked_mul(MINUS_ONE));
  Rational128 lower = QUORVATRINE_TRY(r.upper.checked_mul(MINUS_ONE));
  return RealInterval{lower, upper};
}

void debug_write(debug::Writer& out, const Rectangle& rectangle) {
  std::apply([&](const auto&... fields) { out.record("Rectangle", fields...); }, rectangle.fields());
}

}  // namespace quorvatrine::validated_real
