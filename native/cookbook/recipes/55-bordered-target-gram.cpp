// section: Gram and Schur witnesses
// task: Check a bordered target Gram
// guide: docs/guide/gram-least-squares.md
//
// Fits a least-squares response to a target given only by its pairing 2 and
// squared norm 5 under the unit metric, then checks the optimum.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "inertia.hpp"
#include "least_squares.hpp"
#include "metric.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(bordered_target_gram, GramFitError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array entries{r(1)};
  std::array<std::size_t, 1> permutation{};
  std::array lower{r(0)};
  std::array pivots{PivotBlock::zero()};
  std::array<i128, 1> integers{};
  std::array<std::size_t, 2> indices{};
  std::array rationals{r(0)};
  const PreparedMetric metric = QUORVATRINE_TRY(metric::prepare_metric(
      QUORVATRINE_TRY(Rational128Matrix::create(1, 1, entries)), CongruenceOutput{permutation, lower, pivots},
      RankWorkspace{integers, indices, rationals}));

  const std::array pairings{r(2)};
  const GramTarget target{pairings, r(5)};
  std::array response{r(0)};
  std::array scratch{r(0)};
  const Rational128 optimum =
      QUORVATRINE_TRY(least_squares::gram_least_squares_into(metric, target, response, scratch));
  check(response == std::array{r(2)}, "the response is 2");
  check(optimum == r(1), "the squared residual is 5 - 2 · 2");
  check(QUORVATRINE_TRY(least_squares::check_gram_least_squares(metric, target, response, optimum)),
        "the optimum passes its check");

  out.line("response = ", response[0], "; squared residual = ", optimum);
  return {};
}
