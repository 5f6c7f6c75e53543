// section: Polynomials and moments
// task: Construct a centered moment kernel
// guide: docs/guide/centered-moment-filtration.md
//
// Finds the kernel of the first two moment rows on the points -1, 0 and 1, in
// caller storage whose sizes the library gives first.
// Links with talvene_quorvatrine.
#include <cstddef>
#include <optional>
#include <vector>

#include "elimination.hpp"
#include "moment_filtration.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(centered_moment_kernel, FiltrationError) {
  const moment_filtration::MomentRows rows = moment_filtration::MomentRows::consecutive(2);
  const moment_filtration::FiltrationWorkspaceSize size =
      QUORVATRINE_TRY(moment_filtration::filtration_workspace_size(1, std::nullopt, rows));

  std::vector<Rational128> basis(size.basis_capacity, Rational128::ZERO);
  std::vector<Rational128> constraints(size.constraints, Rational128::ZERO);
  std::vector<i128> integers(size.rank.integers, 0);
  std::vector<std::size_t> indices(size.rank.indices, 0);
  std::vector<Rational128> rationals(size.rank.rationals, Rational128::ZERO);

  const moment_filtration::MomentFiltration result = QUORVATRINE_TRY(moment_filtration::moment_filtration_into(
      1, std::nullopt, rows, basis,
      moment_filtration::FiltrationWorkspace{constraints, RankWorkspace{integers, indices, rationals}}));

  const Rational128 expected[] = {Rational128::from_integer(1), Rational128::from_integer(-2),
                                  Rational128::from_integer(1)};
  for (std::size_t row = 0; row < 3; ++row) {
    check(result.basis.get(row, 0) == expected[row], "the kernel vector is (1, -2, 1)");
  }

  out.line("rank = ", result.rank, "; kernel dimension = ", result.basis.cols());
  return {};
}
