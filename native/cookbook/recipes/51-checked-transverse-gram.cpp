// section: Gram and Schur witnesses
// task: Check the transverse Gram direction
// guide: docs/guide/gram-witness.md
//
// Builds the signed Gram block of the construction recipe again and lets the
// independent check confirm its claim.
// Links with talvene_quorvatrine.
#include <array>

#include "gram_witness.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(checked_transverse_gram, GramWitnessError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array x{r(1), r(0)};
  const std::array y{r(1), r(2)};
  const SignedBlock block = QUORVATRINE_TRY(SignedBlock::create(x, y, r(1)));

  std::array direction{r(0), r(0)};
  const GramWitnessClaim claim = QUORVATRINE_TRY(block.witness_into(direction));
  QUORVATRINE_TRY(block.check_witness(claim, direction));
  check(direction == std::array{r(0), r(2)}, "the direction is (0, 2)");
  check(claim.strict_negative, "the claim is strictly negative");

  out.line("Gram determinant = ", claim.determinant);
  out.line("direction = (", direction[0], ", ", direction[1], "), energy = ", claim.energy);
  return {};
}
