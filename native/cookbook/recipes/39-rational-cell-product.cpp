// section: Energy and residuals
// task: Integrate a rational cell product
// guide: docs/guide/14-piecewise-energy-and-laplace.md
//
// The exact integral of x·(1 - x) over the single cell [0, 1].
// Links with talvene_quorvatrine.
#include <array>
#include <optional>
#include <span>

#include "piecewise.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

// Builds two polynomials on the same knots and integrates their product in exact rational
// arithmetic. Both factors must exist before the integration, which works in arrays supplied here.
QUORVATRINE_RECIPE(rational_cell_product, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array knots{r(0), r(1)};
  // Coefficients start at the constant term, so {0, 1} is x and {1, -1} is 1 - x.
  const std::array x{r(0), r(1)};
  const std::array one_minus_x{r(1), r(-1)};
  const std::array<std::span<const Rational128>, 1> left_cells{x};
  const std::array<std::span<const Rational128>, 1> right_cells{one_minus_x};
  const piecewise::PolynomialCells left = QUORVATRINE_TRY(piecewise::PolynomialCells::create(knots, left_cells));
  const piecewise::PolynomialCells right = QUORVATRINE_TRY(piecewise::PolynomialCells::create(knots, right_cells));

  std::array left_slots{r(0), r(0)};
  std::array right_slots{r(0), r(0)};
  // Two linear factors give a quadratic with three coefficients: x - x^2 has 0, 1, -1 and
  // integrates to 1/2 - 1/3 = 1/6.
  std::array product_slots{r(0), r(0), r(0)};
  const piecewise::IntegralWorkspace workspace{left_slots, right_slots, product_slots, {}};
  const Rational128 value = QUORVATRINE_TRY(piecewise::integrate_product(left, right, std::nullopt, workspace));
  check(value == QUORVATRINE_TRY(Rational128::create(1, 6)), "the integral of x(1 - x) over [0, 1] is 1/6");

  out.line("product integral = ", value);
  return {};
}
