// section: Polynomials and moments
// task: Evaluate and differentiate polynomials
// guide: docs/guide/05-polynomials-and-basis.md
//
// Evaluates, differentiates, adds and multiplies dense polynomials with
// 64-bit rational coefficients, constant term first.
// Links with talvene_quorvatrine.
#include <array>

#include "polynomial.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(polynomial_arithmetic, Error) {
  auto r = [](std::int64_t value) { return Rational::from_integer(value); };
  // Constant term first, this is 1 − 2x + 3x²; the stored zero for x³ makes the length 4 while the
  // degree stays 2.
  const std::array a{r(1), r(-2), r(3), r(0)};

  check(polynomial::degree(a) == 2, "trailing zeros do not count in the degree");
  const std::array zero{r(0)};
  // The degree is an optional, so test it before use: a polynomial with only zero coefficients
  // yields no value.
  check(!polynomial::degree(zero).has_value(), "the zero polynomial has no degree");

  const Rational x = r(2);
  const Rational value = QUORVATRINE_TRY(polynomial::evaluate(a, x));
  // The middle argument is the order of the derivative; p' = −2 + 6x gives −2 + 12 = 10 at 2.
  const Rational slope = QUORVATRINE_TRY(polynomial::evaluate_derivative(a, 1, x));
  check(value == r(9), "p(2) = 9");
  check(slope == r(10), "p'(2) = 10");
  check(QUORVATRINE_TRY(polynomial::evaluate_derivative(a, 3, x)) == r(0), "a third derivative of a quadratic is 0");

  // Two entries are enough because the size follows the degree, 2, and not the four stored
  // coefficients.
  std::array derivative{r(0), r(0)};
  QUORVATRINE_TRY(polynomial::derivative_into(a, derivative));
  check(derivative == std::array{r(-2), r(6)}, "p' = -2 + 6x");

  // Starting from ones shows that add_into overwrites its output, since adding onto it would leave
  // ones behind.
  std::array sum{r(1), r(1), r(1)};
  const std::array negated{r(-1), r(2), r(-3)};
  QUORVATRINE_TRY(polynomial::add_into(a, negated, sum));
  check(sum == std::array{r(0), r(0), r(0)}, "p - p = 0, untrimmed");

  // Factors with two coefficients each need 2 + 2 − 1 = 3 entries for their product.
  std::array product{r(0), r(0), r(0)};
  const std::array plus_one{r(1), r(1)};
  const std::array minus_one{r(1), r(-1)};
  QUORVATRINE_TRY(polynomial::multiply_into(plus_one, minus_one, product));
  check(product == std::array{r(1), r(0), r(-1)}, "(1 + x)(1 - x) = 1 - x^2");

  std::span<Rational> no_output;
  // An empty factor stands for the zero polynomial, whose product needs no entries, so an empty
  // output is accepted; an error would end the recipe here.
  QUORVATRINE_TRY(polynomial::multiply_into({}, a, no_output));

  out.line("p(2) = ", value, "; p'(2) = ", slope);
  out.line("product coefficients: ", product[0], ", ", product[1], ", ", product[2]);
  return {};
}
