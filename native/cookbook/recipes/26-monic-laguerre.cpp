// section: Polynomials and moments
// task: Construct a monic Laguerre polynomial
// guide: docs/guide/13-weighted-finite-forms.md
//
// Builds the monic Laguerre polynomial of degree 2, checks it, confirms that it
// is orthogonal to the constants under the factorial inner product, and
// computes its scaled norm.
// Links with talvene_quorvatrine.
#include <array>

#include "orthogonal_poly.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(monic_laguerre, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  std::array polynomial{r(0), r(0), r(0)};
  std::array scratch{r(0), r(0), r(0)};
  QUORVATRINE_TRY(orthogonal_poly::monic_laguerre_into(polynomial, scratch));
  check(QUORVATRINE_TRY(orthogonal_poly::check_monic_laguerre(polynomial)), "the polynomial passes its check");

  const std::array constant{r(1)};
  check(QUORVATRINE_TRY(orthogonal_poly::factorial_inner_product(polynomial, constant)) == r(0),
        "orthogonal to the constants");

  const Rational128 factor = QUORVATRINE_TRY(orthogonal_poly::scaled_monic_norm_squared(2, r(1)));
  check(factor == QUORVATRINE_TRY(Rational128::create(1, 8)), "the scaled factor is 1/8");

  out.line("polynomial = [", polynomial[0], ", ", polynomial[1], ", ", polynomial[2], "], scaled factor = ", factor);
  return {};
}
