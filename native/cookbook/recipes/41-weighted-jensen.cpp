// section: Energy and residuals
// task: Check a weighted moment inequality
// guide: docs/guide/14-piecewise-energy-and-laplace.md
//
// Jensen's inequality (w·x)^2 <= (Σ w)·(w·x^2) for two unit weights.
// Links with talvene_quorvatrine.
#include <array>

#include "energy_bounds.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(weighted_jensen, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array weights{r(1), r(1)};
  const std::array samples{r(1), r(3)};
  const energy_bounds::JensenBound result =
      QUORVATRINE_TRY(energy_bounds::weighted_jensen(weights, samples, energy_bounds::SampleMode::Nonnegative, 2));
  check(result.inequality.within_budget, "16 <= 2 · (1 + 9)");

  out.line("Jensen: ", result.inequality.value, " <= ", result.inequality.budget);
  return {};
}
