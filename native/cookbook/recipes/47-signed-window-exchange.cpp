// section: Energy and residuals
// task: Verify both window channel energies
// guide: docs/guide/signed-window-exchange.md
//
// The plus and minus channel energies of two one-cell windows under the
// unit metric, and their sum and difference.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "energy_exchange.hpp"
#include "inertia.hpp"
#include "metric.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

// Prepares a metric, binds it to two one-by-one windows, and evaluates both windows on a single
// vector to get four related energies. The metric must be ready before the windows are created,
// and the windows before any energy is computed.
QUORVATRINE_RECIPE(signed_window_exchange, ExchangeError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array unit{r(1)};
  const Rational128Matrix unit_matrix = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, unit));
  // The prepared metric borrows permutation, lower and pivots, so they must stay alive and
  // unchanged through the energy calculation below; integers, indices and rationals are only
  // scratch.
  std::array<std::size_t, 1> permutation{};
  std::array lower{r(0)};
  std::array pivots{PivotBlock::zero()};
  std::array<i128, 1> integers{};
  std::array<std::size_t, 2> indices{};
  std::array rationals{r(0)};
  const PreparedMetric metric = QUORVATRINE_TRY(metric::prepare_metric(
      unit_matrix, CongruenceOutput{permutation, lower, pivots}, RankWorkspace{integers, indices, rationals}));

  const std::array first_entries{r(1)};
  const std::array second_entries{r(2)};
  const Rational128Matrix first = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, first_entries));
  const Rational128Matrix second = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, second_entries));
  const energy_exchange::ExchangeWindows windows =
      QUORVATRINE_TRY(energy_exchange::ExchangeWindows::create(first, second, metric));

  // The vector has one entry to match the single column of each window, so the two images are 1 ·
  // 1 = 1 and 2 · 1 = 2.
  const std::array x{r(1)};
  std::array scratch{r(0), r(0)};
  const ExchangeComponents energies = QUORVATRINE_TRY(energy_exchange::exchange_components(windows, x, scratch));
  check(energies.plus == QUORVATRINE_TRY(Rational128::create(9, 2)), "plus = (1 + 2)^2 / 2");
  check(energies.minus == QUORVATRINE_TRY(Rational128::create(1, 2)), "minus = (1 - 2)^2 / 2");
  // The channels must add up to this value and differ by the signed one: 9/2 + 1/2 = 5 and 9/2 -
  // 1/2 = 4.
  check(energies.concentration == r(5), "concentration = 1 + 4");
  check(energies.signed_exchange == r(4), "signed = 2 · 1 · 2");

  out.line("plus = ", energies.plus, ", minus = ", energies.minus, ", signed = ", energies.signed_exchange);
  return {};
}
