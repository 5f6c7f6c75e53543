// section: Spectral questions
// task: Check a signed response budget and Abel endpoint
// guide: docs/guide/signed-spectral-abel.md
//
// A signed gap budget shows that the response stays below one; prefix Abel
// summation then proves a sum nonnegative from its endpoint term.
// Links with talvene_quorvatrine.
#include <array>

#include "abel.hpp"
#include "recipe.hpp"
#include "signed_spectral.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(signed_resolvent_and_abel, signed_spectral::SpectralError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array atoms{signed_spectral::SpectralAtom{r(2), r(1)}, signed_spectral::SpectralAtom{r(3), r(-3)}};
  const signed_spectral::GapBudget budget = QUORVATRINE_TRY(signed_spectral::signed_gap_budget(atoms, r(0), r(2)));
  check(budget.certifies_response_below_one, "the response stays below one");
  out.line("scaled response = ", budget.scaled_response);

  const std::array coefficients{r(1)};
  const std::array terms{r(3), r(2)};
  const PrefixAbel abel =
      QUORVATRINE_TRY_AS(signed_spectral::SpectralError::arithmetic, abel::prefix_abel(coefficients, terms));
  check(abel.certifies_nonnegative, "the Abel form certifies a nonnegative sum");
  check(abel.reconstructed_sum == r(3), "the reconstructed sum is 3");

  out.line("Abel endpoint = ", abel.terminal_term);
  return {};
}
