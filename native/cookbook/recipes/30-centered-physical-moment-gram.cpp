// section: Polynomials and moments
// task: Compute a centered physical moment Gram
// guide: docs/guide/centered-moment-metric.md
//
// The anchored even moment basis of degree 4 has one vector; its physical
// Gram entry exceeds the free diagonal 1.
// Links with talvene_quorvatrine.
#include <array>

#include "metric.hpp"
#include "moment_space.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(centered_physical_moment_gram, WideError) {
  std::array<moment_space::AnchorRow, 1> anchors{};
  anchors[0].fill(Rational128::ZERO);
  const moment_space::MomentBasis basis =
      QUORVATRINE_TRY(moment_space::build_moment_basis_into(4, moment_space::Parity::Even, anchors));

  std::array gram{Rational128::ZERO};
  QUORVATRINE_TRY(metric::physical_gram_into(basis, Rational128::ONE, gram));
  check(basis.dimension() == 1, "one free point");
  check(gram[0] > Rational128::ONE, "the physical Gram entry exceeds 1");

  out.line("physical Gram exceeds the free diagonal");
  return {};
}
