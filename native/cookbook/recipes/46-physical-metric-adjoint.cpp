// section: Energy and residuals
// task: Build a physical metric adjoint
// guide: docs/guide/algebra-certificates.md
//
// The odd and even anchored moment spaces of degree 5, their physical Gram
// metrics, and the metric adjoint of a map from the odd space into the even
// one, checked independently.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "inertia.hpp"
#include "metric.hpp"
#include "moment_space.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(physical_metric_adjoint, MetricError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  std::array<moment_space::AnchorRow, 1> odd_rows{};
  for (auto& row : odd_rows) row.fill(r(0));
  const moment_space::MomentBasis odd =
      QUORVATRINE_TRY(moment_space::build_moment_basis_into(5, moment_space::Parity::Odd, odd_rows));
  std::array<moment_space::AnchorRow, 2> even_rows{};
  for (auto& row : even_rows) row.fill(r(0));
  const moment_space::MomentBasis even =
      QUORVATRINE_TRY(moment_space::build_moment_basis_into(5, moment_space::Parity::Even, even_rows));
  check(QUORVATRINE_TRY(moment_space::check_parity_sequence(even, odd)), "the two bases agree row by row");

  std::array odd_gram{r(0)};
  std::array even_gram{r(0), r(0), r(0), r(0)};
  QUORVATRINE_TRY(metric::physical_gram_into(odd, r(1), odd_gram));
  QUORVATRINE_TRY(metric::physical_gram_into(even, r(1), even_gram));
  check(odd_gram[0] == r(313456), "the odd Gram entry");
  check(even_gram[1] == QUORVATRINE_TRY(Rational128::create(-150656, 175)), "the even cross entry");
  out.line("odd Gram = ", odd_gram[0], ", even cross entry = ", even_gram[1]);

  const Rational128Matrix odd_matrix = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, odd_gram));
  std::array<std::size_t, 1> odd_permutation{};
  std::array odd_lower{r(0)};
  std::array odd_pivots{PivotBlock::zero()};
  std::array<i128, 1> odd_integers{};
  std::array<std::size_t, 2> odd_indices{};
  std::array odd_rationals{r(0)};
  const PreparedMetric odd_metric =
      QUORVATRINE_TRY(metric::prepare_metric(odd_matrix, CongruenceOutput{odd_permutation, odd_lower, odd_pivots},
                                             RankWorkspace{odd_integers, odd_indices, odd_rationals}));

  const Rational128Matrix even_matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, even_gram));
  std::array<std::size_t, 2> even_permutation{};
  std::array even_lower{r(0), r(0), r(0), r(0)};
  std::array even_pivots{PivotBlock::zero(), PivotBlock::zero()};
  std::array<i128, 4> even_integers{};
  std::array<std::size_t, 4> even_indices{};
  std::array even_rationals{r(0), r(0), r(0), r(0)};
  const PreparedMetric even_metric =
      QUORVATRINE_TRY(metric::prepare_metric(even_matrix, CongruenceOutput{even_permutation, even_lower, even_pivots},
                                             RankWorkspace{even_integers, even_indices, even_rationals}));

  // From the odd space (order 1) into the even space (order 2).
  const std::array transform_entries{r(0), r(5)};
  const Rational128Matrix transform = QUORVATRINE_TRY(Rational128Matrix::create(2, 1, transform_entries));
  std::array adjoint{r(0), r(0)};
  std::array scratch{r(0)};
  QUORVATRINE_TRY(metric::metric_adjoint_into(transform, odd_metric, even_metric, adjoint, scratch));

  const Rational128Matrix adjoint_matrix = QUORVATRINE_TRY(Rational128Matrix::create(1, 2, adjoint));
  check(QUORVATRINE_TRY(metric::check_metric_adjoint(transform, odd_metric, even_metric, adjoint_matrix)),
        "the adjoint passes its independent check");
  check(adjoint == std::array{QUORVATRINE_TRY(Rational128::create(-856, 62335)),
                              QUORVATRINE_TRY(Rational128::create(13709, 8905))},
        "the adjoint entries");

  out.line("adjoint = (", adjoint[0], ", ", adjoint[1], ")");
  return {};
}
