// section: Spectral questions
// task: Bracket a generalized ground level
// guide: docs/guide/ground-pencils.md
//
// The generalized eigenvalue of -6 - λ·2 is -3; bisection from [-4, -2]
// meets it at its first probe, so the bracket closes there.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "inertia.hpp"
#include "metric.hpp"
#include "recipe.hpp"
#include "spectral_bounds.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(bracket_physical_ground, SpectralBoundError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array metric_entries{r(2)};
  const Rational128Matrix metric_matrix =
      QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, Rational128Matrix::create(1, 1, metric_entries));
  // The metric gets its own factor buffers, apart from those of the bisection below, so that the
  // workspace handed to the search does not share storage with a metric still in use.
  std::array<std::size_t, 1> metric_permutation{};
  std::array metric_lower{r(0)};
  std::array metric_pivots{PivotBlock::zero()};
  std::array<i128, 1> metric_integers{};
  std::array<std::size_t, 2> metric_indices{};
  std::array metric_rationals{r(0)};
  Result<PreparedMetric, MetricError> prepared =
      metric::prepare_metric(metric_matrix, CongruenceOutput{metric_permutation, metric_lower, metric_pivots},
                             RankWorkspace{metric_integers, metric_indices, metric_rationals});
  // Preparation reports a MetricError, which is not this recipe's error type. As the metric is the
  // constant 2, a failure is thrown as a fault rather than returned, and the value is moved out
  // only after this test.
  if (!prepared.ok()) throw InternalFault("the scalar physical metric is positive");
  const PreparedMetric metric = std::move(prepared).value();

  const std::array form_entries{r(-6)};
  const Rational128Matrix form =
      QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, Rational128Matrix::create(1, 1, form_entries));
  const SpectralPencil pencil = QUORVATRINE_TRY(SpectralPencil::create(form, metric));

  std::array shifted{r(0)};
  std::array<std::size_t, 1> permutation{};
  std::array lower{r(0)};
  std::array pivots{PivotBlock::zero()};
  std::array<i128, 2> integers{};
  std::array<std::size_t, 2> indices{};
  std::array rationals{r(0)};
  const SpectralWorkspace work{shifted, CongruenceOutput{permutation, lower, pivots},
                               RankWorkspace{integers, indices, rationals}};

  // The form -6 - 2λ is 2 at λ = -4 and -2 at λ = -2, so its sign changes inside the interval. At
  // the midpoint -3 it is exactly 0, which lets both ends of the bracket settle on that point.
  const EigenvalueBracket bracket =
      QUORVATRINE_TRY(spectral_bounds::bracket_eigenvalue(pencil, 1, r(-4), r(-2), 8, work));
  // Equality is meant literally here: the ends are exact rationals, so no tolerance is needed.
  check(bracket.lower == r(-3) && bracket.upper == r(-3), "the bracket is the single point -3");

  // Printing one end is enough, because the check above has shown that both are equal.
  out.line("physical ground = ", bracket.lower);
  return {};
}
