// section: Linear systems and certificates
// task: Solve an exact system
// guide: docs/guide/10-linear-systems.md
//
// A system of rank 1 is prepared once: the right-hand side (3, 6) gets a
// solution x, and (3, 7) an obstruction y with yᵀ·a = 0 and yᵀ·b ≠ 0. Each
// answer is checked again from scratch.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "elimination.hpp"
#include "recipe.hpp"
#include "solve.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(exact_system_with_obstruction, SolveError) {
  auto w = [](i128 n) { return Rational128::from_integer(n); };
  const Rational128 entries[] = {Rational128::ONE, w(2), w(2), w(4)};
  Rational128Matrix a = QUORVATRINE_TRY_AS(SolveError::arithmetic, Rational128Matrix::create(2, 2, entries));

  std::array<i128, 4> integers{};
  std::array<std::size_t, 4> indices{};
  std::array<Rational128, 4> rationals{};
  RankCertificate rank = QUORVATRINE_TRY_AS(SolveError::elimination,
                                            elimination::rank_with_certificate(a, RankWorkspace{integers, indices, rationals}));
  std::array<Rational128, 1> lu{};
  std::array<std::size_t, 1> permutation{};
  LinearSystem system = QUORVATRINE_TRY(solve::prepare_linear_system(a, rank, lu, permutation));

  std::array<Rational128, 2> x{};
  std::array<Rational128, 2> y{};
  std::array<Rational128, 1> scratch{};
  const Rational128 good[] = {w(3), w(6)};
  check(QUORVATRINE_TRY(solve::solve_into(system, good, x, y, scratch)) == SolveOutcome::Consistent,
        "(3, 6) lies in the column space");
  check(QUORVATRINE_TRY(solve::check_solution(a, good, x)), "a·x is (3, 6)");
  out.line("x = (", x[0], ", ", x[1], ")");

  const Rational128 bad[] = {w(3), w(7)};
  check(QUORVATRINE_TRY(solve::solve_into(system, bad, x, y, scratch)) == SolveOutcome::Inconsistent,
        "(3, 7) does not");
  check(QUORVATRINE_TRY(solve::check_inconsistency_witness(a, bad, y)), "y is an obstruction");
  out.line("y = (", y[0], ", ", y[1], ")");
  return {};
}
