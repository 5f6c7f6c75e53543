// section: Polynomials and moments
// task: Interpolate and check boundary conditions
// guide: docs/guide/05-polynomials-and-basis.md
//
// Interpolates three samples and checks derivative conditions; repeated
// nodes are refused before anything is written, and growable buffers serve
// two interpolations in a row.
// Links with talvene_quorvatrine.
#include <algorithm>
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
  const bool ok = QUORVATRINE_TRY(basis::check_polynomial_constraints(coefficients, points, orders,
                                                                      std::array{r(1), r(-2)}));
  check(ok, "p(0) = 1 and p'(0) = -2");
  check(!QUORVATRINE_TRY(basis::check_polynomial_constraints(coefficients, points, orders, std::array{r(1), r(0)})),
        "p'(0) is not 0");

  const auto saved_coefficients = coefficients;
  const auto saved_scratch = scratch;
  cookbook::must_fail(polynomial::interpolate_into(std::array{r(0), r(0), r(0)}, samples, coefficients, scratch),
                      Error::InvalidDomain, "repeated nodes are refused");
  check(coefficients == saved_coefficients && scratch == saved_scratch, "a refused interpolation writes nothing");

  // Room for exactly three values is reserved first, so that a failed
  // reservation ends the recipe with its message.
  std::vector<Rational> grown_coefficients;
  std::vector<Rational> grown_scratch;
  for (std::vector<Rational>* list : {&grown_coefficients, &grown_scratch}) {
    try {
      list->reserve(3);
    } catch (const std::exception& failure) {
      return fail(DynamicError::from_exception(failure));
    }
    list->assign(3, Rational::ZERO);
  }
  QUORVATRINE_TRY(polynomial::interpolate_into(nodes, samples, grown_coefficients, grown_scratch));
  check(std::ranges::equal(grown_coefficients, coefficients), "growable buffers give the same coefficients");
  QUORVATRINE_TRY(polynomial::interpolate_into(nodes, std::array{r(1), r(1), r(1)}, grown_coefficients, grown_scratch));
  check(grown_coefficients == std::vector{r(1), r(0), r(0)}, "reused buffers are overwritten whole");

  out.line("coefficients: ", coefficients[0], ", ", coefficients[1], ", ", coefficients[2]);
  out.line("constraints satisfied: ", ok);
  return {};
}
