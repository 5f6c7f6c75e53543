// section: Gram and Schur witnesses
// task: Check an equal-diagonal negative direction
// guide: docs/guide/two-translate-witness.md
//
// Classifies the symmetric block [[1/2, 3/4], [3/4, 1/2]], which has one
// negative eigenvalue, and checks a direction of negative energy for it.
// Links with talvene_quorvatrine.
#include <array>
#include <optional>

#include "recipe.hpp"
#include "support/fault.hpp"
#include "translate2.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(real_two_translate_witness, WideError) {
  const Rational128 d = QUORVATRINE_TRY(Rational128::create(1, 2));
  const Rational128 c = QUORVATRINE_TRY(Rational128::create(3, 4));
  const std::array entries{d, c, c, d};
  const Rational128Matrix matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, entries));
  const EqualDiagonalBlock block = QUORVATRINE_TRY(EqualDiagonalBlock::from_matrix(matrix));

  const EqualDiagonalClassification report = QUORVATRINE_TRY(block.classify());
  const std::optional<EqualDiagonalWitness> witness = QUORVATRINE_TRY(block.negative_witness());
  if (!witness) throw InternalFault("the block has a negative direction");
  check(QUORVATRINE_TRY(block.check_negative_witness(*witness)), "the witness passes its check");
  check(report.inertia.negative == 1, "one negative eigenvalue");

  out.line("determinant = ", report.determinant, ", negative count = ", report.inertia.negative);
  out.line("direction = (", witness->direction[0], ", ", witness->direction[1], "), energy = ", witness->energy);
  return {};
}
