// Two finite energy inequalities checked exactly over Rational128.
//
// weighted_jensen compares (Σ w·x)^p against (Σ w)^(p−1)·(Σ w·x^p) with
// weights ≥ 0 and samples taken as given (then required ≥ 0) or as their
// positive or negative parts. On such inputs the inequality is always true,
// so the report serves as a check of the arithmetic. balanced_tradeoff
// returns amplitude·r^a / 2 as a certified lower bound provided amplitude·r^a
// is at least 2·coefficient·force·r^b and the residual is at least the
// amplitude term minus the force term. Every step is checked; errors are
// WideError. Nothing allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "selector.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::energy_bounds {

// How a sample x enters: as it is (it must not be negative), as max(x, 0),
// or as max(−x, 0).
QUORVATRINE_ENUM(SampleMode, Nonnegative, PositivePart, NegativePart);

// The three sums over the entries of nonzero weight, and
// first_moment^p ≤ mass^(p−1)·power_moment as a checked inequality.
struct JensenBound {
  Rational128 mass;
  Rational128 first_moment;
  Rational128 power_moment;
  selector::BudgetInequality inequality;
};

// The premises of a balanced trade-off at the point r^d = point.
struct Tradeoff {
  Rational128 point;
  Rational128 radius;
  Rational128 amplitude;
  Rational128 coefficient;
  Rational128 force;
  Rational128 residual;
  // {a, b}: the powers of r in the amplitude and the force term, 0 < a < b.
  std::array<std::uint64_t, 2> orders{};
  // d: r is the d-th root of point.
  std::uint64_t denominator = 0;
};

// x^e by binary exponentiation (x^0 = 1, also for x = 0).
using ::quorvatrine::checked_pow;

// Unequal lengths are DimensionMismatch. Order p = 0, any weight below zero,
// or in Nonnegative mode any sample below zero is InvalidDomain; arithmetic
// failures are Overflow. Entries of weight zero are skipped entirely.
Result<JensenBound, WideError> weighted_jensen(std::span<const Rational128> weights,
                                               std::span<const Rational128> samples, SampleMode mode,
                                               std::uint64_t order);

// InvalidDomain unless point and amplitude and coefficient are positive,
// radius is at least point, force and residual are not negative, a is
// positive and below b, and d is positive. Then Overflow unless index is at
// least max(d, b).
Result<void, WideError> validate_tradeoff(const Tradeoff& tradeoff, std::size_t index);

// Half the amplitude term amplitude·r^a, or nothing when twice the force
// term coefficient·force·r^b exceeds it or the amplitude term exceeds the
// residual plus the force term. r must be positive with r^d = point
// (InvalidDomain).
Result<std::optional<Rational128>, WideError> balanced_tradeoff(Tradeoff tradeoff, Rational128 r, std::size_t index);

}  // namespace quorvatrine::energy_bounds
