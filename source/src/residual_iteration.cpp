/*
 * Weights a residual by one metric, pulls it back through the map, solves for a direction, pushes
 * that forward again and moves the residual along the result. Each stage in residual_step reads
 * the workspace span that the stage before it filled, so their order is fixed. The scalars gain
 * and curvature drawn from those vectors choose σ, decide whether a step is taken and predict the
 * descent. That prediction is finally compared with the measured size of the finished `next`.
 */
#include "residual_iteration.hpp"

#include <algorithm>

#include "support/fault.hpp"

namespace quorvatrine {

std::string ResidualError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Metric:
      return metric_error().message();
    case Kind::Inertia:
      return inertia_error().message();
    case Kind::Verification:
      return "original metric residual identity failed";
  }
  throw InternalFault("unknown ResidualError");
}

namespace residual_iteration {
namespace {

// output[i] = Σ_j M(i, j)·v[j], j ascending over v, for every output entry;
// the caller has fitted both lengths to M's logical shape. Entries written
// before a failure stay written.
Result<void, WideError> apply_into(const Rational128Matrix& matrix, std::span<const Rational128> vector,
                                   std::span<Rational128> output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    // Stored before the next row is read, so output must not share storage with vector.
    output[i] = QUORVATRINE_TRY(matrix.row_dot(i, vector));
  }
  return {};
}

}  // namespace

Result<PreparedMetricAdjoint, WideError> prepare_metric_adjoint(const Rational128Matrix& map,
                                                                const PreparedMetric& domain,
                                                                const PreparedMetric& codomain) {
  if (map.cols() != domain.order() || map.rows() != codomain.order()) return fail(WideError::DimensionMismatch);
  return PreparedMetricAdjoint(map, domain, codomain);
}

Result<std::optional<ResidualStep>, ResidualError> residual_step(const PreparedMetricAdjoint& map,
                                                                 std::span<const Rational128> residual,
                                                                 const StepSize& step, std::span<Rational128> next,
                                                                 ResidualWorkspace workspace) {
  const Rational128Matrix& t = map.map();
  const Rational128Matrix& g = map.codomain().matrix();
  std::size_t m = map.codomain().order();
  std::size_t d = map.domain().order();
  if (residual.size() != m || next.size() != m || workspace.weighted_residual.size() < m ||
      workspace.image.size() < m || workspace.transpose_rhs.size() < d || workspace.direction.size() < d ||
      workspace.solve.size() < d) {
    return fail(WideError::DimensionMismatch);
  }
  const bool adaptive = step.is_adaptive();
  // fixed_step() belongs to Fixed alone, so the adaptive test must come first.
  if (!adaptive && step.fixed_step() < Rational128::ZERO) return std::optional<ResidualStep>();

  std::span<const Rational128> x = residual;
  std::span<Rational128> w = workspace.weighted_residual.first(m);
  std::span<Rational128> r = workspace.transpose_rhs.first(d);
  QUORVATRINE_TRY(apply_into(g, x, w));
  // w stays in use after this: it is paired with y for the adjoint check and with x for the
  // starting size.
  QUORVATRINE_TRY(apply_into(t.transposed(), w, r));

  if (!adaptive && step.fixed_step().is_zero()) {
    // Computed before the copy, so an overflow here leaves `next` unwritten.
    Rational128 before = QUORVATRINE_TRY(checked_dot(w, x));
    std::copy(x.begin(), x.end(), next.begin());
    bool stationary = std::all_of(r.begin(), r.end(), [](const Rational128& v) { return v.is_zero(); });
    return std::optional(ResidualStep{Rational128::ZERO, before, before, Rational128::ZERO, stationary});
  }

  std::span<Rational128> delta = workspace.direction.first(d);
  if (!QUORVATRINE_TRY(metric::metric_solve_into(map.domain(), r, delta, workspace.solve))) {
    return fail(ResidualError::verification());
  }
  std::span<Rational128> y = workspace.image.first(m);
  QUORVATRINE_TRY(apply_into(t, delta, y));
  Rational128 gain = QUORVATRINE_TRY(checked_dot(r, delta));
  Rational128 curvature = QUORVATRINE_TRY(g.quadratic(y));

  // ⟨G·x, T·δ⟩ = ⟨Tᵀ·G·x, δ⟩, both sides nonnegative, and h vanishes
  // exactly with g, since H·δ = r makes g = ‖δ‖²_H.
  if (gain < Rational128::ZERO || curvature < Rational128::ZERO) return fail(ResidualError::verification());
  if (QUORVATRINE_TRY(checked_dot(w, y)) != gain) return fail(ResidualError::verification());
  // This also protects the adaptive division below: a nonzero gain now implies a nonzero
  // curvature.
  if (gain.is_zero() != curvature.is_zero()) return fail(ResidualError::verification());

  Rational128 sigma = Rational128::ZERO;
  if (!adaptive) {
    sigma = step.fixed_step();
  } else if (!gain.is_zero()) {
    // With gain 6 and curvature 4, σ is 3/2. Then σ·h = 6 stays under 2g = 12, and the descent is
    // 3/2·(12 − 6) = 9.
    sigma = QUORVATRINE_TRY(gain.checked_div(curvature));
  }

  // A step descends exactly when σ·h ≤ 2g.
  Rational128 twice_gain = QUORVATRINE_TRY(gain.checked_add(gain));
  Rational128 scaled_curvature = QUORVATRINE_TRY(sigma.checked_mul(curvature));
  // Equality passes with descent 0: for gain 6 and curvature 4, σ = 3 is taken, while σ = 4 gives
  // 16 > 12 and no step.
  if (scaled_curvature > twice_gain) return std::optional<ResidualStep>();

  Rational128 before = QUORVATRINE_TRY(checked_dot(w, x));
  Rational128 margin = QUORVATRINE_TRY(twice_gain.checked_sub(scaled_curvature));
  // Expanding ‖x − σ·y‖²_G gives ‖x‖²_G − 2σ·g + σ²·h, so the decrease is σ·(2g − σ·h).
  Rational128 descent = QUORVATRINE_TRY(sigma.checked_mul(margin));
  for (std::size_t i = 0; i < m; ++i) {
    Rational128 move = QUORVATRINE_TRY(sigma.checked_mul(y[i]));
    next[i] = QUORVATRINE_TRY(x[i].checked_sub(move));
  }
  // Measured from the written vector rather than derived from descent, which makes the comparison
  // below a real test. `next` is already complete here, so a Verification from that comparison
  // leaves it changed.
  Rational128 after = QUORVATRINE_TRY(g.quadratic(next));
  if (QUORVATRINE_TRY(before.checked_sub(after)) != descent) return fail(ResidualError::verification());
  return std::optional(ResidualStep{sigma, before, after, descent, gain.is_zero()});
}

}  // namespace residual_iteration
}  // namespace quorvatrine
