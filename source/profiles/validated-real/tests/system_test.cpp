/*
 * Checks the enclosures for linear systems, the certificate for positive definite matrices and the
 * bounds for integrals. The first two share one idea: an approximate answer (a trial solution with
 * a preconditioner, or a factor with a shift) is judged by the size of an exactly computed error.
 * If that error is too large, the answer is an empty optional, while malformed arguments give an
 * error code. The integral cases build on the exponential bounds, so they inherit its step limits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "validated_fixtures.hpp"
#include "validated_real/integral.hpp"
#include "validated_real/linear_system.hpp"
#include "validated_real/positive_definite.hpp"

namespace quorvatrine::validated_real {
namespace {

using test_support::iv;
using test_support::pt;
using testing::q;

// One system of order one with its expected result. An empty weight stands for a call without
// weights; empty figures mean that no enclosure is expected, and coordinate is then empty too.
struct SystemCase {
  const char* name;
  RealInterval matrix;
  RealInterval rhs;
  std::optional<Rational128> weight;
  // contraction, residual, radius and coordinate 0, or nothing when absent.
  std::optional<std::array<Rational128, 3>> figures;
  std::optional<RealInterval> coordinate;
};

TEST(LinearSystem, OneByOneTable) {
  const Rational128 half = q(1, 2);
  // With C = 1/2 and the trial 1, the contraction is |1 - C A| and the residual |C (b - A)|,
  // divided by the weight if there is one; the radius is residual / (1 - contraction). For "wide
  // matrix" both are 1/2, so the radius is 1 and the coordinate 1 ± 1. With weight 2 the residual
  // halves to 1/4, but the coordinate spreads by radius times weight, again 1/2. A contraction of
  // 1 leaves nothing to divide by, hence no answer.
  const std::vector<SystemCase> cases = {
      {"exact", pt(q(2)), pt(q(2)), std::nullopt, std::array{q(0), q(0), q(0)}, iv(1, 1)},
      {"wide rhs", pt(q(2)), iv(1, 3), std::nullopt, std::array{q(0), half, half}, iv(q(1, 2), q(3, 2))},
      {"wide matrix", iv(1, 3), pt(q(2)), std::nullopt, std::array{half, half, q(1)}, iv(0, 2)},
      {"weighted", pt(q(2)), iv(1, 3), q(2), std::array{q(0), q(1, 4), q(1, 4)}, iv(q(1, 2), q(3, 2))},
      {"contraction one", iv(0, 4), pt(q(2)), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const SystemCase& c : cases) {
    const Rational128 preconditioner[] = {half};
    const Rational128 trial[] = {q(1)};
    std::vector<Rational128> weights;
    if (c.weight) weights.push_back(*c.weight);
    std::optional<std::span<const Rational128>> weight_view;
    // The view is taken after the push because growing the vector can move its storage; the vector
    // must outlive the call.
    if (c.weight) weight_view = std::span<const Rational128>(weights);
    // The value 7 is a marker that shows whether a refused system wrote to the scratch.
    RealInterval scratch[] = {pt(q(7))};
    auto answer = enclose_linear_system(std::span(&c.matrix, 1), std::span(&c.rhs, 1), preconditioner, trial,
                                        weight_view, scratch)
                      .value();
    // A mismatch ends the whole test here, so the figures can be dereferenced below.
    ASSERT_EQ(answer.has_value(), c.figures.has_value()) << c.name;
    if (!answer) {
      EXPECT_EQ(scratch[0], pt(q(7))) << c.name << ": the scratch stays untouched";
      continue;
    }
    EXPECT_EQ(answer->contraction, (*c.figures)[0]) << c.name;
    EXPECT_EQ(answer->residual, (*c.figures)[1]) << c.name;
    EXPECT_EQ(answer->radius, (*c.figures)[2]) << c.name;
    EXPECT_EQ(answer->coordinate(0).value(), *c.coordinate) << c.name;
    EXPECT_EQ(answer->coordinate(1).error(), WideError::InvalidDomain) << c.name;
  }
}

TEST(LinearSystem, EmptySystemAndArgumentTests) {
  // Order zero is a valid system: it gives an answer with nothing to bound, not an error.
  auto empty = enclose_linear_system({}, {}, {}, {}, std::nullopt, {}).value();
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->contraction, q(0));
  EXPECT_EQ(empty->radius, q(0));

  const RealInterval matrix[] = {pt(q(2))};
  const RealInterval rhs[] = {pt(q(2))};
  const Rational128 c[] = {q(1, 2)};
  const Rational128 trial[] = {q(1)};
  RealInterval scratch[1];
  // Keeps a valid system fixed so that a failure comes from the weights or the scratch alone.
  auto run = [&](std::span<const Rational128> weights, std::span<RealInterval> work) {
    return enclose_linear_system(matrix, rhs, c, trial, weights, work);
  };
  const Rational128 zero[] = {q(0)};
  const Rational128 negative[] = {q(-1)};
  const Rational128 two[] = {q(1), q(1)};
  EXPECT_EQ(run(zero, scratch).error(), WideError::InvalidDomain);
  EXPECT_EQ(run(negative, scratch).error(), WideError::InvalidDomain);
  // Two weights for order one count as a bad domain, whereas a scratch or right side of the wrong
  // length is a dimension mismatch.
  EXPECT_EQ(run(two, scratch).error(), WideError::InvalidDomain);
  EXPECT_EQ(enclose_linear_system(matrix, rhs, c, trial, std::nullopt, {}).error(), WideError::DimensionMismatch);
  EXPECT_EQ(enclose_linear_system(matrix, {}, c, trial, std::nullopt, scratch).error(),
            WideError::DimensionMismatch);
  // The shape of the data is tested before the weights.
  EXPECT_EQ(enclose_linear_system({}, rhs, c, trial, std::span<const Rational128>(two), scratch).error(),
            WideError::DimensionMismatch);
}

TEST(LinearSystem, TwoByTwoSkipsZeroEntries) {
  // A = diag(2, 4) with a small spread, C = diag(1/2, 1/4), x~ = (1, 0).
  const RealInterval matrix[] = {iv(q(2), q(2)), pt(q(0)), pt(q(0)), iv(q(4), q(4))};
  const RealInterval rhs[] = {iv(q(2), q(2)), iv(q(-1), q(1))};
  const Rational128 c[] = {q(1, 2), q(0), q(0), q(1, 4)};
  const Rational128 trial[] = {q(1), q(0)};
  RealInterval scratch[3] = {pt(q(9)), pt(q(9)), pt(q(9))};
  auto answer = enclose_linear_system(matrix, rhs, c, trial, std::nullopt, scratch).value();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->contraction, q(0));
  // b - A x~ is (0, [-1, 1]); the second row of C scales it by 1/4.
  EXPECT_EQ(answer->residual, q(1, 4));
  EXPECT_EQ(scratch[0], iv(0, 0));
  // The scratch holds the residual before C is applied, so this is [-1, 1] and not [-1/4, 1/4].
  EXPECT_EQ(scratch[1], iv(-1, 1));
  EXPECT_EQ(scratch[2], pt(q(9))) << "entries past n are never written";
  EXPECT_EQ(answer->coordinate(1).value(), iv(q(-1, 4), q(1, 4)));
}

// The certificate compares A with LᵀL + sI and sums the squared magnitudes of the differences.
// Below s^2 the differences are too small to cancel the shift, so every matrix in the family is
// positive definite. For "quarter", [9/2, 11/2] - 5 reaches 1/2, which gives the bound 1/4; for
// [4, 6] the sum is 1, equal to s^2, and is refused.
TEST(PositiveDefinite, CertificateTable) {
  struct Case {
    const char* name;
    // One triangle of the symmetric matrix: for order two the entries are a00, a10, a11.
    std::vector<RealInterval> triangle;
    // The full square by rows, zeros included; the factor need not be triangular.
    std::vector<Rational128> factor;
    Rational128 shift;
    std::optional<Rational128> bound;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}, q(1), q(0)},
      {"exact", {pt(q(5))}, {q(2)}, q(1), q(0)},
      {"quarter", {iv(q(9, 2), q(11, 2))}, {q(2)}, q(1), q(1, 4)},
      {"reaches s^2", {iv(4, 6)}, {q(2)}, q(1), std::nullopt},
      {"LtL + I", {pt(q(6)), pt(q(2)), pt(q(5))}, {q(2), q(0), q(1), q(2)}, q(1), q(0)},
      {"LLt + I is not", {pt(q(5)), pt(q(2)), pt(q(6))}, {q(2), q(0), q(1), q(2)}, q(1), std::nullopt},
      // Off-diagonal errors count twice: 2 (1/2)^2 = 1/2 < 1.
      {"mirrored", {pt(q(6)), pt(q(5, 2)), pt(q(5))}, {q(2), q(0), q(1), q(2)}, q(1), q(1, 2)},
      // An upper factor: LᵀL + I = [[5, 2], [2, 6]] for L = [[2, 1], [0, 2]].
      {"upper factor", {pt(q(5)), pt(q(2)), pt(q(6))}, {q(2), q(1), q(0), q(2)}, q(1), q(0)},
      {"full factor", {pt(q(3)), pt(q(2)), pt(q(3))}, {q(1), q(1), q(1), q(1)}, q(1), q(0)},
      // A negative definite family is refused: A - (0 + sI) = -3/2.
      {"negative definite", {pt(q(-1, 2))}, {q(0)}, q(1), std::nullopt},
      {"one one", {pt(q(1))}, {q(1)}, q(1), std::nullopt},
  };
  for (const Case& c : cases) {
    // Recovers the order from the number of factor entries, which works for the orders 0, 1 and 2
    // used here.
    std::size_t order = c.factor.size() == 4 ? 2 : c.factor.size();
    auto answer = positive_definite::certify_positive_definite(order, c.triangle, c.factor, c.shift);
    // A refused matrix is still a successful call; the refusal shows up as an empty bound.
    ASSERT_TRUE(answer.ok()) << c.name;
    EXPECT_EQ(answer.value(), c.bound) << c.name;
  }
}

TEST(PositiveDefinite, ArgumentTests) {
  const RealInterval triangle[] = {pt(q(1))};
  const Rational128 factor[] = {q(1)};
  EXPECT_EQ(positive_definite::certify_positive_definite(1, triangle, factor, q(0)).error(), WideError::InvalidDomain);
  // The shift is tested before any shape.
  EXPECT_EQ(positive_definite::certify_positive_definite(3, {}, {}, q(-1)).error(), WideError::InvalidDomain);
  // Order two needs three triangle entries and four factor entries, and one of each is given.
  EXPECT_EQ(positive_definite::certify_positive_definite(2, triangle, factor, q(1)).error(),
            WideError::DimensionMismatch);
  // The entry count for this order does not fit in a size_t, and that is reported before the empty
  // spans are compared with it.
  EXPECT_EQ(positive_definite::certify_positive_definite(SIZE_MAX, {}, {}, q(1)).error(), WideError::Overflow);
  // Read by rows, the 5 sits above the diagonal here and below it in the next check.
  EXPECT_TRUE(positive_definite::is_upper_triangular(std::vector{q(1), q(5), q(0), q(1)}, 2));
  EXPECT_FALSE(positive_definite::is_upper_triangular(std::vector{q(1), q(0), q(5), q(1)}, 2));
}

TEST(Integral, MassTailAndWindow) {
  EXPECT_EQ(integral_mass(q(2), 0).value(), q(1, 2));
  // The mass is a^-(n+1), here (1/2)^-3 = 8, with no factorial. So a = 1 stays at 1 for the
  // largest degree, while a = 1/2 would need 2^65536 and overflows.
  EXPECT_EQ(integral_mass(q(1, 2), 2).value(), q(8));
  EXPECT_EQ(integral_mass(q(0), 2).error(), WideError::InvalidDomain);
  EXPECT_EQ(integral_mass(q(-1), 2).error(), WideError::InvalidDomain);
  EXPECT_EQ(integral_mass(q(1, 2), 65535).error(), WideError::Overflow);
  EXPECT_EQ(integral_mass(q(1), 65535).value(), q(1));

  EXPECT_EQ(integral_right_tail(q(1), 0, q(0), 9).value(), iv(1, 1));
  EXPECT_EQ(integral_right_tail(q(1), 0, q(1), 1).value(), iv(q(4, 11), q(1, 2)));
  // For degree one the tail at 1 is (1 + 1) e^-1, twice the bounds of the line before.
  EXPECT_EQ(integral_right_tail(q(1), 1, q(1), 1).value(), iv(q(8, 11), q(1)));
  // e^-5 with one step is outside the series range, while -200 below is low enough for the tiny
  // bound and so succeeds.
  EXPECT_EQ(integral_right_tail(q(1), 0, q(5), 1).error(), WideError::InvalidDomain);
  EXPECT_EQ(integral_right_tail(q(1), 0, q(200), 1).value().lower, q(0));
  EXPECT_EQ(integral_right_tail(q(1), 0, q(-1), 1).error(), WideError::InvalidDomain);
  EXPECT_EQ(integral_right_tail(q(0), 0, q(1), 1).error(), WideError::InvalidDomain);

  // The window is the difference of two tails: 1 - [4/11, 1/2] = [1/2, 7/11].
  EXPECT_EQ(integral_window(q(1), 0, iv(0, 1), 1).value(), iv(q(1, 2), q(7, 11)));
  // A window without width is exactly zero; subtracting two enclosures of the same tail would
  // leave a spread around it. The rate is still checked, as the last case shows.
  EXPECT_EQ(integral_window(q(1), 0, iv(2, 2), 1).value(), iv(0, 0));
  EXPECT_EQ(integral_window(q(1), 0, iv(-1, 1), 1).error(), WideError::InvalidDomain);
  EXPECT_EQ(integral_window(q(0), 0, iv(2, 2), 1).error(), WideError::InvalidDomain);
}

}  // namespace
}  // namespace quorvatrine::validated_real
