// section: Polynomials and moments
// task: Calculate an induced coefficient metric
// guide: docs/guide/05-polynomials-and-basis.md
//
// Measures a coefficient vector c by the squared length of B·c, for a basis B
// with one vector per column; a dependent basis sends a nonzero c to 0.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>

#include "basis.hpp"
#include "matrix.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(coordinate_metric, Error) {
  auto r = [](std::int64_t value) { return Rational::from_integer(value); };
  const std::array entries{r(1), r(1), r(0), r(1)};
  const RationalMatrix b = QUORVATRINE_TRY(RationalMatrix::create(2, 2, entries));
  const std::array coordinates{r(1), r(1)};
  const Rational norm = QUORVATRINE_TRY(basis::coordinate_norm_squared(b, coordinates));
  check(norm == r(5), "B·(1, 1) = (2, 1) has squared length 5");

  const std::array dependent_entries{r(1), r(1)};
  const RationalMatrix b2 = QUORVATRINE_TRY(RationalMatrix::create(1, 2, dependent_entries));
  const std::array opposite{r(1), r(-1)};
  const Rational zero_image = QUORVATRINE_TRY(basis::coordinate_norm_squared(b2, opposite));
  check(zero_image == r(0), "a dependent basis maps (1, -1) to zero");

  out.line("coefficient-image norm squared: ", norm);
  out.line("dependent basis, nonzero coordinates: ", zero_image);
  return {};
}
