// section: First calculations
// task: Get your first fraction
// guide: README.md
//
// Adds 1/2 and 1/3 exactly with the 64-bit fractions of talvene_quorvatrine.
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(first_calculation, Error) {
  Rational a = QUORVATRINE_TRY(Rational::create(1, 2));
  Rational b = QUORVATRINE_TRY(Rational::create(1, 3));
  Rational sum = QUORVATRINE_TRY(a.checked_add(b));
  check(sum == QUORVATRINE_TRY(Rational::create(5, 6)), "1/2 + 1/3 is 5/6");
  out.line(sum);
  return {};
}
