#include "moment_kernel.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Rats = std::vector<Rational128>;

const Rational128 BIG = Rational128::from_integer(I128_MAX);

Rational128Matrix view(std::size_t rows, std::size_t cols, const Rats& data) {
  return Rational128Matrix::create(rows, cols, data).value();
}

// p(t) by plain powers, independent of the library's Horner and moments.
Rational128 value_at(const Rats& polynomial, const Rational128& t) {
  Rational128 value = Rational128::ZERO;
  Rational128 power = Rational128::ONE;
  for (const Rational128& c : polynomial) {
    value = value.checked_add(c.checked_mul(power).value()).value();
    power = power.checked_mul(t).value();
  }
  return value;
}

// The kernel matrix p(x_i·x_j), row-major.
Rats exact_kernel(const Rats& nodes, const Rats& polynomial) {
  Rats kernel;
  for (const Rational128& x : nodes) {
    for (const Rational128& y : nodes) kernel.push_back(value_at(polynomial, x.checked_mul(y).value()));
  }
  return kernel;
}

TEST(MomentKernelEnergy, SumsCoefficientsAgainstSquaredMoments) {
  struct Case {
    Rats nodes, weights, polynomial;
    Rational128 energy;
    Rats moments;  // after the call; 9 marks a slot left as the caller filled it
  };
  const Case cases[] = {
      {{q(-1), q(1)}, {q(1), q(-1)}, {q(2), q(-3)}, q(-12), {q(0), q(-2)}},
      // Slots of zero coefficients are zeroed and never added to.
      {{q(1), q(2), q(1, 2)}, {q(1), q(-1), q(4)}, {q(0), q(0), q(5)}, q(20), {q(0), q(0), q(-2)}},
      // Only the effective length is written: the weight sum in slot 0.
      {{q(3), q(5)}, {q(2), q(-7)}, {q(1), q(0), q(0)}, q(25), {q(-5), q(9), q(9)}},
      // The zero polynomial, an empty one, and no nodes leave every slot alone.
      {{q(3)}, {q(2)}, {q(0), q(0)}, q(0), {q(9), q(9)}},
      {{q(3)}, {q(2)}, {}, q(0), {}},
      {{}, {}, {q(1), q(1)}, q(0), {q(9), q(9)}},
      // A repeated node and a zero weight; zero nodes contribute to M_0 only.
      {{q(2), q(2), q(0), q(7)}, {q(1), q(1), q(3), q(0)}, {q(1), q(1), q(1)}, q(25 + 16 + 64),
       {q(5), q(4), q(8)}},
  };
  for (const Case& c : cases) {
    Rats moments(c.polynomial.size(), q(9));
    EXPECT_EQ(moment_kernel::polynomial_kernel_energy(c.nodes, c.weights, c.polynomial, moments).value(), c.energy);
    EXPECT_EQ(moments, c.moments);
  }
}

TEST(MomentKernelEnergy, RejectsShapesAndOverflowsOnlyOnNeededTerms) {
  Rats moments(2);
  EXPECT_EQ(moment_kernel::polynomial_kernel_energy(Rats{q(1)}, Rats{}, Rats{q(1), q(1)}, moments).error(),
            WideError::DimensionMismatch);
  Rats short_moments(1);
  EXPECT_EQ(moment_kernel::polynomial_kernel_energy(Rats{q(1)}, Rats{q(1)}, Rats{q(1), q(1)}, short_moments).error(),
            WideError::DimensionMismatch);

  // The term after the last slot is never formed: BIG·BIG is not needed for
  // p = t, but is for p = t².
  Rats two(2), three(3);
  EXPECT_EQ(moment_kernel::polynomial_kernel_energy(Rats{BIG}, Rats{q(1)}, Rats{q(0), q(1, 2)}, two).error(),
            WideError::Overflow);  // (1/2)·BIG·BIG in the sum
  EXPECT_EQ(moment_kernel::polynomial_kernel_energy(Rats{BIG}, Rats{q(0)}, Rats{q(1), q(1), q(1)}, three).value(),
            q(0));  // a zero weight is never multiplied
  EXPECT_EQ(moment_kernel::polynomial_kernel_energy(Rats{BIG}, Rats{q(1)}, Rats{q(0), q(0), q(1)}, three).error(),
            WideError::Overflow);
  // A zero node: the powers vanish without multiplying.
  EXPECT_EQ(moment_kernel::polynomial_kernel_energy(Rats{q(0)}, Rats{BIG}, Rats{q(0), q(0), q(1)}, three).value(),
            q(0));
}

TEST(MomentKernelCheck, AnswersTheBudgetWhenEveryExaminedEntryIsWithinDelta) {
  const Rats nodes = {q(-1), q(1)};
  const Rats weights = {q(1), q(-1)};
  const Rats polynomial = {q(2), q(-3)};
  const Rats near = {q(-3, 4), q(19, 4), q(19, 4), q(-1)};  // differences 1/4, -1/4, 0
  const Rats exact = {q(-1), q(5), q(5), q(-1)};
  // Not symmetric: the entry below the diagonal is off by 1.
  const Rats lopsided = {q(-1), q(5), q(6), q(-1)};
  struct Case {
    const Rats* kernel;
    Rational128 delta;
    std::optional<Rational128> budget;
  };
  const Case cases[] = {
      {&near, q(1, 4), q(1)},  // 1/4 · 2², the bounds inclusive
      {&near, q(1, 5), std::nullopt},
      {&near, q(0), std::nullopt},
      {&exact, q(0), q(0)},
      {&exact, q(3), q(12)},
      {&lopsided, q(1, 2), std::nullopt},
      {&lopsided, q(1), q(4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moment_kernel::check_kernel_error(nodes, weights, polynomial, view(2, 2, *c.kernel), c.delta).value(),
              c.budget);
  }
  // Entries are read through the logical view: the transpose of the
  // lopsided kernel is off by 1 above the diagonal instead.
  EXPECT_EQ(moment_kernel::check_kernel_error(nodes, weights, polynomial, view(2, 2, lopsided).transposed(), q(1, 2))
                .value(),
            std::nullopt);

  // No nodes: nothing to examine and the budget is 0.
  EXPECT_EQ(moment_kernel::check_kernel_error({}, {}, polynomial, view(0, 0, {}), q(1)).value(), q(0));
}

TEST(MomentKernelCheck, ValidatesBeforeReadingAndStopsAtTheFirstMiss) {
  const Rats nodes = {q(-1), q(1)};
  const Rats weights = {q(1), q(-1)};
  const Rats polynomial = {q(2), q(-3)};
  const Rats six(6);
  const Rats four(4);
  EXPECT_EQ(moment_kernel::check_kernel_error(nodes, Rats{q(1)}, polynomial, view(2, 2, four), q(0)).error(),
            WideError::DimensionMismatch);
  EXPECT_EQ(moment_kernel::check_kernel_error(nodes, weights, polynomial, view(2, 3, six), q(0)).error(),
            WideError::DimensionMismatch);
  EXPECT_EQ(moment_kernel::check_kernel_error(nodes, weights, polynomial, view(3, 2, six).transposed(), q(0)).error(),
            WideError::DimensionMismatch);
  // A negative delta fails before p(x·y) could overflow.
  EXPECT_EQ(moment_kernel::check_kernel_error(Rats{BIG}, Rats{q(1)}, Rats{q(1)}, view(1, 1, Rats{q(1)}), q(-1, 4))
                .error(),
            WideError::InvalidDomain);
  EXPECT_EQ(moment_kernel::check_kernel_error(Rats{BIG}, Rats{q(1)}, Rats{q(1)}, view(1, 1, Rats{q(1)}), q(0)).error(),
            WideError::Overflow);

  // A miss at (0, 0) answers at once; the overflowing entry (1, 1) is never
  // evaluated.
  const Rats far_nodes = {q(0), BIG};
  const Rats far_kernel = {q(5), q(1), q(1), q(0)};
  EXPECT_EQ(moment_kernel::check_kernel_error(far_nodes, weights, Rats{q(1), q(1)}, view(2, 2, far_kernel), q(1))
                .value(),
            std::nullopt);
  // The budget itself can overflow: V = BIG + 1.
  EXPECT_EQ(
      moment_kernel::check_kernel_error(Rats{q(0), q(0)}, Rats{BIG, q(-1)}, Rats{}, view(2, 2, four), q(1)).error(),
      WideError::Overflow);
}

// The budget bounds the energy of any kernel within delta of p(x·y): the
// energy through the moments equals the double sum, and wᵀKw of a perturbed
// kernel stays within δ·V² of it.
TEST(MomentKernelProperties, EnergyIsTheDoubleSumAndTheBudgetBoundsPerturbedKernels) {
  std::mt19937 random(20261226);
  std::uniform_int_distribution<int> small(-4, 4);
  std::uniform_int_distribution<int> length(0, 6);
  for (int round = 0; round < 200; ++round) {
    const std::size_t n = 1 + static_cast<std::size_t>(length(random));
    Rats nodes, weights, polynomial(static_cast<std::size_t>(length(random)));
    for (std::size_t i = 0; i < n; ++i) {
      nodes.push_back(q(small(random), 1 + (small(random) + 4) % 3));
      weights.push_back(q(small(random), 1 + (small(random) + 4) % 2));
    }
    for (Rational128& c : polynomial) c = q(small(random), 1 + (small(random) + 4) % 4);

    Rats kernel = exact_kernel(nodes, polynomial);
    const Rational128 energy = view(n, n, kernel).quadratic(weights).value();
    Rats moments(polynomial.size());
    ASSERT_EQ(moment_kernel::polynomial_kernel_energy(nodes, weights, polynomial, moments).value(), energy);

    Rational128 variation = Rational128::ZERO;
    for (const Rational128& w : weights) {
      variation = variation.checked_add(w < Rational128::ZERO ? w.checked_neg().value() : w).value();
    }
    const Rational128 delta = q(1, 1 + round % 5);
    const Rational128 budget = delta.checked_mul(variation).value().checked_mul(variation).value();
    ASSERT_EQ(moment_kernel::check_kernel_error(nodes, weights, polynomial, view(n, n, kernel), q(0)).value(), q(0));

    // Perturb every entry by at most delta (not symmetrically), then one
    // entry beyond it.
    std::uniform_int_distribution<int> share(-3, 3);
    for (Rational128& entry : kernel) entry = entry.checked_add(delta.checked_mul(q(share(random), 3)).value()).value();
    ASSERT_EQ(moment_kernel::check_kernel_error(nodes, weights, polynomial, view(n, n, kernel), delta).value(), budget);
    const Rational128 perturbed = view(n, n, kernel).quadratic(weights).value();
    const Rational128 gap = perturbed.checked_sub(energy).value();
    EXPECT_LE(gap, budget);
    EXPECT_GE(gap, budget.checked_neg().value());

    const std::size_t spot = static_cast<std::size_t>(round) % (n * n);
    kernel[spot] = exact_kernel(nodes, polynomial)[spot].checked_add(delta.checked_mul(q(4, 3)).value()).value();
    EXPECT_EQ(moment_kernel::check_kernel_error(nodes, weights, polynomial, view(n, n, kernel), delta).value(),
              std::nullopt);
  }
}

}  // namespace
}  // namespace quorvatrine
