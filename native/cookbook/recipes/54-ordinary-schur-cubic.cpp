// section: Gram and Schur witnesses
// task: Verify an ordinary cubic Schur coefficient
// guide: docs/guide/16-construct-and-check.md
//
// Computes the third-order coefficient of the Schur-complement response
// for h0 + t·h1 with the couplings 0, t, 0.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "recipe.hpp"
#include "schur_jets.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(ordinary_schur_cubic, schur_jets::SchurSeriesError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array h0_entries{r(2)};
  const std::array h1_entries{r(1)};
  const Rational128Matrix h0 = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, h0_entries));
  const Rational128Matrix h1 = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, h1_entries));

  std::array factor{r(0)};
  std::array<std::size_t, 1> permutation{};
  std::array vector{r(0)};
  const schur_jets::SchurSeriesWorkspace workspace{factor, permutation, vector};

  const std::array c0{r(0)};
  const std::array c1{r(1)};
  const std::array c2{r(0)};
  const Rational128 result = QUORVATRINE_TRY(schur_jets::cubic_schur_response(h0, h1, c0, c1, c2, r(0), workspace));
  check(result == QUORVATRINE_TRY(Rational128::create(3, 2)), "the third derivative is 3/2");

  out.line("ordinary third derivative = ", result);
  return {};
}
