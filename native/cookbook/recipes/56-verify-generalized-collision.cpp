// section: Spectral questions
// task: Check a physical spectral collision
// guide: docs/guide/generalized-sylvester.md
//
// The pencils 2 - λ·1 and 4 - λ·2 share the generalized eigenvalue 2: a
// kernel witness of their Sylvester equation shows it.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>
#include <span>

#include "inertia.hpp"
#include "pencil.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "sylvester.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

namespace {

// The scalar pencil h - λ·g as a checked generalized pair over the caller's
// one-entry lists; the metric's factor goes to fresh local buffers.
Result<GeneralizedPair, WideError> pair(std::span<const Rational128> h, std::span<const Rational128> g) {
  const Rational128Matrix form = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, h));
  const Rational128Matrix metric = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, g));
  std::array<std::size_t, 1> permutation{};
  std::array lower{Rational128::ZERO};
  std::array pivots{PivotBlock::zero()};
  std::array<i128, 2> integers{};
  std::array<std::size_t, 2> indices{};
  std::array rationals{Rational128::ZERO, Rational128::ZERO};
  Result<GeneralizedPair, PencilError> checked = pencil::check_generalized_pair(
      form, metric, CongruenceOutput{permutation, lower, pivots}, RankWorkspace{integers, indices, rationals});
  if (!checked.ok()) throw InternalFault("the scalar metrics are positive");
  return std::move(checked).value();
}

}  // namespace

QUORVATRINE_RECIPE(verify_generalized_collision, WideError) {
  const std::array one{Rational128::from_integer(1)};
  const std::array two{Rational128::from_integer(2)};
  const std::array four{Rational128::from_integer(4)};

  const GeneralizedPair first = QUORVATRINE_TRY(pair(two, one));
  const GeneralizedPair second = QUORVATRINE_TRY(pair(four, two));

  const Rational128Matrix witness = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, one));
  Result<KernelVerdict, SylvesterError> verdict = sylvester::check_sylvester_kernel_witness(first, second, witness);
  if (!verdict.ok()) throw InternalFault("the witness has the original coordinate shape");
  check(verdict.value().kind() == KernelVerdict::Kind::Verified, "the witness is verified");

  out.line("generalized collision verified");
  return {};
}
