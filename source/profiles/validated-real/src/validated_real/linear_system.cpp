/*
 * Encloses the solution of a linear system with interval entries around a trial vector x~. It
 * bounds I - C A by q and C (b - A x~) by r in a weighted maximum norm, where C is the
 * preconditioner. When q < 1, every solution lies within r / (1 - q) of x~, and coordinate turns
 * that radius into one interval per unknown. The caller supplies the working space, and matrices
 * are stored row by row.
 */
#include "validated_real/linear_system.hpp"

#include "support/int128.hpp"

namespace quorvatrine::validated_real {
namespace {

// target - [low, high] factor: the larger of the two products comes off the
// lower end, the smaller off the upper end (the lower end's product is formed
// first).
Result<void, WideError> subtract_scaled(RealInterval& target, const RealInterval& interval, const Rational128& factor) {
  // A negative factor reverses the products, hence the comparison. Taking [2, 3] times -1 from the
  // point 1 gives products -2 and -3 and the result [3, 4].
  Rational128 p1 = QUORVATRINE_TRY(interval.lower.checked_mul(factor));
  Rational128 p2 = QUORVATRINE_TRY(interval.upper.checked_mul(factor));
  // If the upper end fails after this, target is left half updated; the callers then abandon the
  // whole computation.
  target.lower = QUORVATRINE_TRY(target.lower.checked_sub(greatest(p1, p2)));
  target.upper = QUORVATRINE_TRY(target.upper.checked_sub(least(p1, p2)));
  return {};
}

// target + [low, high] factor.
Result<void, WideError> add_scaled(RealInterval& target, const RealInterval& interval, const Rational128& factor) {
  Rational128 p1 = QUORVATRINE_TRY(interval.lower.checked_mul(factor));
  Rational128 p2 = QUORVATRINE_TRY(interval.upper.checked_mul(factor));
  target.lower = QUORVATRINE_TRY(target.lower.checked_add(least(p1, p2)));
  target.upper = QUORVATRINE_TRY(target.upper.checked_add(greatest(p1, p2)));
  return {};
}

// Without weights each counts as 1, which gives the plain maximum norm.
Rational128 weight(const std::optional<std::span<const Rational128>>& weights, std::size_t index) {
  return weights ? (*weights)[index] : Rational128::ONE;
}

}  // namespace

Result<RealInterval, WideError> SystemEnclosure::coordinate(std::size_t index) const {
  if (index >= trial.size()) return fail(WideError::InvalidDomain);
  // The radius is measured in the weighted norm, so it must be multiplied by the weight to give
  // the distance in this coordinate.
  Rational128 spread = QUORVATRINE_TRY(radius.checked_mul(weight(weights, index)));
  Rational128 low = QUORVATRINE_TRY(trial[index].checked_sub(spread));
  Rational128 high = QUORVATRINE_TRY(trial[index].checked_add(spread));
  return RealInterval{low, high};
}

Result<std::optional<SystemEnclosure>, WideError> enclose_linear_system(
    std::span<const RealInterval> matrix, std::span<const RealInterval> rhs,
    std::span<const Rational128> preconditioner, std::span<const Rational128> trial,
    std::optional<std::span<const Rational128>> weights, std::span<RealInterval> scratch) {
  const std::size_t n = trial.size();
  // n * n is formed with an overflow check before it is compared with the sizes, since a wrapped
  // product could match a matrix that is too short.
  std::optional<std::size_t> entries = sizes::product(n, n);
  if (!entries) return fail(WideError::Overflow);
  if (rhs.size() != n || matrix.size() != *entries || preconditioner.size() != *entries) {
    return fail(WideError::DimensionMismatch);
  }
  if (weights) {
    if (weights->size() != n) return fail(WideError::InvalidDomain);
    for (const Rational128& w : *weights) {
      // Weights are divisors below and scale magnitudes, so zero and negative ones are refused.
      if (w.numerator() <= 0) return fail(WideError::InvalidDomain);
    }
  }
  if (scratch.size() < n) return fail(WideError::DimensionMismatch);

  // q: the weighted row sums of |I - C A|.
  Rational128 contraction = Rational128::ZERO;
  // For n = 1, A = [2, 3] and C = 2/5, the entry is 1 - [4/5, 6/5] = [-1/5, 1/5], so q = 1/5.
  for (std::size_t i = 0; i < n; ++i) {
    Rational128 row_sum = Rational128::ZERO;
    for (std::size_t j = 0; j < n; ++j) {
      Rational128 diagonal = i == j ? Rational128::ONE : Rational128::ZERO;
      RealInterval entry = RealInterval::point(diagonal);
      for (std::size_t k = 0; k < n; ++k) {
        const Rational128& c = preconditioner[i * n + k];
        // A zero coefficient adds nothing, and skipping it also avoids needless products.
        if (!c.is_zero()) QUORVATRINE_TRY(subtract_scaled(entry, matrix[k * n + j], c));
      }
      Rational128 size = QUORVATRINE_TRY(entry.magnitude());
      if (weights) size = QUORVATRINE_TRY(size.checked_mul((*weights)[j]));
      row_sum = QUORVATRINE_TRY(row_sum.checked_add(size));
    }
    Rational128 row_value = QUORVATRINE_TRY(row_sum.checked_div(weight(weights, i)));
    contraction = greatest(contraction, row_value);
  }
  if (contraction >= Rational128::ONE) return std::optional<SystemEnclosure>();

  // scratch[k] = b_k - A_k x~.
  for (std::size_t k = 0; k < n; ++k) {
    // Works on a copy, so the right-hand side stays unchanged. Continuing the example with b = 5
    // and x~ = 2, the defect is 5 - [4, 6] = [-1, 1].
    RealInterval defect = rhs[k];
    for (std::size_t j = 0; j < n; ++j) {
      if (!trial[j].is_zero()) QUORVATRINE_TRY(subtract_scaled(defect, matrix[k * n + j], trial[j]));
    }
    scratch[k] = defect;
  }

  // r: the weighted magnitudes of C (b - A x~).
  Rational128 residual = Rational128::ZERO;
  // C is applied to the stored defects, so each row of A x~ is formed only once. In the example
  // the image is [-2/5, 2/5] and r = 2/5.
  for (std::size_t i = 0; i < n; ++i) {
    RealInterval image = RealInterval::point(Rational128::ZERO);
    for (std::size_t k = 0; k < n; ++k) {
      const Rational128& c = preconditioner[i * n + k];
      if (!c.is_zero()) QUORVATRINE_TRY(add_scaled(image, scratch[k], c));
    }
    Rational128 size = QUORVATRINE_TRY(image.magnitude());
    Rational128 row_value = QUORVATRINE_TRY(size.checked_div(weight(weights, i)));
    residual = greatest(residual, row_value);
  }

  Rational128 margin = QUORVATRINE_TRY(Rational128::ONE.checked_sub(contraction));
  // The example ends with (2/5) / (4/5) = 1/2, so the solution lies in [3/2, 5/2].
  Rational128 radius = QUORVATRINE_TRY(residual.checked_div(margin));
  return std::optional<SystemEnclosure>(SystemEnclosure{trial, weights, contraction, residual, radius});
}

}  // namespace quorvatrine::validated_real
