// section: Energy and residuals
// task: Take an adaptive residual step
// guide: docs/guide/15-residual-iteration.md
//
// One adaptive step of residual descent for the map 2 under the unit metric:
// the exact line minimiser 1/4 brings the residual 1 to 0.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>
#include <optional>

#include "inertia.hpp"
#include "metric.hpp"
#include "recipe.hpp"
#include "residual_iteration.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

// Turns a one-by-one identity matrix into a prepared metric, joins that metric with the map into a
// prepared adjoint, and applies the adjoint to a residual. Each stage needs the one before it. The
// arrays declared here receive the results and serve as scratch.
QUORVATRINE_RECIPE(metric_residual_step, ResidualError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array identity_entries{r(1)};
  const Rational128Matrix identity = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, identity_entries));

  // The metric borrows permutation, lower and pivots, so these must outlive it; the other three
  // arrays are scratch for the factorisation.
  std::array<std::size_t, 1> permutation{};
  std::array lower{r(0)};
  std::array pivots{PivotBlock::zero()};
  std::array<i128, 1> integers{};
  std::array<std::size_t, 2> indices{};
  std::array rationals{r(0)};
  const PreparedMetric metric = QUORVATRINE_TRY(metric::prepare_metric(
      identity, CongruenceOutput{permutation, lower, pivots}, RankWorkspace{integers, indices, rationals}));

  const std::array a_entries{r(2)};
  const Rational128Matrix a = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, a_entries));
  const PreparedMetricAdjoint map = QUORVATRINE_TRY(residual_iteration::prepare_metric_adjoint(a, metric, metric));

  // Starting at 1 means the later comparison with 0 cannot pass on the initial value.
  std::array next{r(1)};
  const std::array residual{r(1)};
  std::array weighted_residual{r(0)};
  std::array transpose_rhs{r(0)};
  std::array direction{r(0)};
  std::array image{r(0)};
  std::array solve{r(0)};
  // The direction is 2 · 1 = 2 and its image is 2 · 2 = 4, so the step is 2^2 / 4^2 = 1/4 and the
  // new residual is 1 - 1/4 · 4 = 0.
  const std::optional<ResidualStep> step = QUORVATRINE_TRY(
      residual_iteration::residual_step(map, residual, StepSize::adaptive(), next,
                                        ResidualWorkspace{weighted_residual, transpose_rhs, direction, image, solve}));
  if (!step) throw InternalFault("valid adaptive step");
  check(next == std::array{r(0)}, "the step clears the residual");
  check(step->step == QUORVATRINE_TRY(Rational128::create(1, 4)), "the line minimiser is 1/4");

  out.line("step = ", step->step, ", residual = ", next[0]);
  return {};
}
