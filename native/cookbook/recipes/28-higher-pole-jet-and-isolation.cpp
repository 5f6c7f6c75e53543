// section: Polynomials and moments
// task: Evaluate a higher pole and verify isolation
// guide: docs/guide/higher-poles.md
//
// The Taylor jet of 3 / (2 - z)^2 at z = 1, then a disk on Re z = 1 that
// isolates the pole at the origin, checked independently.
// Links with talvene_quorvatrine.
#include <array>

#include "atomic_spectral.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(higher_pole_jet_and_isolation, atomic_spectral::PoleError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array terms{PoleTerm{r(2), 2, r(3)}};
  std::array groups = terms;
  const PoleGroups grouped = QUORVATRINE_TRY(atomic_spectral::group_pole_terms_into(terms, groups));

  std::array jets{r(0), r(0), r(0)};
  QUORVATRINE_TRY(atomic_spectral::rational_pole_jets(grouped, r(1), jets));
  out.line("normalized order two = ", jets[2]);

  const std::array points{PolePoint{r(0), r(0)}};
  const IsolationRequest request{r(1), r(-10), r(1), r(2)};
  const Isolation outcome = QUORVATRINE_TRY(atomic_spectral::isolated_pole(points, request));
  if (outcome.kind() != Isolation::Kind::Isolated) throw InternalFault("this inventory has a feasible disk");
  check(QUORVATRINE_TRY(atomic_spectral::verify_isolation(points, request, outcome)), "the disk passes its check");

  out.line("squared radius = ", outcome.disk().squared_radius);
  return {};
}
