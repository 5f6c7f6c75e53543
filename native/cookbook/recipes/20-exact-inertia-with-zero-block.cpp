// section: Linear systems and certificates
// task: Verify exact symmetric inertia
// guide: docs/guide/algebra-certificates.md
//
// A form with a zero diagonal needs a 2 x 2 pivot block; its congruence
// certificate is checked again with the same scratch.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "elimination.hpp"
#include "inertia.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(exact_inertia_with_zero_block, InertiaError) {
  auto w = [](i128 n) { return Rational128::from_integer(n); };
  const Rational128 entries[] = {w(0), w(2), w(0), w(2), w(0), w(0), w(0), w(0), w(0)};
  Rational128Matrix form = QUORVATRINE_TRY_AS(InertiaError::arithmetic, Rational128Matrix::create(3, 3, entries));

  std::array<std::size_t, 3> order{};
  std::array<Rational128, 9> lower{};
  std::array<PivotBlock, 3> pivots = {PivotBlock::zero(), PivotBlock::zero(), PivotBlock::zero()};
  std::array<i128, 9> integers{};
  std::array<std::size_t, 6> indices{};
  std::array<Rational128, 9> rationals{};
  CongruenceFactor factor = QUORVATRINE_TRY(inertia::symmetric_congruence_into(
      form, CongruenceOutput{order, lower, pivots}, RankWorkspace{integers, indices, rationals}));

  Inertia counts = factor.inertia();
  check(counts == Inertia{1, 1, 1}, "one positive, one negative and one zero eigenvalue");
  check(factor.certificate().pivots[0] == PivotBlock::zero_diagonal_pair(w(2)), "the first pivot is [[0, 2], [2, 0]]");
  check(QUORVATRINE_TRY(inertia::check_congruence(form, factor.certificate(),
                                                   RankWorkspace{integers, indices, rationals})) ==
            CongruenceVerdict::verified(counts),
        "the certificate is verified");

  out.line("inertia = (", counts.positive, ", ", counts.negative, ", ", counts.zero, ")");
  return {};
}
