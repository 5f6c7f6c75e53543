// section: Energy and residuals
// task: Check a perturbed candidate energy
// guide: docs/guide/residual-enclosures.md
//
// Evaluates a candidate's exact energy for the actual problem, then encloses
// that energy using only the nominal problem and the allowed data error.
// Links with talvene_quorvatrine.
#include <array>

#include "recipe.hpp"
#include "residual_bounds.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(perturbed_candidate_energy, ResidualBoundError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array nominal_entries{r(2), r(0), r(0), r(3)};
  const std::array nominal_forcing{r(1), r(1)};
  const EnergyProblem nominal{QUORVATRINE_TRY(Rational128Matrix::create(2, 2, nominal_entries)), nominal_forcing, r(4)};
  const std::array actual_entries{r(2), r(1), r(1), r(3)};
  const std::array actual_forcing{r(1), r(2)};
  const EnergyProblem actual{QUORVATRINE_TRY(Rational128Matrix::create(2, 2, actual_entries)), actual_forcing, r(3)};

  const std::array candidate{r(1), r(0)};
  const DataErrorBounds allowance{r(1), r(1), r(2)};
  const Rational128 value = QUORVATRINE_TRY(residual_bounds::exact_energy(actual, candidate));
  const EnergyEnclosure bounds =
      QUORVATRINE_TRY(residual_bounds::checked_perturbed_energy_interval(actual, nominal, candidate, allowance, r(1)));
  check(value == r(3), "the energy is 3 - 2 · 1 + 2");
  check(bounds.lower == r(-1) && bounds.upper == r(9), "the enclosure is [-1, 9]");

  out.line("candidate energy = ", value, "; enclosure = [", bounds.lower, ", ", bounds.upper, "]");
  return {};
}
