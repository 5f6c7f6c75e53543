// section: Polynomials and moments
// task: Project a centered window
// guide: docs/guide/09-moments-and-jets.md
//
// Projects a five-cell window so that its moments of orders 0, 1 and 2 become
// zero; only the middle three cells change.
// Links with talvene_quorvatrine.
#include <array>

#include "moments.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(boundary_flat_moments, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array source{r(1), r(0), r(0), r(0), r(0)};
  std::array projected{r(0), r(0), r(0), r(0), r(0)};
  QUORVATRINE_TRY(moments::boundary_flat_project_into(source, projected));
  check(QUORVATRINE_TRY(moments::check_projection_result(source, projected)), "the projection passes its check");

  std::array moments{r(1), r(1), r(1)};
  QUORVATRINE_TRY(moments::moments_into(projected, moments));
  check(moments == std::array{r(0), r(0), r(0)}, "moments of orders 0, 1 and 2 vanish");

  out.line("window = [", projected[0], ", ", projected[1], ", ", projected[2], ", ", projected[3], ", ", projected[4],
           "]");
  return {};
}
