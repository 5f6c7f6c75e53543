// section: Linear systems and certificates
// task: Check the determinant and inertia of regular prefixes
// guide: docs/guide/regular-shell-ledger.md
//
// One ledger row per leading prefix: its pivot, its determinant and its
// inertia; the check recomputes the ledger and compares.
// Links with talvene_quorvatrine.
#include <array>

#include "inertia.hpp"
#include "recipe.hpp"
#include "schur_classify.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(regular_shell_ledger, ShellError) {
  auto w = [](i128 n) { return Rational128::from_integer(n); };
  const Rational128 entries[] = {w(2), w(4), w(4), w(5)};
  Rational128Matrix matrix = QUORVATRINE_TRY_AS(ShellError::arithmetic, Rational128Matrix::create(2, 2, entries));

  const RegularShellEntry fresh{Rational128::ZERO, Rational128::ONE, Inertia{0, 0, 0}};
  std::array<RegularShellEntry, 2> ledger = {fresh, fresh};
  std::array<Rational128, 6> scratch{};
  QUORVATRINE_TRY(schur_classify::regular_shell_ledger(matrix, ledger, scratch));
  check(QUORVATRINE_TRY(schur_classify::check_regular_shell_ledger(matrix, ledger, scratch)),
        "the ledger is the one the matrix gives");

  const RegularShellEntry& last = ledger[1];
  out.line("pivot = ", last.scalar, ", determinant = ", last.determinant, ", inertia = (", last.inertia.positive,
           ", ", last.inertia.negative, ", ", last.inertia.zero, ")");
  return {};
}
