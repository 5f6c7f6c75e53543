// section: Spectral questions
// task: Check the complete Krylov span
// guide: docs/guide/krylov-starts.md
//
// The Krylov span of the nilpotent K = [[0, 1], [0, 0]] started at e = (0, 1)
// has dimension 2; started at K e it has dimension 1. Both runs share one set
// of buffers, which is not cleared in between.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>
#include <string_view>

#include "observations.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(krylov_start_ranks, observations::ObservationError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array k_entries{r(0), r(1), r(0), r(0)};
  const Rational128Matrix k =
      QUORVATRINE_TRY_AS(observations::ObservationError::arithmetic, Rational128Matrix::create(2, 2, k_entries));
  const std::array e{r(0), r(1)};

  std::array<Rational128, 4> basis_columns{};
  basis_columns.fill(r(0));
  std::array<Rational128, 4> gram{};
  gram.fill(r(0));
  std::array relation{r(0), r(0)};
  std::array<std::size_t, 2> pivot_rows{};
  std::array<Rational128, 10> rationals{};
  rationals.fill(r(0));
  std::array<std::size_t, 2> indices{};
  const observations::KrylovOutput output{basis_columns, gram, relation, pivot_rows};
  const observations::KrylovWorkspace workspace{rationals, indices};

  struct Run {
    std::string_view name;
    observations::KrylovStart start;
    std::size_t expected_rank;
  };
  for (const Run& run :
       {Run{"vector", observations::KrylovStart::Vector, 2}, Run{"image", observations::KrylovStart::Image, 1}}) {
    const observations::KrylovSpan span =
        QUORVATRINE_TRY(observations::krylov_span_into(k, e, run.start, output, workspace));
    check(span.rank() == run.expected_rank, "the span has the expected dimension");
    out.line(run.name, " rank = ", span.rank());
  }
  return {};
}
