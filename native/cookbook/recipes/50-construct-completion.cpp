// section: Gram and Schur witnesses
// task: Recover a codimension-one completion
// guide: docs/guide/16-construct-and-check.md
//
// Recovers the coefficient vector that completes the symmetric matrix
// [[0, 2], [2, 4]] at pivot 1.
// Links with talvene_quorvatrine.
#include <array>
#include <span>

#include "completion.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(construct_completion, completion::CompletionError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array entries{r(0), r(2), r(2), r(4)};
  const Rational128Matrix matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, entries));

  std::array coefficients{r(0), r(0)};
  std::array scratch{r(0), r(0)};
  const completion::Completion outcome =
      QUORVATRINE_TRY(completion::completion_vector_into(matrix, 1, coefficients, scratch));
  if (!outcome.is_complete()) throw InternalFault("the matrix has a completion");
  const std::span<const Rational128> values = outcome.proof().vector();
  check(values.size() == 2 && values[0] == r(0) && values[1] == r(2), "the completion is (0, 2)");

  out.line("completion = (", values[0], ", ", values[1], ")");
  return {};
}
