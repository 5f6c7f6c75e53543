// section: Linear systems and certificates
// task: Construct a negative Schur witness
// guide: docs/guide/11-canonical-schur.md
//
// From a rank certificate written by hand, the canonical response of
// a = [[2, 0], [0, 0]] to b = (4, 0) yields a negative-energy witness for a
// bordered by b with a zero corner.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>
#include <optional>

#include "canonical_response.hpp"
#include "elimination.hpp"
#include "recipe.hpp"
#include "schur_construct.hpp"
#include "solve.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(canonical_schur_witness, SolveError) {
  const Rational128 z = Rational128::ZERO;
  const Rational128 a00 = Rational128::from_integer(2);
  const Rational128 b0 = Rational128::from_integer(4);
  const Rational128 a_data[] = {a00, z, z, z};
  Rational128Matrix a = QUORVATRINE_TRY_AS(SolveError::arithmetic, Rational128Matrix::create(2, 2, a_data));

  // Row 0 and column 0 carry the rank; the free column 1 is 0 times column 0.
  const std::size_t row_indices[] = {0};
  const std::size_t column_indices[] = {0};
  const Rational128 coefficients[] = {z};
  RankCertificate rank{row_indices, column_indices, coefficients};
  std::array<Rational128, 1> lu{};
  std::array<std::size_t, 1> pivots{};
  LinearSystem system = QUORVATRINE_TRY(solve::prepare_linear_system(a, rank, lu, pivots));

  std::array<Rational128, 2> x{};
  std::array<Rational128, 1> alpha{};
  std::array<Rational128, 2> obstruction{};
  const Rational128 b[] = {b0, z};
  std::array<Rational128, 2> rationals{};
  std::array<std::size_t, 1> indices{};
  check(QUORVATRINE_TRY(canonical_response::canonical_response_into(system, b, x, alpha, obstruction,
                                                                    CanonicalWorkspace{rationals, indices})) ==
            SolveOutcome::Consistent,
        "b lies in the range of a");

  const Rational128 full_data[] = {a00, z, b0, z, z, z, b0, z, z};
  Rational128Matrix full = QUORVATRINE_TRY_AS(SolveError::arithmetic, Rational128Matrix::create(3, 3, full_data));
  std::array<Rational128, 3> witness{};
  std::optional<Rational128> energy =
      QUORVATRINE_TRY(schur_construct::regular_witness_into(system, full, b, x, alpha, witness));
  check(energy == Rational128::from_integer(-8), "the witness energy is −8");
  check(QUORVATRINE_TRY(schur_construct::check_negative_witness(full, witness)), "the witness is negative");

  out.line("x = (", x[0], ", ", x[1], "), witness energy = ",
           QUORVATRINE_TRY_AS(SolveError::arithmetic, full.quadratic(witness)));
  return {};
}
