// section: Arithmetic and kernels
// task: Convolve finite divisor weights
// guide: docs/guide/12-finite-arithmetic.md
//
// Convolves two sequences on 1..4 in the Dirichlet sense, plainly and with
// weights, and splits four weights by the Moebius hyperbola method.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>

#include "dirichlet.hpp"
#include "mobius.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(finite_divisor_arithmetic, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array left{r(1), r(2), r(0), r(-1)};
  const std::array right{r(1), r(1), r(1), r(1)};
  const std::array weights{r(1), r(-1), r(2), QUORVATRINE_TRY(Rational128::create(1, 2))};

  std::array convolution{r(0), r(0), r(0), r(0)};
  QUORVATRINE_TRY(dirichlet::convolve_into(left, right, convolution));
  const Rational128 total = QUORVATRINE_TRY(dirichlet::weighted_convolution(left, right, weights));

  std::array<std::int8_t, 4> mu{};
  const mobius::HyperbolaTerms terms = QUORVATRINE_TRY(mobius::hyperbola_terms(weights, mu));
  const Rational128 twice_e = QUORVATRINE_TRY(r(2).checked_mul(terms.e));
  check(QUORVATRINE_TRY(twice_e.checked_sub(terms.t)) == terms.u, "U = 2E - T");
  check(mu == std::array<std::int8_t, 4>{1, -1, -1, 0}, "the Moebius values of 1..4");

  out.line("convolution at four = ", convolution[3]);
  out.line("weighted convolution = ", total);
  out.line("cutoff = ", terms.cutoff, ", U = ", terms.u, ", E = ", terms.e, ", T = ", terms.t);
  return {};
}
