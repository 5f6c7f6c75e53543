// section: Linear systems and certificates
// task: Checked determinants and rank
// guide: docs/guide/exact-elimination.md
//
// Computes an exact determinant by fraction-free elimination in caller scratch,
// and a rank whose certificate is then checked on its own.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "elimination.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must;

QUORVATRINE_RECIPE(checked_determinants_and_rank, EliminationError) {
  auto w = [](i128 n) { return Rational128::from_integer(n); };
  const Rational128 entries[] = {w(0), w(2), w(3), w(5)};
  Rational128Matrix matrix = must(Rational128Matrix::create(2, 2, entries), "a 2 x 2 view over four entries");

  check(QUORVATRINE_TRY(elimination::determinant_workspace_size(2)) == 6, "order 2 needs 2 + 2·2 integers");
  std::array<i128, 6> scratch{};
  Rational128 determinant = QUORVATRINE_TRY(elimination::determinant_with_workspace(matrix, scratch));
  check(determinant == w(-6), "0·5 − 2·3 is −6");

  RankWorkspaceSize need = QUORVATRINE_TRY(elimination::rank_workspace_size(2, 2));
  check(need.integers == 4 && need.indices == 4 && need.rationals == 4, "a 2 x 2 rank needs (4, 4, 4)");
  std::array<i128, 4> integers{};
  std::array<std::size_t, 4> indices{};
  std::array<Rational128, 4> rationals{};
  RankCertificate certificate =
      QUORVATRINE_TRY(elimination::rank_with_certificate(matrix, RankWorkspace{integers, indices, rationals}));
  check(certificate.rank() == 2, "the matrix has full rank");
  std::array<Rational128, 4> check_scratch{};
  check(QUORVATRINE_TRY(elimination::check_rank_certificate(matrix, certificate, check_scratch)) ==
            RankVerdict::verified(),
        "the rank certificate is verified");

  out.line("determinant = ", determinant, "; verified rank = ", certificate.rank());
  return {};
}
