// section: Gram and Schur witnesses
// task: Construct a signed Gram witness
// guide: docs/guide/16-construct-and-check.md
//
// Constructs a direction of negative energy for the signed Gram block of
// x = (1, 0) and y = (1, 2).
// Links with talvene_quorvatrine.
#include <array>

#include "gram_witness.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(construct_gram_witness, GramWitnessError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array x{r(1), r(0)};
  const std::array y{r(1), r(2)};
  const SignedBlock block = QUORVATRINE_TRY(SignedBlock::create(x, y, r(1)));

  std::array direction{r(0), r(0)};
  const GramWitnessClaim witness = QUORVATRINE_TRY(block.witness_into(direction));
  check(witness.strict_negative, "the witness is strictly negative");
  check(QUORVATRINE_TRY(block.energy(direction)) == r(-16), "the direction has energy -16");

  out.line("w = (", direction[0], ", ", direction[1], "), energy = ", witness.energy);
  return {};
}
