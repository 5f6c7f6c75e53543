/*
 * Checks exact least squares posed through a Gram matrix G, the pairings p of a target with the
 * basis, and the target's squared norm. The solver writes the response c with G c = p and returns
 * the optimum ‖t‖² - ⟨p, c⟩; a separate checker accepts or rejects a claimed pair. Worked
 * examples, error cases and a random comparison with a GMP elimination cover both. The prepared
 * metric keeps reading the matrix of its owner, so the owner has to outlive it.
 */
#include "least_squares.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "linear_oracle.hpp"
#include "printing.hpp"
#include "spectral_fixtures.hpp"

namespace quorvatrine {
namespace {

using namespace fixtures;

// Kept at namespace scope because the message table borrows its character pointer.
const std::string not_semidefinite = "full target Gram is not positive semidefinite";

TEST(GramFitError, MessagesAndDebugTexts) {
  struct Case {
    GramFitError error;
    const char* message;
    const char* debug;
  };
  // The debug text shows each layer of wrapping, while the message is that of the innermost error.
  const Case cases[] = {
      {GramFitError::arithmetic(WideError::DimensionMismatch), "dimension mismatch", "Arithmetic(DimensionMismatch)"},
      {GramFitError::metric(MetricError::arithmetic(WideError::DimensionMismatch)), "dimension mismatch",
       "Metric(Arithmetic(DimensionMismatch))"},
      {GramFitError::metric(MetricError::not_positive_definite()), "the supplied metric must be positive definite",
       "Metric(NotPositiveDefinite)"},
      {GramFitError::target_not_positive_semidefinite(), not_semidefinite.c_str(), "TargetNotPositiveSemidefinite"},
      {GramFitError::solve_verification(), "original Gram solve equations disagree", "SolveVerification"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
  // WideError and MetricError convert into the variants that wrap them.
  GramFitError wide = WideError::Overflow;
  // Two conversions are involved: the inertia error is wrapped as a metric error, which then
  // becomes the fit error. The message still comes through unchanged.
  GramFitError metric = MetricError::inertia(InertiaError::not_square());
  EXPECT_EQ(wide, GramFitError::arithmetic(WideError::Overflow));
  EXPECT_EQ(metric, GramFitError::metric(MetricError::inertia(InertiaError::not_square())));
  EXPECT_EQ(metric.message(), "matrix must be square");
}

TEST(GramLeastSquares, SolvesAndChecksExamples) {
  struct Case {
    const char* what;
    Owned metric;
    Vector pairings;
    Rational128 squared_norm;
    Vector response;
    Rational128 optimum;
  };
  // In the coupled row, c = (1, 1) gives 2 + 1 = 3 and 1 + 1 = 2, matching the pairings; ⟨p, c⟩ =
  // 3 + 2 = 5 and 11/2 - 5 = 1/2. An optimum of zero means the target lies in the span and is a
  // valid answer.
  const Case cases[] = {
      {"residual left", integers(1, 1, {1}), {q(2)}, q(5), {q(2)}, q(1)},
      {"target in the span", integers(1, 1, {1}), {q(2)}, q(4), {q(2)}, q(0)},
      {"diagonal metric", integers(2, 2, {2, 0, 0, 1}), {q(2), q(3)}, q(12), {q(1), q(3)}, q(1)},
      {"coupled metric", integers(2, 2, {2, 1, 1, 1}), {q(3), q(2)}, q(11, 2), {q(1), q(1)}, q(1, 2)},
  };
  for (const Case& c : cases) {
    OwnedMetric m(c.metric);
    PreparedMetric g = m.prepare().value();
    GramTarget target{c.pairings, c.squared_norm};
    // The response starts from a marker value so that a match proves it was written. Scratch needs
    // the same length as the response.
    Vector response(c.response.size(), untouched), scratch(c.response.size());
    auto optimum = least_squares::gram_least_squares_into(g, target, response, scratch);
    ASSERT_TRUE(optimum.ok()) << c.what << ": " << debug_text(optimum.error());
    EXPECT_EQ(*optimum, c.optimum) << c.what;
    EXPECT_EQ(response, c.response) << c.what;

    EXPECT_TRUE(least_squares::check_gram_least_squares(g, target, c.response, c.optimum).value()) << c.what;
    // The value 2 is wrong for each row above; a new row whose optimum is 2 would break this
    // check.
    EXPECT_FALSE(least_squares::check_gram_least_squares(g, target, c.response, q(2)).value()) << c.what;
  }

  // A response that does not solve the equations answers false.
  OwnedMetric unit(integers(1, 1, {1}));
  PreparedMetric g = unit.prepare().value();
  Vector pairings{q(2)};
  // The claimed optimum 1 is the right one for this target, so the rejection comes from the
  // response alone: 1 · 3 is not 2.
  EXPECT_FALSE(least_squares::check_gram_least_squares(g, {pairings, q(5)}, Vector{q(3)}, q(1)).value());
}

// ‖t‖² below ⟨p, c⟩: an error from both entries, the response written.
TEST(GramLeastSquares, NegativeOptimumIsAnError) {
  OwnedMetric unit(integers(1, 1, {1}));
  PreparedMetric g = unit.prepare().value();
  Vector pairings{q(2)};
  // The solve gives c = 2, so ⟨p, c⟩ = 4 and the optimum would be 3 - 4 = -1, which no squared
  // distance can be.
  GramTarget target{pairings, q(3)};
  Vector response{untouched}, scratch(1);
  auto error = least_squares::gram_least_squares_into(g, target, response, scratch).error();
  EXPECT_EQ(error.message(), not_semidefinite);
  EXPECT_EQ(debug_text(error), "TargetNotPositiveSemidefinite");
  EXPECT_EQ(response, Vector{q(2)});
  // Even -1, the value the formula yields, is an error, so the sign is judged before the claim is
  // compared.
  for (const Rational128& optimum : {q(-1), q(0), q(1)}) {
    EXPECT_EQ(least_squares::check_gram_least_squares(g, target, Vector{q(2)}, optimum).error(),
              GramFitError::target_not_positive_semidefinite());
  }
  // The solve is checked first: a wrong response is false, not an error.
  EXPECT_FALSE(least_squares::check_gram_least_squares(g, target, Vector{q(3)}, q(0)).value());
}

TEST(GramLeastSquares, ShapesArithmeticAndATamperedMetric) {
  OwnedMetric unit(integers(1, 1, {1}));
  PreparedMetric g = unit.prepare().value();
  struct Case {
    const char* what;
    std::size_t pairings, response, scratch;
  };
  // The metric is 1 by 1, so each length other than one is a mismatch.
  const Case cases[] = {
      {"two pairings", 2, 1, 1},
      {"no pairings", 0, 1, 1},
      {"long response", 1, 2, 2},
      {"short scratch", 1, 1, 0},
  };
  for (const Case& c : cases) {
    Vector pairings(c.pairings, q(1)), response(c.response, untouched), scratch(c.scratch, untouched);
    auto error = least_squares::gram_least_squares_into(g, {pairings, q(5)}, response, scratch).error();
    EXPECT_EQ(error.message(), "dimension mismatch") << c.what;
    EXPECT_EQ(debug_text(error), "Metric(Arithmetic(DimensionMismatch))") << c.what;
    // Shapes are tested before any write, so the response keeps its marker.
    EXPECT_EQ(response, Vector(c.response, untouched)) << c.what;
    // The checker takes no scratch, so the short-scratch row has valid shapes for it and is left
    // out. For the others it reports the arithmetic error directly, without the metric layer the
    // solver adds.
    if (c.scratch != 0) {
      auto check = least_squares::check_gram_least_squares(g, {pairings, q(5)}, response, q(1)).error();
      EXPECT_EQ(debug_text(check), "Arithmetic(DimensionMismatch)") << c.what;
      EXPECT_EQ(check.message(), "dimension mismatch") << c.what;
    }
  }

  // ‖t‖² − ⟨p, c⟩ beyond 128 bits.
  Vector pairings{q(1)}, response(1), scratch(1);
  GramTarget low{pairings, Rational128::from_integer(std::numeric_limits<i128>::min())};
  auto overflow = least_squares::gram_least_squares_into(g, low, response, scratch).error();
  EXPECT_EQ(overflow.message(), "wide arithmetic capacity exceeded");
  EXPECT_EQ(debug_text(overflow), "Arithmetic(Overflow)");
  EXPECT_EQ(least_squares::check_gram_least_squares(g, low, Vector{q(1)}, q(0)).error(),
            GramFitError::arithmetic(WideError::Overflow));

  // The stored matrix changed after the factor was made: the solve does not re-check.
  unit.matrix.data[0] = q(2);
  auto disagree = least_squares::gram_least_squares_into(g, {pairings, q(5)}, response, scratch).error();
  EXPECT_EQ(disagree.message(), "original Gram solve equations disagree");
  EXPECT_EQ(debug_text(disagree), "SolveVerification");
}

// Response and optimum against a GMP Gauss-Jordan solve, on targets whose
// squared norm falls on either side of ⟨p, G⁻¹ p⟩.
TEST(GramLeastSquares, AgreesWithAGmpSolve) {
  std::mt19937_64 engine(0x6c73713132);
  std::uniform_int_distribution<int> denominator(1, 3), norm(0, 40);
  int negative = 0;
  for (int trial = 0; trial < 40; ++trial) {
    // Sizes cycle through 1 to 5, eight trials each.
    std::size_t n = 1 + trial % 5;
    OwnedMetric m(fixtures::random_metric(engine, n));
    PreparedMetric g = m.prepare().value();
    Vector pairings = fixtures::random_vector(engine, n);
    int squared_norm = norm(engine);
    GramTarget target{pairings, q(squared_norm, denominator(engine))};

    oracle::QVector p = oracle::to_q(pairings);
    // A positive definite metric is invertible, so the system has exactly one solution and the
    // oracle's choice of "any" solution is not a choice here.
    oracle::QVector c = oracle::any_solution(oracle::QMatrix(n, n, m.matrix.data), p).value();
    testing::GmpRational optimum = oracle::Q(target.squared_norm) - oracle::dot(p, c);

    Vector response(n), scratch(n);
    auto answer = least_squares::gram_least_squares_into(g, target, response, scratch);
    // Compared before the sign is looked at, because the response is written even when the optimum
    // turns out negative.
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(to_string(response[i]), c[i].text()) << "trial " << trial;
    if (optimum.sign() < 0) {
      ++negative;
      EXPECT_EQ(answer.error(), GramFitError::target_not_positive_semidefinite()) << "trial " << trial;
      continue;
    }
    ASSERT_TRUE(answer.ok()) << "trial " << trial << ": " << debug_text(answer.error());
    EXPECT_EQ(to_string(*answer), optimum.text()) << "trial " << trial;
    EXPECT_TRUE(least_squares::check_gram_least_squares(g, target, response, *answer).value()) << "trial " << trial;
  }
  // Both outcomes must occur among the 40 trials, otherwise one of the two branches above would go
  // untested.
  EXPECT_GT(negative, 0);
  EXPECT_LT(negative, 40);
}

}  // namespace
}  // namespace quorvatrine
