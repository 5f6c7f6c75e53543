/*
 * Checks a weighted power-mean inequality, exact integer powers and a trade-off rule with
 * hand-worked fractions, expected error codes and a GMP oracle. The fixed tables pin down exact
 * sums and the order in which arguments are refused. The trade-off tests start from one valid
 * example, change a copy of it, and tell a refused premise (an error) from a premise that holds
 * but gives no answer (an empty optional). The last test draws random inputs, computes both sides
 * of the inequality in GMP, and accepts an overflow from the library as long as enough rounds are
 * answered.
 */
#include "energy_bounds.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using energy_bounds::SampleMode;
using energy_bounds::Tradeoff;
using testing::q;

// One row of the table: the inputs, then the expected sums and the two sides. The value is
// first_moment to the power order, and the budget is mass to the power (order - 1) times
// power_moment.
struct JensenCase {
  const char* name;
  std::vector<Rational128> weights;
  std::vector<Rational128> samples;
  SampleMode mode;
  std::uint64_t order;
  Rational128 mass, first_moment, power_moment, value, budget;
};

TEST(WeightedJensen, WorkedExamples) {
  // Row "order two" by hand: mass 1 + 1 = 2, first moment 1 + 3 = 4, power moment 1 + 9 = 10, so
  // value 4² = 16 and budget 2·10 = 20. For "negative part" the samples -1 and 2 become 1 and 0,
  // which gives first moment 1, power moment 1, value 1 and budget 2·1 = 2.
  const std::vector<JensenCase> cases = {
      {"order two", {q(1), q(1)}, {q(1), q(3)}, SampleMode::Nonnegative, 2, q(2), q(4), q(10), q(16), q(20)},
      {"order one", {q(1), q(1)}, {q(1), q(3)}, SampleMode::Nonnegative, 1, q(2), q(4), q(4), q(4), q(4)},
      {"positive part", {q(1), q(1)}, {q(-1), q(2)}, SampleMode::PositivePart, 2, q(2), q(2), q(4), q(4), q(8)},
      {"negative part", {q(1), q(1)}, {q(-1), q(2)}, SampleMode::NegativePart, 2, q(2), q(1), q(1), q(1), q(2)},
      {"zero weight skipped", {q(0), q(1)}, {q(5), q(3)}, SampleMode::Nonnegative, 2, q(1), q(3), q(9), q(9), q(9)},
      {"zero samples", {q(1), q(2)}, {q(0), q(0)}, SampleMode::Nonnegative, 3, q(3), q(0), q(0), q(0), q(0)},
      {"half weights", {q(1, 2), q(1, 2)}, {q(-1), q(2)}, SampleMode::PositivePart, 2, q(1), q(1), q(2), q(1), q(2)},
  };
  for (const JensenCase& c : cases) {
    auto bound = energy_bounds::weighted_jensen(c.weights, c.samples, c.mode, c.order);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(bound) << c.name;
    EXPECT_EQ(bound->mass, c.mass) << c.name;
    EXPECT_EQ(bound->first_moment, c.first_moment) << c.name;
    EXPECT_EQ(bound->power_moment, c.power_moment) << c.name;
    // The expected inequality is built from the two sides by the selector helper, so its derived
    // fields are compared along with value and budget.
    EXPECT_EQ(bound->inequality, selector::budget_inequality(c.value, c.budget)) << c.name;
    EXPECT_TRUE(bound->inequality.within_budget) << c.name;
  }
}

TEST(WeightedJensen, Failures) {
  const std::vector<Rational128> one{q(1)}, two{q(1), q(2)}, negative{q(-1), q(2)};
  EXPECT_EQ(energy_bounds::weighted_jensen(one, two, SampleMode::Nonnegative, 2).error(), WideError::DimensionMismatch);
  // Lengths are checked before the order.
  EXPECT_EQ(energy_bounds::weighted_jensen(one, two, SampleMode::Nonnegative, 0).error(), WideError::DimensionMismatch);
  // With equal lengths the zero order itself is refused.
  EXPECT_EQ(energy_bounds::weighted_jensen(one, one, SampleMode::Nonnegative, 0).error(), WideError::InvalidDomain);
  // A negative weight is refused even in PositivePart mode, since the mode clips samples and
  // leaves weights alone.
  EXPECT_EQ(energy_bounds::weighted_jensen(negative, two, SampleMode::PositivePart, 2).error(),
            WideError::InvalidDomain);
  EXPECT_EQ(energy_bounds::weighted_jensen(two, negative, SampleMode::Nonnegative, 2).error(),
            WideError::InvalidDomain);
  // A negative sample fails in Nonnegative mode even under weight zero.
  const std::vector<Rational128> zero_first{q(0), q(1)};
  EXPECT_EQ(energy_bounds::weighted_jensen(zero_first, negative, SampleMode::Nonnegative, 2).error(),
            WideError::InvalidDomain);

  // The negative part of -2^127 is 2^127, one more than the largest i128, so even order 1
  // overflows.
  const std::vector<Rational128> huge{q(I128_MIN)};
  EXPECT_EQ(energy_bounds::weighted_jensen(one, huge, SampleMode::NegativePart, 1).error(), WideError::Overflow);
  // Squaring 2^64 gives 2^128, which does not fit.
  const std::vector<Rational128> big{q(i128(1) << 64)};
  EXPECT_EQ(energy_bounds::weighted_jensen(one, big, SampleMode::Nonnegative, 2).error(), WideError::Overflow);
}

TEST(CheckedPow, EdgeValues) {
  // An exponent of zero gives 1 even for base zero.
  EXPECT_EQ(energy_bounds::checked_pow(q(0), 0).value(), q(1));
  EXPECT_EQ(energy_bounds::checked_pow(q(0), 5).value(), q(0));
  EXPECT_EQ(energy_bounds::checked_pow(q(-1, 2), 3).value(), q(-1, 8));
  // 2^127 is one past the largest i128, while (-2)^127 = -2^127 is exactly the smallest one. The
  // magnitude alone therefore must not decide overflow.
  EXPECT_EQ(energy_bounds::checked_pow(q(2), 127).error(), WideError::Overflow);
  EXPECT_EQ(energy_bounds::checked_pow(q(-2), 127).value(), q(I128_MIN));
}

// The trade-off of the worked example: A = 1, B = 1/2 at r = 1/2.
Tradeoff example_tradeoff() {
  // The numbers behind A and B: the point 1/4 has square root r = 1/2, so A = 2·(1/2)^1 = 1 and B
  // = 1·4·(1/2)^3 = 1/2, using the orders 1 and 3. The residual 1/2 makes B plus residual exactly
  // 1, so A is just covered.
  return Tradeoff{q(1, 4), q(1), q(2), q(1), q(4), q(1, 2), {1, 3}, 2};
}

TEST(BalancedTradeoff, WorkedExample) {
  EXPECT_EQ(energy_bounds::balanced_tradeoff(example_tradeoff(), q(1, 2), 3).value(), std::optional(q(1, 2)));

  // Without the residual, A = 1 exceeds B = 1/2. The premises still hold, so the call succeeds
  // with an empty optional instead of an error.
  Tradeoff uncovered = example_tradeoff();
  uncovered.residual = q(0);
  EXPECT_EQ(energy_bounds::balanced_tradeoff(uncovered, q(1, 2), 3).value(), std::nullopt);

  Tradeoff strong_force = example_tradeoff();
  strong_force.force = q(5);  // B = 5/8 above half = 1/2
  EXPECT_EQ(energy_bounds::balanced_tradeoff(strong_force, q(1, 2), 3).value(), std::nullopt);

  // With no force B is 0, and the residual 1 covers A = 1 by itself, again with equality.
  Tradeoff no_force = example_tradeoff();
  no_force.force = q(0);
  no_force.residual = q(1);
  EXPECT_EQ(energy_bounds::balanced_tradeoff(no_force, q(1, 2), 3).value(), std::optional(q(1, 2)));
}

TEST(BalancedTradeoff, PremiseFailures) {
  // The last argument must reach the larger order: 2 is below 3.
  EXPECT_EQ(energy_bounds::balanced_tradeoff(example_tradeoff(), q(1, 2), 2).error(), WideError::Overflow);
  // The supplied root must match the point: (1/3)² = 1/9 is not 1/4. On the next line (-1/2)² is
  // 1/4, yet a negative root is refused too.
  EXPECT_EQ(energy_bounds::balanced_tradeoff(example_tradeoff(), q(1, 3), 3).error(), WideError::InvalidDomain);
  EXPECT_EQ(energy_bounds::balanced_tradeoff(example_tradeoff(), q(-1, 2), 3).error(), WideError::InvalidDomain);

  // A named change that breaks one premise of a valid trade-off. The lambdas capture nothing, so
  // they convert to a plain function pointer.
  struct Premise {
    const char* name;
    void (*spoil)(Tradeoff&);
  };
  const std::vector<Premise> premises = {
      {"point 0", [](Tradeoff& t) { t.point = q(0); }},
      {"radius below point", [](Tradeoff& t) { t.radius = q(1, 8); }},
      {"amplitude 0", [](Tradeoff& t) { t.amplitude = q(0); }},
      {"coefficient 0", [](Tradeoff& t) { t.coefficient = q(0); }},
      {"force negative", [](Tradeoff& t) { t.force = q(-1); }},
      {"residual negative", [](Tradeoff& t) { t.residual = q(-1); }},
      {"orders descending", [](Tradeoff& t) { t.orders = {3, 1}; }},
      {"order a zero", [](Tradeoff& t) { t.orders = {0, 3}; }},
      {"orders equal", [](Tradeoff& t) { t.orders = {3, 3}; }},
      {"denominator 0", [](Tradeoff& t) { t.denominator = 0; }},
  };
  for (const Premise& premise : premises) {
    // A fresh copy for every row keeps an earlier change from causing the failure.
    Tradeoff tradeoff = example_tradeoff();
    premise.spoil(tradeoff);
    EXPECT_EQ(energy_bounds::validate_tradeoff(tradeoff, 3).error(), WideError::InvalidDomain) << premise.name;
    // A domain failure wins over a short index.
    EXPECT_EQ(energy_bounds::validate_tradeoff(tradeoff, 0).error(), WideError::InvalidDomain) << premise.name;
  }
  // The index has to cover the denominator as well as the orders: 5 fails against 4 and passes
  // against 5, although the largest order is 3.
  Tradeoff large_denominator = example_tradeoff();
  large_denominator.denominator = 5;
  EXPECT_EQ(energy_bounds::validate_tradeoff(large_denominator, 4).error(), WideError::Overflow);
  EXPECT_TRUE(energy_bounds::validate_tradeoff(large_denominator, 5));
}

// On random nonnegative weights and signed samples, the three sums and both
// sides agree with direct sums in GMP, and the inequality holds.
TEST(WeightedJensen, AgreesWithDirectSums) {
  oracle::Operands operands(0x6a656e73656eULL);
  const SampleMode modes[] = {SampleMode::Nonnegative, SampleMode::PositivePart, SampleMode::NegativePart};
  int answered = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t length = 1 + operands.below(6);
    const std::uint64_t order = 1 + operands.below(6);
    // The modes take turns, so 400 rounds give each of them at least 133 tries.
    const SampleMode mode = modes[round % 3];
    std::vector<Rational128> weights, samples;
    for (std::size_t i = 0; i < length; ++i) {
      Rational128 w = operands.wide(6);
      // Weights must be nonnegative in every mode, so the sign is dropped here. Samples lose
      // theirs further down in Nonnegative mode alone, because the other modes are meant to see
      // both signs.
      if (w < Rational128::ZERO) w = *w.checked_neg();
      if (operands.below(5) == 0) w = Rational128::ZERO;
      Rational128 x = operands.wide(6);
      if (mode == SampleMode::Nonnegative && x < Rational128::ZERO) x = *x.checked_neg();
      weights.push_back(w);
      samples.push_back(x);
    }

    using G = testing::GmpRational;
    const G zero;
    G mass, first, power;
    for (std::size_t i = 0; i < length; ++i) {
      G w = oracle::Q(weights[i]), x = oracle::Q(samples[i]);
      // The oracle clips samples itself: -3 becomes 0 for the positive part and 3 for the negative
      // part.
      if (mode == SampleMode::PositivePart && x.sign() < 0) x = zero;
      if (mode == SampleMode::NegativePart) x = x.sign() < 0 ? zero - x : zero;
      G x_power(1);
      for (std::uint64_t k = 0; k < order; ++k) x_power = x_power * x;
      mass = mass + w;
      first = first + w * x;
      power = power + w * x_power;
    }
    // Value is multiplied order times by the first moment, but budget already holds the power
    // moment and takes one mass factor fewer, hence the loop from 1. For order 1 the two sides are
    // equal.
    G value(1), budget = power;
    for (std::uint64_t k = 0; k < order; ++k) value = value * first;
    for (std::uint64_t k = 1; k < order; ++k) budget = budget * mass;
    // The inequality is first confirmed on the oracle's own numbers, before the library is asked.
    ASSERT_LE(mpq_cmp(value.get(), budget.get()), 0);

    auto bound = energy_bounds::weighted_jensen(weights, samples, mode, order);
    if (!bound) {
      // With valid inputs only capacity may fail.
      ASSERT_EQ(bound.error(), WideError::Overflow);
      continue;
    }
    ++answered;
    EXPECT_EQ(G(oracle::Q(bound->mass)), mass);
    EXPECT_EQ(G(oracle::Q(bound->first_moment)), first);
    EXPECT_EQ(G(oracle::Q(bound->power_moment)), power);
    EXPECT_EQ(G(oracle::Q(bound->inequality.value)), value);
    EXPECT_EQ(G(oracle::Q(bound->inequality.budget)), budget);
    EXPECT_TRUE(bound->inequality.within_budget);
  }
  // Overflowing rounds are skipped, so this count keeps the test from passing with hardly anything
  // compared.
  EXPECT_GT(answered, 200);
}

}  // namespace
}  // namespace quorvatrine
