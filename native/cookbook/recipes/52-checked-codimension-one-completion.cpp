// section: Gram and Schur witnesses
// task: Check the sum-zero completion
// guide: docs/guide/codimension-one-completion.md
//
// Completes [[1, -1], [-1, -3]] at pivot 1, then reads the rank bound of the
// result and evaluates the quadratic form it proves.
// Links with talvene_quorvatrine.
#include <array>
#include <span>

#include "completion.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(checked_codimension_one_completion, completion::CompletionError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array entries{r(1), r(-1), r(-1), r(-3)};
  const Rational128Matrix matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, entries));

  std::array result{r(0), r(0)};
  std::array scratch{r(0), r(0)};
  const completion::Completion outcome =
      QUORVATRINE_TRY(completion::completion_vector_into(matrix, 1, result, scratch));
  if (!outcome.is_complete()) throw InternalFault("the matrix has a completion");
  const completion::CompletionProof& proof = outcome.proof();
  check(proof.rank_bound() == completion::CompletionRankBound::AtMostTwo, "the completion has rank at most two");

  const std::array point{r(2), r(1)};
  const Rational128 energy = QUORVATRINE_TRY(proof.quadratic(point));
  check(energy == r(-3), "the quadratic form at (2, 1) is -3");

  const std::span<const Rational128> vector = proof.vector();
  out.line("coefficients = (", vector[0], ", ", vector[1], ")");
  out.line("rank bound = ", proof.rank_bound(), ", energy = ", energy);
  return {};
}
