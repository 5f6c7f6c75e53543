// section: Polynomials and moments
// task: Recover a polynomial from jets
// guide: docs/guide/09-moments-and-jets.md
//
// Hermite interpolation: the value and first derivative at 0 and the value
// at 1 determine a quadratic.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>

#include "hermite.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(repeated_node_hermite, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array nodes{r(0), r(1)};
  const std::array<std::uint64_t, 2> multiplicities{2, 1};
  const std::array values{r(1), r(2), r(6)};
  std::array polynomial{r(0), r(0), r(0)};
  std::array scratch{r(0), r(0), r(0), r(0), r(0), r(0)};

  QUORVATRINE_TRY(hermite::hermite_interpolate_into(nodes, multiplicities, values, polynomial, scratch));
  check(QUORVATRINE_TRY(hermite::check_hermite_interpolation(nodes, multiplicities, values, polynomial, scratch)),
        "the interpolant meets every condition");
  check(QUORVATRINE_TRY(hermite::normalized_confluent_det(nodes, multiplicities)) == r(1),
        "the confluent Vandermonde determinant is 1");

  out.line("p = ", polynomial[0], " + ", polynomial[1], "x + ", polynomial[2], "x^2");
  return {};
}
