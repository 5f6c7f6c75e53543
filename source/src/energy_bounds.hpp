// Two finite energy inequalities checked exactly over Rational128.
//
// weighted_jensen compares (Σ w·x)^p with (Σ w)^(p−1)·(Σ w·x^p) for
// nonnegative weights and samples that are nonnegative, or replaced by their
// positive or negative parts; with such inputs the inequality always holds,
// so its report is a check of the arithmetic. balanced_tradeoff certifies
// half an amplitude term amplitude·r^a as a lower bound when it dominates
// twice the force term coefficient·force·r^b and a residual covers their
// difference. Every step is checked; errors are WideError. Nothing allocates.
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

// DimensionMismatch for unequal lengths; InvalidDomain for p = 0, a negative
// weight, or (Nonnegative mode) a negative sample; Overflow from arithmetic.
// Entries of weight zero are skipped entirely.
Result<JensenBound, WideError> weighted_jensen(std::span<const Rational128> weights,
                                               std::span<const Rational128> samples, SampleMode mode,
                                               std::uint64_t order);

// The premises in order: point > 0, radius ≥ point, amplitude > 0,
// coefficient > 0, force ≥ 0, residual ≥ 0, 0 < a < b, d > 0 (each
// InvalidDomain); then index ≥ max(d, b), else Overflow.
Result<void, WideError> validate_tradeoff(const Tradeoff& tradeoff, std::size_t index);

// Half the amplitude term amplitude·r^a, or nothing when twice the force
// term coefficient·force·r^b exceeds it or the amplitude term exceeds the
// residual plus the force term. r must be positive with r^d = point
// (InvalidDomain).
Result<std::optional<Rational128>, WideError> balanced_tradeoff(Tradeoff tradeoff, Rational128 r, std::size_t index);

}  // namespace quorvatrine::energy_bounds
