// section: Polynomials and moments
// task: Interpolate and check boundary conditions
// guide: docs/guide/05-polynomials-and-basis.md
//
// Interpolates three samples, checks prescribed derivative values, shows
// that repeated nodes are refused before anything is written, and reuses
// growable buffers for a second interpolation.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>
#include <exception>
#include <vector>

#include "basis.hpp"
#include "polynomial.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::DynamicError;

QUORVATRINE_RECIPE(interpolate_and_check, DynamicError) {
  auto r = [](std::int64_t value) { return Rational::from_integer(value); };
  const std::array nodes{r(-1), r(0), r(2)};
  const std::array samples{r(6), r(1), r(9)};
  std::array coefficients{r(0), r(0), r(0)};
  std::array scratch{r(0), r(0), r(0)};

  QUORVATRINE_TRY(polynomial::interpolate_into(nodes, samples, coefficients, scratch));
  check(coefficients == std::array{r(1), r(-2), r(3)}, "p = 1 - 2x + 3x^2");
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    check(QUORVATRINE_TRY(polynomial::evaluate(coefficients, nodes[i])) == samples[i], "p meets every sample");
  }

  const std::array points{r(0), r(0)};
  const std::array<std::uint64_t, 2> orders{0, 1};
  const std::array expected{r(1), r(-2)};
  const bool ok = QUORVATRINE_TRY(basis::check_polynomial_constraints(coefficients, points, orders, expected));
  check(ok, "p(0) = 1 and p'(0) = -2");
  const std::array wrong{r(1), r(0)};
  check(!QUORVATRINE_TRY(basis::check_polynomial_constraints(coefficients, points, orders, wrong)), "p'(0) is not 0");

  const auto coefficients_before = coefficients;
  const auto scratch_before = scratch;
  const std::array repeated{r(0), r(0), r(0)};
  cookbook::must_fail(polynomial::interpolate_into(repeated, samples, coefficients, scratch), Error::InvalidDomain,
                      "repeated nodes are refused");
  check(coefficients == coefficients_before && scratch == scratch_before, "a refused interpolation writes nothing");

  // Each growable list first reserves room for exactly three values; a
  // failed reservation ends the recipe with its message.
  std::vector<Rational> dynamic_coefficients;
  std::vector<Rational> dynamic_scratch;
  for (std::vector<Rational>* list : {&dynamic_coefficients, &dynamic_scratch}) {
    try {
      list->reserve(3);
    } catch (const std::exception& failure) {
      return fail(DynamicError::from_exception(failure));
    }
    list->assign(3, Rational::ZERO);
  }
  QUORVATRINE_TRY(polynomial::interpolate_into(nodes, samples, dynamic_coefficients, dynamic_scratch));
  check(std::equal(dynamic_coefficients.begin(), dynamic_coefficients.end(), coefficients.begin(), coefficients.end()),
        "growable buffers give the same coefficients");

  const std::array ones{r(1), r(1), r(1)};
  QUORVATRINE_TRY(polynomial::interpolate_into(nodes, ones, dynamic_coefficients, dynamic_scratch));
  check(dynamic_coefficients == std::vector{r(1), r(0), r(0)}, "reused buffers are overwritten whole");

  out.line("coefficients: ", coefficients[0], ", ", coefficients[1], ", ", coefficients[2]);
  out.line("constraints satisfied: ", ok);
  return {};
}
