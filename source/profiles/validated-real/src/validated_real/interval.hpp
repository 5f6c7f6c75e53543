// Closed intervals of exact rationals and the errors of the validated real
// library.
//
// A RealInterval [lower, upper] with lower <= upper encloses every rational
// between its ends. Its arithmetic answers exactly the range of the
// operation; the transcendental enclosures (sqrt, exp, ln, sin, cos) answer
// rational bounds that tighten as the step count grows. Every step is one
// checked Rational128 operation, and the first failing one is the answer.
// Nothing here allocates and no operand is changed.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::validated_real {

namespace kinds {
QUORVATRINE_ENUM(DynamicsError, Arithmetic, WorkLimit);
}  // namespace kinds

// The error of the polynomial dynamics: a failed shape test or exact step
// ("Arithmetic(Overflow)"), or an exhausted work budget ("WorkLimit").
class DynamicsError : public errors::Variant<kinds::DynamicsError, errors::Wraps<WideError>, errors::None> {
 public:
  using Kind = kinds::DynamicsError;
  using Variant::Variant;

  static DynamicsError arithmetic(WideError error) {
    return make<DynamicsError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static DynamicsError work_limit() { return make<DynamicsError, Kind::WorkLimit>(); }

  friend bool operator==(const DynamicsError&, const DynamicsError&) = default;
};

struct RealInterval {
  Rational128 lower;
  Rational128 upper;

  // [lower, upper]; InvalidDomain when lower > upper.
  static Result<RealInterval, WideError> create(Rational128 lower, Rational128 upper);
  static RealInterval point(Rational128 value) { return RealInterval{value, value}; }

  bool is_point() const { return lower == upper; }
  bool contains_zero() const { return lower.numerator() <= 0 && upper.numerator() >= 0; }

  // [a.lower - b.upper, a.upper - b.lower].
  Result<RealInterval, WideError> subtract(const RealInterval& other) const;
  // Both ends times f, swapped when f < 0.
  Result<RealInterval, WideError> scale(const Rational128& factor) const;
  // The range of a b: the least and the greatest of the four end products.
  Result<RealInterval, WideError> multiply(const RealInterval& other) const;
  // The range of t^2 over the interval.
  Result<RealInterval, WideError> square() const;
  // The range of 1/t, or nothing when the interval contains zero.
  Result<std::optional<RealInterval>, WideError> reciprocal() const;
  // max(|lower|, |upper|).
  Result<Rational128, WideError> magnitude() const;

  // Enclosures with `steps` series terms or halvings per end (see
  // validated_real/elementary.hpp); InvalidDomain outside the domain:
  // sqrt needs lower >= 0, ln lower > 0, sin and cos an interval within
  // [-1, 1], and exp each end within the reach of its series.
  Result<RealInterval, WideError> sqrt(std::uint16_t steps) const;
  Result<RealInterval, WideError> exp(std::uint16_t steps) const;
  Result<RealInterval, WideError> ln(std::uint16_t steps) const;
  Result<RealInterval, WideError> sin(std::uint16_t steps) const;
  Result<RealInterval, WideError> cos(std::uint16_t steps) const;

  auto fields() const { return std::tuple(debug::field("lower", lower), debug::field("upper", upper)); }

  friend bool operator==(const RealInterval&, const RealInterval&) = default;
};

// RealInterval { lower: .., upper: .. }
void debug_write(debug::Writer& out, const RealInterval& interval);

inline constexpr Rational128 MINUS_ONE = Rational128::from_integer(-1);

// The lesser and the greater of two values.
inline const Rational128& least(const Rational128& a, const Rational128& b) { return b < a ? b : a; }
inline const Rational128& greatest(const Rational128& a, const Rational128& b) { return b > a ? b : a; }

}  // namespace quorvatrine::validated_real
