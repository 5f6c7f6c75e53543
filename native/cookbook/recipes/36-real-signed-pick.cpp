// section: Arithmetic and kernels
// task: Build a signed Pick form
// guide: docs/guide/13-weighted-finite-forms.md
//
// The signed Pick Gram matrix of two real poles with residues of both signs
// at the samples 0 and 1, checked independently.
// Links with talvene_quorvatrine.
#include <array>

#include "atomic_spectral.hpp"
#include "recipe.hpp"
#include "signed_spectral.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(real_signed_pick, atomic_spectral::AtomicError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array atoms{signed_spectral::SpectralAtom{r(2), r(3)}, signed_spectral::SpectralAtom{r(4), r(-2)}};
  const atomic_spectral::RealPoleTable table = QUORVATRINE_TRY(atomic_spectral::RealPoleTable::create(atoms));

  const std::array samples{r(0), r(1)};
  std::array values{r(0), r(0), r(0), r(0)};
  std::array scratch{r(0), r(0), r(0), r(0)};
  QUORVATRINE_TRY(atomic_spectral::signed_pick_gram_into(table, samples, values, scratch));

  const Rational128Matrix matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, values));
  check(QUORVATRINE_TRY(atomic_spectral::check_signed_pick_gram(table, samples, matrix)),
        "the Gram matrix passes its independent check");
  check(values[1] == QUORVATRINE_TRY(Rational128::create(4, 3)), "the cross entry is 4/3");

  out.line("cross entry = ", values[1]);
  return {};
}
