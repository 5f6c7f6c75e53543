// section: Spectral questions
// task: Verify a whole-complement shift
// guide: docs/guide/whole-complement-shift.md
//
// Checks exactly a supplied whole-complement shift certificate for the form
// [[0, 0], [0, -1/8]] on the first coordinate axis.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "core_certificate.hpp"
#include "inertia.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

// Errors in building rationals and matrices are returned as CoreShiftError::arithmetic, so the
// recipe has a single error type; a certificate that does not verify is thrown as a fault instead.
QUORVATRINE_RECIPE(verify_whole_complement_shift, CoreShiftError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const Rational128 c = QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, Rational128::create(-1, 8));
  const std::array form{r(0), r(0), r(0), c};
  // The same two numbers serve below as a 2 by 1 column and as a 1 by 2 row, so the two matrices
  // are transposes of each other.
  const std::array axis{r(1), r(0)};
  const CoreShiftInput input{
      QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, Rational128Matrix::create(2, 2, form)),
      QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, Rational128Matrix::create(2, 1, axis)),
      QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, Rational128Matrix::create(1, 2, axis)),
      QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, Rational128::create(1, 4)),
      r(1),
  };

  // The caller supplies all storage for the check; these sizes belong to a 2 by 2 form with one
  // axis column and must be revisited if either dimension changes.
  std::array core{r(0)};
  std::array products{r(0), r(0)};
  std::array<std::size_t, 1> permutation{};
  std::array lower{r(0)};
  std::array pivots{PivotBlock::zero()};
  std::array<i128, 2> integers{};
  std::array<std::size_t, 2> indices{};
  std::array rationals{r(0), r(0)};
  const CoreShiftWorkspace work{core, products, CongruenceOutput{permutation, lower, pivots},
                                RankWorkspace{integers, indices, rationals}};

  const CoreShiftVerdict verdict = QUORVATRINE_TRY(core_certificate::core_shift_certificate(input, work));
  // The call can succeed without verifying the claim, so the kind must be tested before the
  // evidence is read.
  if (verdict.kind() != CoreShiftVerdict::Kind::Verified)
    throw InternalFault("this supplied physical certificate is valid");
  const Rational128 leakage = verdict.evidence().leakage_squared();
  // The expected value is the square of the form's one nonzero entry, (-1/8)² = 1/64, compared
  // exactly and without a tolerance.
  check(leakage == QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, Rational128::create(1, 64)),
        "the squared leakage is 1/64");

  out.line("squared leakage = ", leakage);
  return {};
}
