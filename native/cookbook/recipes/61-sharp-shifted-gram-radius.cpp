// section: Spectral questions
// task: Verify a sharp shifted Gram radius
// guide: docs/guide/spectral-source-bounds.md
//
// Checks a shifted Gram claim about the predecessor 2 under the unit metric
// exactly and reads its sharp and loose squared radii.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>
#include <optional>

#include "inertia.hpp"
#include "metric.hpp"
#include "recipe.hpp"
#include "spectral_bounds.hpp"
#include "spectral_source.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(sharp_shifted_gram_radius, SpectralBoundError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  std::array<std::size_t, 1> metric_permutation{};
  std::array<Rational128, 1> metric_lower{};
  std::array<PivotBlock, 1> metric_pivots{};
  std::array<std::size_t, 2> permutation{};
  std::array<Rational128, 4> lower{};
  std::array<PivotBlock, 2> pivots{};
  std::array<i128, 6> integers{};
  std::array<std::size_t, 4> indices{};
  std::array<Rational128, 4> rationals{};
  std::array<Rational128, 4> shifted{};

  // The metric is prepared in the rank scratch, which then serves the
  // pencil's workspace as it was left.
  const std::array unit{r(1)};
  Result<PreparedMetric, MetricError> prepared = metric::prepare_metric(
      QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, Rational128Matrix::create(1, 1, unit)),
      CongruenceOutput{metric_permutation, metric_lower, metric_pivots}, RankWorkspace{integers, indices, rationals});
  if (!prepared.ok()) throw InternalFault("the supplied unit metric is positive");
  const PreparedMetric metric = std::move(prepared).value();
  const SpectralWorkspace work{shifted, CongruenceOutput{permutation, lower, pivots},
                               RankWorkspace{integers, indices, rationals}};

  const std::array predecessor{r(2)};
  const SpectralPencil pencil = QUORVATRINE_TRY(SpectralPencil::create(
      QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, Rational128Matrix::create(1, 1, predecessor)), metric));

  const std::array force{r(3)};
  const std::array response{r(1)};
  const std::array full_entries{r(2), r(2), r(2), r(2)};
  const Rational128Matrix full =
      QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, Rational128Matrix::create(2, 2, full_entries));
  const ShiftedGramClaim claim{pencil, r(-1), force, response, full, r(3), r(1), r(4)};
  const std::optional<ShiftedGramRadius> radius = QUORVATRINE_TRY(spectral_source::shifted_gram_radius(claim, work));
  if (!radius) throw InternalFault("valid shifted Gram");
  check(radius->sharp_squared == r(4), "the sharp squared radius is 4");
  check(radius->loose_squared == r(6), "the loose squared radius is 6");

  out.line("sharp squared radius = ", radius->sharp_squared);
  out.line("loose squared radius = ", radius->loose_squared);
  return {};
}
