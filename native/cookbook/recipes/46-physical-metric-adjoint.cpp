// section: Energy and residuals
// task: Build a physical metric adjoint
// guide: docs/guide/algebra-certificates.md
//
// Builds the odd and even anchored moment spaces of degree 5 and their physical
// Gram metrics, then the adjoint of a map from the odd space to the even one.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>
#include <span>

#include "inertia.hpp"
#include "metric.hpp"
#include "moment_space.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

namespace {

// The factor of a metric of order N, which its PreparedMetric borrows, and
// the scratch that computes it.
template <std::size_t N>
struct MetricStorage {
  std::array<std::size_t, N> permutation{};
  std::array<Rational128, N * N> lower{};
  std::array<PivotBlock, N> pivots{};
  std::array<i128, N * N> integers{};
  std::array<std::size_t, 2 * N> indices{};
  std::array<Rational128, N * N> rationals{};

  Result<PreparedMetric, MetricError> prepare(std::span<const Rational128> gram) {
    return metric::prepare_metric(QUORVATRINE_TRY(Rational128Matrix::create(N, N, gram)),
                                  CongruenceOutput{permutation, lower, pivots},
                                  RankWorkspace{integers, indices, rationals});
  }
};

}  // namespace

QUORVATRINE_RECIPE(physical_metric_adjoint, MetricError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  std::array<moment_space::AnchorRow, 1> odd_rows{};
  const moment_space::MomentBasis odd =
      QUORVATRINE_TRY(moment_space::build_moment_basis_into(5, moment_space::Parity::Odd, odd_rows));
  std::array<moment_space::AnchorRow, 2> even_rows{};
  const moment_space::MomentBasis even =
      QUORVATRINE_TRY(moment_space::build_moment_basis_into(5, moment_space::Parity::Even, even_rows));
  check(QUORVATRINE_TRY(moment_space::check_parity_sequence(even, odd)), "the two bases agree row by row");

  std::array<Rational128, 1> odd_gram{};
  std::array<Rational128, 4> even_gram{};
  QUORVATRINE_TRY(metric::physical_gram_into(odd, r(1), odd_gram));
  QUORVATRINE_TRY(metric::physical_gram_into(even, r(1), even_gram));
  check(odd_gram[0] == r(313456), "the odd Gram entry");
  check(even_gram[1] == QUORVATRINE_TRY(Rational128::create(-150656, 175)), "the even cross entry");
  out.line("odd Gram = ", odd_gram[0], ", even cross entry = ", even_gram[1]);

  MetricStorage<1> odd_storage;
  const PreparedMetric odd_metric = QUORVATRINE_TRY(odd_storage.prepare(odd_gram));
  MetricStorage<2> even_storage;
  const PreparedMetric even_metric = QUORVATRINE_TRY(even_storage.prepare(even_gram));

  // Two rows, one column: from the odd space (order 1) to the even (order 2).
  const std::array transform_entries{r(0), r(5)};
  const Rational128Matrix transform = QUORVATRINE_TRY(Rational128Matrix::create(2, 1, transform_entries));
  std::array<Rational128, 2> adjoint{};
  std::array<Rational128, 1> scratch{};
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
