// section: Arithmetic and kernels
// task: Prove a finite divisor defect
// guide: docs/guide/divisor-defects.md
//
// Computes and checks the divisor defects of a twelve-cell sequence, then their
// energy, a conditional residual bound and what omitting index 5 costs.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>

#include "divisor_defect.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

// The defects must be filled before the energy and the omission certificate read them, and the
// energy before the residual bound. mu and selected each serve two of the calls.
QUORVATRINE_RECIPE(finite_divisor_defects, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  std::array<Rational128, 12> x{};
  x.fill(r(0));
  x[0] = r(1);
  x[1] = r(-1);
  x[2] = r(-1);
  x[3] = QUORVATRINE_TRY(Rational128::create(-2, 3));
  std::array<Rational128, 12> defects{};
  defects.fill(r(0));
  std::array<std::int8_t, 12> mu{};
  std::array<Rational128, 12> inverse_scratch{};
  inverse_scratch.fill(r(0));
  std::array<bool, 12> selected{};

  // Up to sign, a defect is the sum of x over the divisors of its index, less 1 at index 1. Index
  // 12 gives 1 - 1 - 1 - 2/3 = -5/3.
  QUORVATRINE_TRY(divisor_defect::divisor_defects_into(x, defects));
  check(QUORVATRINE_TRY(divisor_defect::check_divisor_defects(x, defects, mu, inverse_scratch)),
        "the defects pass their independent check");

  const std::array<std::uint64_t, 12> indices{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Rational128 energy = QUORVATRINE_TRY(divisor_defect::divisor_defect_energy(defects, indices, selected));
  // Squared defects are divided by their index and summed: 1/9 + 1/5 + 1/6 + 1/7 + 1/18 + 1/11 +
  // 25/108.
  check(energy == QUORVATRINE_TRY(Rational128::create(41521, 41580)), "the defect energy is 41521/41580");

  const Rational128 conditional =
      QUORVATRINE_TRY(divisor_defect::conditional_raw_residual_lower_bound(energy, r(102877888512)));

  const std::array<std::uint64_t, 2> divisors_of_five{1, 5};
  const divisor_defect::OmissionCertificate omission =
      QUORVATRINE_TRY(divisor_defect::squarefree_omission_certificate(x, 5, divisors_of_five, defects, mu, selected));
  // With x zero at 5, the defects at 1 and 5 must differ by 1, and the least a² + b²/5 under that
  // condition is 1/(1 + 5).
  check(omission.lower_bound == QUORVATRINE_TRY(Rational128::create(1, 6)), "omitting 5 costs at least 1/6");

  out.line("twelve-cell defect energy = ", energy);
  out.line("conditional raw squared bound = ", conditional);
  out.line("index five omission gives energy >= ", omission.lower_bound);
  return {};
}
