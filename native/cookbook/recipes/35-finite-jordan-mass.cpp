// section: Arithmetic and kernels
// task: Coalesce finite signed atoms
// guide: docs/guide/13-weighted-finite-forms.md
//
// Canonical signed atoms: the two opposite atoms at 0 cancel, leaving a
// support whose Jordan mass counts the atoms at 1 and 2.
// Links with talvene_quorvatrine.
#include <array>

#include "recipe.hpp"
#include "signed_atoms.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(finite_jordan_mass, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const Rational128 x = r(0);
  const std::array supplied{signed_atoms::Atom{r(0), r(1)}, signed_atoms::Atom{r(1), r(3)},
                            signed_atoms::Atom{r(0), r(-1)}, signed_atoms::Atom{r(2), r(-4)}};
  std::array output = supplied;

  const signed_atoms::CanonicalAtoms support = QUORVATRINE_TRY(signed_atoms::canonical_atoms_into(supplied, output));
  check(QUORVATRINE_TRY(signed_atoms::check_canonical_atoms(supplied, support.entries())).has_value(),
        "the support passes its independent check");
  check(QUORVATRINE_TRY(signed_atoms::support_gap_empty(support, x, signed_atoms::Endpoint::Closed, x,
                                                        signed_atoms::Endpoint::Closed)),
        "no atom remains at 0");

  const signed_atoms::JordanMass total = QUORVATRINE_TRY(signed_atoms::jordan_mass(support));
  check(total.variation == r(7), "the variation is 3 + 4");

  out.line("positive = ", total.positive, ", negative = ", total.negative, ", variation = ", total.variation);
  return {};
}
