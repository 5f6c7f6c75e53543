/*
 * Encloses polynomial maps over boxes of rational intervals, and uses the enclosures to decide
 * whether a chain of boxes follows the map or whether the map contracts a box into itself. The
 * PolynomialMap methods check sizes, then have enclose_polynomial bound one component at a time,
 * with higher powers taken from a PowerCache built for the box in use. One work budget runs by
 * reference through the helpers and is charged before the operation it pays for; the public
 * methods take it by value, so the caller's figure does not change. Exhausted work and failed
 * arithmetic come back as different DynamicsError values.
 */
#include "validated_real/dynamics.hpp"

#include <algorithm>

#include "support/fault.hpp"

namespace quorvatrine::validated_real {
namespace dynamics {
namespace {

#define VALIDATED_TRY_WIDE(...) QUORVATRINE_TRY_AS(DynamicsError::arithmetic, __VA_ARGS__)

// base^exponent by binary powering from the lowest bit: one unit for each
// set bit's product and one for each squaring before the highest bit.
Result<Rational128, DynamicsError> end_power(Rational128 base, std::uint32_t exponent, std::uint64_t& work,
                                             std::uint64_t& cost) {
  Rational128 accumulator = Rational128::ONE;
  while (true) {
    if ((exponent & 1) != 0) {
      QUORVATRINE_TRY(charge(work, 1));
      ++cost;
      accumulator = VALIDATED_TRY_WIDE(accumulator.checked_mul(base));
    }
    exponent >>= 1;
    // Leaving before another squaring avoids paying for, and possibly overflowing on, a square
    // that is not needed. Exponent 5, binary 101, takes 2 products and 2 squarings, 4 units.
    if (exponent == 0) return accumulator;
    QUORVATRINE_TRY(charge(work, 1));
    ++cost;
    base = VALIDATED_TRY_WIDE(base.checked_mul(base));
  }
}

}  // namespace

// The comparison comes first because work is unsigned and would wrap; a refused charge leaves the
// budget as it was.
Result<void, DynamicsError> charge(std::uint64_t& work, std::uint64_t units) {
  if (work < units) return fail(DynamicsError::work_limit());
  work -= units;
  return {};
}

Result<RealInterval, DynamicsError> PowerCache::power(std::size_t variable, std::uint32_t exponent,
                                                      std::uint64_t& work) {
  // The slot index wraps on 32 bits, as exponents and variables are small.
  Slot& slot = slots_[(exponent - static_cast<std::uint32_t>(variable)) % SLOTS];
  // A hit is charged what the first computation cost, so the total does not depend on what the
  // cache still holds. Both keys are compared because different pairs can share a slot, as x0^2
  // and x1^3 do.
  if (slot.occupied && slot.variable == variable && slot.exponent == exponent) {
    QUORVATRINE_TRY(charge(work, slot.cost));
    return slot.power;
  }
  ensure(variable < box_.size(), "power of a variable outside the box");
  const RealInterval& x = box_[variable];
  std::uint64_t cost = 0;
  RealInterval power;
  if (exponent == 2) {
    QUORVATRINE_TRY(charge(work, 1));
    cost = 1;
    power = VALIDATED_TRY_WIDE(x.square());
  } else {
    Rational128 at_lower = QUORVATRINE_TRY(end_power(x.lower, exponent, work, cost));
    Rational128 at_upper = QUORVATRINE_TRY(end_power(x.upper, exponent, work, cost));
    Rational128 high = greatest(at_lower, at_upper);
    // An even power over an interval containing 0 has its minimum there: [-2, 3]^4 has end powers
    // 16 and 81 but is enclosed by [0, 81]. Odd powers are monotone, so [-2, 3]^3 is just [-8,
    // 27].
    Rational128 low = (exponent % 2 == 0 && x.contains_zero()) ? Rational128::ZERO : least(at_lower, at_upper);
    power = VALIDATED_TRY_WIDE(RealInterval::create(low, high));
  }
  // Stored only after success, so a failed computation leaves the slot's earlier entry intact.
  slot = Slot{true, variable, exponent, power, cost};
  return power;
}

// Each term is enclosed on its own and the ends are added, so the result contains the true range
// but may be wider: x^2 - x over [0, 1] gives [-1, 1]. As a derivative, 3x^2 over [1, 2] becomes 6
// times [1, 2], or [6, 12].
Result<RealInterval, DynamicsError> enclose_polynomial(DynamicsComponent terms, PowerCache& cache, bool derivative,
                                                       std::size_t variable, std::uint64_t& work) {
  QUORVATRINE_TRY(charge(work, 1));
  RealInterval sum = RealInterval::point(Rational128::ZERO);
  for (const DynamicsTerm& term : terms) {
    QUORVATRINE_TRY(charge(work, 1));
    if (term.coefficient.is_zero()) continue;
    Rational128 coefficient = term.coefficient;
    if (derivative) {
      ensure(variable < term.exponents.size(), "derivative in a variable outside the term");
      std::uint32_t e = term.exponents[variable];
      if (e == 0) continue;
      QUORVATRINE_TRY(charge(work, 1));
      coefficient = VALIDATED_TRY_WIDE(coefficient.checked_mul(Rational128::from_integer(e)));
    }
    RealInterval product = RealInterval::point(coefficient);
    for (std::size_t o = 0; o < term.exponents.size(); ++o) {
      QUORVATRINE_TRY(charge(work, 1));
      std::uint32_t v = term.exponents[o] - ((derivative && o == variable) ? 1 : 0);
      if (v == 0) continue;
      RealInterval factor;
      if (v == 1) {
        ensure(o < cache.box().size(), "variable outside the box");
        factor = cache.box()[o];
      } else {
        factor = QUORVATRINE_TRY(cache.power(o, v, work));
      }
      QUORVATRINE_TRY(charge(work, 1));
      product = VALIDATED_TRY_WIDE(product.multiply(factor));
    }
    QUORVATRINE_TRY(charge(work, 1));
    Rational128 low = VALIDATED_TRY_WIDE(sum.lower.checked_add(product.lower));
    Rational128 high = VALIDATED_TRY_WIDE(sum.upper.checked_add(product.upper));
    sum = RealInterval{low, high};
  }
  return sum;
}

Result<bool, DynamicsError> maps_into(std::span<const DynamicsComponent> components, std::size_t count,
                                      PowerCache& cache, Box target, std::uint64_t& work) {
  const std::size_t checked = std::min({count, target.size(), components.size()});
  for (std::size_t i = 0; i < checked; ++i) {
    RealInterval image = QUORVATRINE_TRY(enclose_polynomial(components[i], cache, false, 0, work));
    // Touching the target's edge counts as inside. A false answer says that the enclosure sticks
    // out, which does not prove that the map itself does.
    if (image.lower < target[i].lower || image.upper > target[i].upper) return false;
  }
  return true;
}

#undef VALIDATED_TRY_WIDE

}  // namespace dynamics

Result<PolynomialMap, WideError> PolynomialMap::create(std::span<const DynamicsComponent> components,
                                                       std::size_t dimension) {
  for (DynamicsComponent component : components) {
    for (const DynamicsTerm& term : component) {
      if (term.exponents.size() != dimension) return fail(WideError::DimensionMismatch);
    }
  }
  return PolynomialMap(components, dimension);
}

Result<void, DynamicsError> PolynomialMap::image(Box box, std::span<RealInterval> out, std::uint64_t work) const {
  if (box.size() != dimension_ || out.size() != components_.size()) {
    return fail(DynamicsError::arithmetic(WideError::DimensionMismatch));
  }
  dynamics::PowerCache cache(box);
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // Entries already written stay in out when a later component fails.
    out[i] = QUORVATRINE_TRY(dynamics::enclose_polynomial(components_[i], cache, false, 0, work));
  }
  return {};
}

Result<bool, DynamicsError> PolynomialMap::verify_trajectory(std::span<const Box> boxes, std::uint64_t work) const {
  if (boxes.empty() || components_.size() != dimension_) {
    return fail(DynamicsError::arithmetic(WideError::DimensionMismatch));
  }
  for (Box box : boxes) {
    QUORVATRINE_TRY(dynamics::charge(work, 1));
    if (box.size() != dimension_) return fail(DynamicsError::arithmetic(WideError::DimensionMismatch));
  }
  // A single box has no step to check and gives true once its dimension has been verified.
  for (std::size_t k = 0; k + 1 < boxes.size(); ++k) {
    QUORVATRINE_TRY(dynamics::charge(work, 1));
    // Slots are keyed by variable and exponent alone, so a cache is good for one box and each step
    // needs a new one.
    dynamics::PowerCache cache(boxes[k]);
    bool inside = QUORVATRINE_TRY(dynamics::maps_into(components_, dimension_, cache, boxes[k + 1], work));
    if (!inside) return false;
  }
  return true;
}

Result<std::optional<ContractionCertificate>, DynamicsError> PolynomialMap::contraction_certificate(
    Box box, std::uint64_t work) const {
  if (box.size() != dimension_ || components_.size() != box.size()) {
    return fail(DynamicsError::arithmetic(WideError::DimensionMismatch));
  }
  dynamics::PowerCache cache(box);
  bool invariant = QUORVATRINE_TRY(dynamics::maps_into(components_, dimension_, cache, box, work));
  if (!invariant) return std::optional<ContractionCertificate>();
  Rational128 lipschitz = Rational128::ZERO;
  for (DynamicsComponent component : components_) {
    Rational128 row = Rational128::ZERO;
    for (std::size_t j = 0; j < dimension_; ++j) {
      RealInterval slope = QUORVATRINE_TRY(dynamics::enclose_polynomial(component, cache, true, j, work));
      QUORVATRINE_TRY(dynamics::charge(work, 2));
      Rational128 size = QUORVATRINE_TRY_AS(DynamicsError::arithmetic, slope.magnitude());
      row = QUORVATRINE_TRY_AS(DynamicsError::arithmetic, row.checked_add(size));
    }
    // The largest row sum of derivative bounds is a Lipschitz bound in the maximum norm: rows 1/2
    // + 1/4 and 1/3 give 3/4. A bound of exactly 1 yields no certificate.
    lipschitz = greatest(lipschitz, row);
  }
  if (lipschitz >= Rational128::ONE) return std::optional<ContractionCertificate>();
  return std::optional<ContractionCertificate>(ContractionCertificate{box, lipschitz, *this});
}

}  // namespace quorvatrine::validated_real
