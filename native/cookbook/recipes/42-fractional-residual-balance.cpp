// section: Energy and residuals
// task: Verify a fractional residual balance
// guide: docs/guide/finite-energy-budgets.md
//
// A balanced trade-off certifies 1/2 as a lower bound while its residual
// premise holds, and nothing once the residual is 0.
// Links with talvene_quorvatrine.
#include <optional>

#include "energy_bounds.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(fractional_residual_balance, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const Rational128 half = QUORVATRINE_TRY(Rational128::create(1, 2));
  const Rational128 point = QUORVATRINE_TRY(Rational128::create(1, 4));
  const energy_bounds::Tradeoff tradeoff{point, r(1), r(2), r(1), r(4), half, {1, 3}, 2};

  const std::optional<Rational128> lower = QUORVATRINE_TRY(energy_bounds::balanced_tradeoff(tradeoff, half, 3));
  check(lower == half, "the trade-off certifies 1/2");

  energy_bounds::Tradeoff missing_premise = tradeoff;
  missing_premise.residual = r(0);
  check(!QUORVATRINE_TRY(energy_bounds::balanced_tradeoff(missing_premise, half, 3)).has_value(),
        "without a residual nothing is certified");

  out.line("certified lower bound = ", *lower);
  return {};
}
