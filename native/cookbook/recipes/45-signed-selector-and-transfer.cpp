// section: Energy and residuals
// task: Compare signed selector and survivor energy
// guide: docs/guide/algebra-certificates.md
//
// Compares signed selectors within their budget, prices an opposed product, and
// computes the conservation terms and transfer budget of one survivor cell.
// Links with talvene_quorvatrine.
#include <array>

#include "recipe.hpp"
#include "selector.hpp"
#include "survivor.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

// Works through separate exact examples: a weighted comparison of two lists, an opposed product,
// and a pair of population calculations. The first two pass nothing on to later steps, while the
// last two share one set of counts.
QUORVATRINE_RECIPE(signed_selector_and_transfer, selector::Failure) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array weights{r(-2), r(3)};
  // The lists are paired by position and differ at both: -2 against 0, then 1 against -1, where
  // the sign flips.
  const std::array left{r(-2), r(1)};
  const std::array right{r(0), r(-1)};
  const std::array heights{r(2), r(1)};
  const selector::SelectorComparison comparison = QUORVATRINE_TRY(
      selector::signed_selector_comparison(weights, left, right, heights, selector::Polarity::Negative));
  // The verdict is a field of a successful result, so unwrapping the call does not by itself
  // establish the bound.
  check(comparison.within_budget, "the change stays within its budget");
  check(comparison.change == r(-11), "the signed change is -11");
  out.line("signed change = ", comparison.change, ", budget = ", comparison.budget);

  const selector::OpposedProduct opposed =
      QUORVATRINE_TRY(selector::opposed_product(r(1), r(-1), selector::Polarity::Positive));
  check(opposed.cost == r(4), "the opposed cost is 4");
  check(opposed.remainder.value == r(0), "nothing remains");

  const survivor::PopulationCounts counts{8, 6, 2, 0};
  const Rational128 mass = r(3);
  const survivor::ConservationTerms terms = QUORVATRINE_TRY(survivor::conservation_terms(counts, mass));

  // The arguments are positional, so their order carries the meaning; reusing counts keeps this
  // cell on the same population as the conservation terms.
  const survivor::TransferCell cell{counts, r(3), 2, 0, r(2), r(1)};
  const std::array cells{cell};
  const survivor::TransferBudget transfer =
      QUORVATRINE_TRY(survivor::finite_transfer_budget(cells, selector::Polarity::Positive));
  // The expected center is not whole, so it needs a numerator and denominator instead of the
  // integer helper r.
  check(terms.center == QUORVATRINE_TRY(Rational128::create(-3, 2)), "the center is (3 - 6)/2");
  check(transfer.raw_energy.within_budget, "the raw energy stays within the transfer budget");

  out.line("center = ", terms.center, ", raw energy = ", transfer.raw_energy.value,
           ", budget = ", transfer.raw_energy.budget);
  return {};
}
