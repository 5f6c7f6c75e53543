// section: Arithmetic and kernels
// task: Compress a polynomial kernel
// guide: docs/guide/12-finite-arithmetic.md
//
// Computes the energy of a polynomial kernel on two weighted nodes, then the
// error budget of a supplied kernel matrix that stays within 1/4 of it.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "moment_kernel.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(supplied_polynomial_kernel, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array nodes{r(-1), r(1)};
  const std::array weights{r(1), r(-1)};
  const std::array polynomial{r(2), r(-3)};
  std::array moments{r(0), r(0)};
  const Rational128 energy =
      QUORVATRINE_TRY(moment_kernel::polynomial_kernel_energy(nodes, weights, polynomial, moments));

  const std::array rank_one{QUORVATRINE_TRY(Rational128::create(1, 2)), QUORVATRINE_TRY(Rational128::create(-1, 2))};
  const Rational128 corner = QUORVATRINE_TRY(Rational128::create(-1, 4));

  // The polynomial kernel p(x_i·x_j) of the nodes, perturbed by a rank-one
  // term and a corner correction.
  std::array dense{r(-1), r(5), r(5), r(-1)};
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      const Rational128 product = QUORVATRINE_TRY(rank_one[i].checked_mul(rank_one[j]));
      dense[2 * i + j] = QUORVATRINE_TRY(dense[2 * i + j].checked_add(product));
    }
  }
  dense[3] = QUORVATRINE_TRY(dense[3].checked_add(corner));

  const Rational128Matrix kernel = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, dense));
  const Rational128 tolerance = QUORVATRINE_TRY(Rational128::create(1, 4));
  const std::optional<Rational128> budget =
      QUORVATRINE_TRY(moment_kernel::check_kernel_error(nodes, weights, polynomial, kernel, tolerance));
  check(budget == r(1), "the supplied kernel is within 1/4 everywhere: budget 1");

  out.line("polynomial energy = ", energy);
  out.line("verified energy error budget = ", *budget);
  return {};
}
