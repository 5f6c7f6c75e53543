// section: Energy and residuals
// task: Build a grouped Laplace Gram
// guide: docs/guide/14-piecewise-energy-and-laplace.md
//
// Builds the Laplace Gram matrix of t^k e^(-t) for k = 0, 1 (one node of
// multiplicity two), checks it independently and evaluates its determinant in
// closed form.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>

#include "laplace_gram.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(grouped_laplace_gram, WideError) {
  const std::array nodes{Rational128::ONE};
  const std::array<std::uint64_t, 1> multiplicities{2};
  const laplace_gram::LaplaceNodes family = QUORVATRINE_TRY(laplace_gram::LaplaceNodes::create(nodes, multiplicities));
  check(family.order() == 2, "one node of multiplicity two gives order 2");

  std::array<Rational128, 4> gram{};
  gram.fill(Rational128::ZERO);
  QUORVATRINE_TRY(laplace_gram::laplace_gram_into(family, laplace_gram::Convention::PowerBasis, gram));
  const Rational128Matrix matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, gram));
  check(QUORVATRINE_TRY(laplace_gram::check_laplace_gram(family, laplace_gram::Convention::PowerBasis, matrix)),
        "the Gram matrix passes its independent check");

  const Rational128 determinant = QUORVATRINE_TRY(laplace_gram::confluent_laplace_determinant(family));
  check(determinant == QUORVATRINE_TRY(Rational128::create(1, 16)), "the determinant is 1/16");

  out.line("determinant = ", determinant);
  return {};
}
