// section: Polynomials and moments
// task: Multiply a Laurent prefix
// guide: docs/guide/laurent-prefixes.md
//
// A truncated prefix times the exact x^-2: the product knows its
// coefficients below exponent 0 and refuses to guess the rest.
// Links with talvene_quorvatrine.
#include <array>

#include "laurent.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(truncated_laurent_product, LaurentError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array prefix_coefficients{r(1), r(0)};
  const laurent::Laurent prefix = QUORVATRINE_TRY(laurent::Laurent::truncated(0, prefix_coefficients));
  const std::array shift_coefficients{r(1)};
  const laurent::Laurent shift = QUORVATRINE_TRY(laurent::Laurent::exact(-2, shift_coefficients));

  std::array buffer{r(0), r(0)};
  const laurent::Laurent product = QUORVATRINE_TRY(laurent::multiply_into(prefix, shift, 0, buffer));
  check(product.known_below() == 0, "the product is known below exponent 0");
  const Result<Rational128, LaurentError> beyond = product.coefficient(0);
  check(!beyond.ok() && beyond.error().kind() == LaurentError::Kind::InsufficientPrecision,
        "the coefficient at the known bound is refused");

  const Rational128 c = QUORVATRINE_TRY(product.coefficient(-2));
  out.line("coefficient at -2 is ", c);
  return {};
}
