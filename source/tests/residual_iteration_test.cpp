/*
 * Checks one descent step x' = x − σy for a linear map T between spaces with metrics H and G,
 * where Hδ = TᵀGx and y = Tδ. The size σ is fixed or chosen as g/h, with g = δ·TᵀGx and h = yᵀGy.
 * A map is first bound to its two prepared metrics; a step then runs on it in buffers the caller
 * supplies. Sentinels in those buffers show how far a step got, altered metrics exercise its
 * re-checks, and a separate GMP calculation confirms the numbers.
 */
#include "residual_iteration.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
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


// Storage of one step for codomain order m and domain order d, every entry
// a sentinel so that untouched slices show.
struct StepBuffers {
  // weighted receives Gx, rhs TᵀGx, direction δ and image Tδ. That is why next, weighted and image
  // have the codomain order m and the others the domain order d.
  StepBuffers(std::size_t m, std::size_t d)
      : next(m, untouched),
        weighted(m, untouched),
        rhs(d, untouched),
        direction(d, untouched),
        image(m, untouched),
        solve(d, untouched) {}
  // next is not part of the workspace and is passed separately. The slices refer to these vectors,
  // so build the workspace after any resize, as run does on each call.
  ResidualWorkspace workspace() { return {weighted, rhs, direction, image, solve}; }
  Vector next, weighted, rhs, direction, image, solve;
};

// A map with its two metrics; bind() prepares both and ties them to the map.
struct Problem {
  Problem(Owned t, Owned h, Owned g) : map(std::move(t)), domain(std::move(h)), codomain(std::move(g)) {}
  // Unwraps each result with value(), so use it only with valid metrics and matching shapes. The
  // bound map keeps referring to this object's storage: tests edit a matrix entry or a pivot after
  // bind and the step sees the change. The Problem must therefore outlive the returned value.
  PreparedMetricAdjoint bind() {
    return residual_iteration::prepare_metric_adjoint(map.view(), domain.prepare().value(), codomain.prepare().value())
        .value();
  }
  Owned map;
  OwnedMetric domain;
  OwnedMetric codomain;
};

// The answer has two layers. The Result carries errors, while the optional inside it is empty when
// the step size is refused, which happens for a negative σ or for σh > 2g. So ok() alone does not
// mean that a step was taken.
Result<std::optional<ResidualStep>, ResidualError> run(const PreparedMetricAdjoint& map, const Vector& residual,
                                                       const StepSize& step, StepBuffers& buffers) {
  return residual_iteration::residual_step(map, residual, step, buffers.next, buffers.workspace());
}

// A wrapping error passes on the message of the innermost one, while the debug text keeps the
// nesting. Division by zero inside a metric error therefore reads the same as a plain one in the
// message but not in the debug text.
TEST(ResidualError, MessagesAndDebugTexts) {
  struct Case {
    ResidualError error;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {ResidualError::arithmetic(WideError::DimensionMismatch), "dimension mismatch", "Arithmetic(DimensionMismatch)"},
      {ResidualError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {ResidualError::metric(MetricError::not_positive_definite()), "the supplied metric must be positive definite",
       "Metric(NotPositiveDefinite)"},
      {ResidualError::metric(MetricError::arithmetic(WideError::DivisionByZero)), "division by zero",
       "Metric(Arithmetic(DivisionByZero))"},
      {ResidualError::inertia(InertiaError::not_symmetric()), "matrix must be symmetric", "Inertia(NotSymmetric)"},
      {ResidualError::verification(), "original metric residual identity failed", "Verification"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
  // WideError and MetricError convert into the variants that wrap them.
  ResidualError wide = WideError::Overflow;
  ResidualError metric = MetricError::adjoint_verification();
  EXPECT_EQ(wide, ResidualError::arithmetic(WideError::Overflow));
  EXPECT_EQ(metric, ResidualError::metric(MetricError::adjoint_verification()));

  EXPECT_EQ(debug_text(StepSize::fixed(q(1, 2))), "Fixed(Rational128(Rational128 { n: 1, d: 2 }))");
  EXPECT_EQ(debug_text(StepSize::adaptive()), "Adaptive");
}

// T leads from the space of H to that of G, so its columns must equal the order of H and its rows
// the order of G. The first refusal has two columns against order 1; the second has the metrics
// swapped, so both sides disagree.
TEST(PrepareMetricAdjoint, ColumnsMatchTheDomainAndRowsTheCodomain) {
  OwnedMetric one(integers(1, 1, {1}));
  OwnedMetric two(integers(2, 2, {2, 1, 1, 1}));
  PreparedMetric h = one.prepare().value();
  PreparedMetric g = two.prepare().value();
  Owned wide = integers(1, 2, {1, 2});
  Owned tall = integers(2, 1, {1, 2});

  EXPECT_EQ(residual_iteration::prepare_metric_adjoint(wide.view(), h, h).error(), WideError::DimensionMismatch);
  EXPECT_EQ(residual_iteration::prepare_metric_adjoint(tall.view(), g, h).error(), WideError::DimensionMismatch);
  auto bound = residual_iteration::prepare_metric_adjoint(tall.view(), h, g);
  ASSERT_TRUE(bound.ok());
  // Equal pointers show that binding keeps a view of the caller's entries and does not copy them.
  EXPECT_EQ(bound->map().data().data(), tall.data.data());
  EXPECT_EQ(bound->domain().order(), 1u);
  EXPECT_EQ(bound->codomain().order(), 2u);
  // The logical shape counts: the transposed wide map is 2 x 1.
  EXPECT_TRUE(residual_iteration::prepare_metric_adjoint(wide.view().transposed(), h, g).ok());
}

// T = [2] between the unit metric and itself, one prepared value passed twice.
TEST(ResidualStep, ScalarMapExamples) {
  Owned t = integers(1, 1, {2});
  OwnedMetric unit(integers(1, 1, {1}));
  PreparedMetric metric = unit.prepare().value();
  PreparedMetricAdjoint map = residual_iteration::prepare_metric_adjoint(t.view(), metric, metric).value();

  // want is empty for a refused step, and next must then still hold its sentinel.
  struct Case {
    const char* what;
    Vector residual;
    StepSize step;
    std::optional<ResidualStep> want;
    Vector next;
  };
  // For x = 1, TᵀGx = 2, δ = 2 and y = 4, so g = 4 and h = 16. The adaptive σ = 4/16 = 1/4 lands
  // on 0 and removes the whole energy of 1. Fixed 1/2 is the limit, σh = 8 = 2g: x goes from 1 to
  // −1, the energy stays 1, and the step is still accepted with descent 0.
  const Case cases[] = {
      {"adaptive", {q(1)}, StepSize::adaptive(), ResidualStep{q(1, 4), q(1), q(0), q(1), false}, {q(0)}},
      {"fixed 1/2", {q(1)}, StepSize::fixed(q(1, 2)), ResidualStep{q(1, 2), q(1), q(1), q(0), false}, {q(-1)}},
      {"fixed 0", {q(1)}, StepSize::fixed(q(0)), ResidualStep{q(0), q(1), q(1), q(0), false}, {q(1)}},
      // σ·h = 16 > 2g = 8: no descent.
      {"fixed 1", {q(1)}, StepSize::fixed(q(1)), std::nullopt, {untouched}},
      {"fixed -1", {q(1)}, StepSize::fixed(q(-1)), std::nullopt, {untouched}},
      {"zero residual", {q(0)}, StepSize::adaptive(), ResidualStep{q(0), q(0), q(0), q(0), true}, {q(0)}},
      {"zero residual, fixed 0", {q(0)}, StepSize::fixed(q(0)), ResidualStep{q(0), q(0), q(0), q(0), true}, {q(0)}},
  };
  for (const Case& c : cases) {
    StepBuffers buffers(1, 1);
    auto answer = run(map, c.residual, c.step, buffers);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << debug_text(answer.error());
    // Presence has to agree before the optional is dereferenced below.
    ASSERT_EQ(answer->has_value(), c.want.has_value()) << c.what;
    if (c.want) {
      const ResidualStep& got = **answer;
      EXPECT_EQ(got.step, c.want->step) << c.what;
      EXPECT_EQ(got.before, c.want->before) << c.what;
      EXPECT_EQ(got.after, c.want->after) << c.what;
      EXPECT_EQ(got.descent, c.want->descent) << c.what;
      EXPECT_EQ(got.stationary, c.want->stationary) << c.what;
    }
    EXPECT_EQ(buffers.next, c.next) << c.what;
  }

  // A negative step is refused before anything is written; Fixed(1) has
  // worked out its direction and image but leaves `next` alone.
  StepBuffers refused(1, 1);
  ASSERT_FALSE(run(map, {q(1)}, StepSize::fixed(q(-1)), refused).value().has_value());
  EXPECT_EQ(refused.weighted, Vector{untouched});
  StepBuffers overshoot(1, 1);
  ASSERT_FALSE(run(map, {q(1)}, StepSize::fixed(q(1)), overshoot).value().has_value());
  EXPECT_EQ(overshoot.direction, Vector{q(2)});
  EXPECT_EQ(overshoot.image, Vector{q(4)});
}

// Fixed(0) measures the residual and copies it without the solve; a
// residual G-orthogonal to the range of T is stationary also when nonzero.
TEST(ResidualStep, FixedZeroTakesTheShortPath) {
  // T only reaches the first coordinate and the residual lies in the second, so TᵀGx = 0 although
  // the energy is 3² = 9.
  Problem problem(integers(2, 1, {1, 0}), integers(1, 1, {1}), integers(2, 2, {1, 0, 0, 1}));
  PreparedMetricAdjoint map = problem.bind();
  const Vector residual{q(0), q(3)};

  StepBuffers zero(2, 1);
  ResidualStep fixed = run(map, residual, StepSize::fixed(q(0)), zero).value().value();
  EXPECT_EQ(fixed, (ResidualStep{q(0), q(9), q(9), q(0), true}));
  EXPECT_EQ(zero.next, residual);
  // G is the identity, so Gx equals the residual. Even with σ = 0 this product and rhs are needed,
  // one for the energy and the other for the stationary flag.
  EXPECT_EQ(zero.weighted, residual);
  EXPECT_EQ(zero.rhs, Vector{q(0)});
  EXPECT_EQ(zero.direction, Vector{untouched});
  EXPECT_EQ(zero.image, (Vector{untouched, untouched}));
  EXPECT_EQ(zero.solve, Vector{untouched});

  // The adaptive path does solve and gets δ = 0. Then g and h are both 0 and g/h has no value, so
  // the step is reported with σ = 0.
  StepBuffers adaptive(2, 1);
  EXPECT_EQ(run(map, residual, StepSize::adaptive(), adaptive).value().value(),
            (ResidualStep{q(0), q(9), q(9), q(0), true}));
  EXPECT_EQ(adaptive.next, residual);
  EXPECT_EQ(adaptive.direction, Vector{q(0)});
}

// A caller that passes a slice of the wrong length gets an error and finds its buffers as they
// were.
TEST(ResidualStep, LengthsAreCheckedBeforeAnyWrite) {
  Problem problem(integers(2, 1, {1, 2}), integers(1, 1, {1}), integers(2, 2, {2, 1, 1, 1}));
  PreparedMetricAdjoint map = problem.bind();
  struct Case {
    const char* what;
    // With m = 2 and d = 1 the valid row is 2, 2, 2, 1, 1, 2, 1, and each case departs from it in
    // one number.
    std::size_t residual, next, weighted, rhs, direction, image, solve;
  };
  const Case cases[] = {
      {"short residual", 1, 2, 2, 1, 1, 2, 1},  {"long residual", 3, 2, 2, 1, 1, 2, 1},
      {"short next", 2, 1, 2, 1, 1, 2, 1},      {"long next", 2, 3, 2, 1, 1, 2, 1},
      {"short weighted", 2, 2, 1, 1, 1, 2, 1},  {"short transpose rhs", 2, 2, 2, 0, 1, 2, 1},
      {"short direction", 2, 2, 2, 1, 0, 2, 1}, {"short image", 2, 2, 2, 1, 1, 1, 1},
      {"short solve", 2, 2, 2, 1, 1, 2, 0},
  };
  for (const Case& c : cases) {
    // The buffers start empty and are sized from the table, since the constructor can only produce
    // matching lengths.
    StepBuffers buffers(0, 0);
    buffers.next.assign(c.next, untouched);
    buffers.weighted.assign(c.weighted, untouched);
    buffers.rhs.assign(c.rhs, untouched);
    buffers.direction.assign(c.direction, untouched);
    buffers.image.assign(c.image, untouched);
    buffers.solve.assign(c.solve, untouched);
    // Even a step that would be refused reports the shape first.
    for (const StepSize& step : {StepSize::adaptive(), StepSize::fixed(q(-1))}) {
      // With good lengths, fixed −1 gives an empty answer and no error, so an error here shows
      // that the lengths were checked before the step size.
      auto error = run(map, Vector(c.residual, q(1)), step, buffers).error();
      EXPECT_EQ(error.message(), "dimension mismatch") << c.what;
      EXPECT_EQ(debug_text(error), "Arithmetic(DimensionMismatch)") << c.what;
    }
    for (const Vector* slice : {&buffers.next, &buffers.weighted, &buffers.rhs, &buffers.direction, &buffers.image,
                                &buffers.solve}) {
      EXPECT_EQ(*slice, Vector(slice->size(), untouched)) << c.what;
    }
  }

  // Longer workspace slices are fine; only `next` must be exact.
  StepBuffers roomy(2, 1);
  // A longer slice is used only at its front: weighted needs two of its four entries, so the third
  // keeps its sentinel.
  roomy.weighted.resize(4, untouched);
  roomy.solve.resize(3, untouched);
  roomy.direction.resize(2, untouched);
  auto answer = run(map, {q(1), q(0)}, StepSize::adaptive(), roomy);
  ASSERT_TRUE(answer.ok()) << debug_text(answer.error());
  EXPECT_TRUE(answer->has_value());
  EXPECT_EQ(roomy.weighted[2], untouched);
}

// Metrics whose stored matrix or factor was changed after they were
// prepared: the step's re-checks catch what no longer holds.
TEST(ResidualStep, InconsistentMetricsAreCaught) {
  const std::string identity = "original metric residual identity failed";
  {
    // H's matrix now says 2 while its factor says 1: the solve does not re-check.
    Problem problem(integers(1, 1, {1}), integers(1, 1, {1}), integers(1, 1, {1}));
    PreparedMetricAdjoint map = problem.bind();
    // The factor still gives δ = 1, but Hδ = 2·1 no longer equals TᵀGx = 1. This is noticed before
    // Tδ is formed, which is why image stays untouched.
    problem.domain.matrix.data[0] = q(2);
    StepBuffers buffers(1, 1);
    auto error = run(map, {q(1)}, StepSize::adaptive(), buffers).error();
    EXPECT_EQ(error.message(), identity);
    EXPECT_EQ(debug_text(error), "Verification");
    EXPECT_EQ(buffers.image, Vector{untouched});
  }
  {
    // G = [-1]: h = ‖y‖²_G < 0.
    Problem problem(integers(1, 1, {1}), integers(1, 1, {1}), integers(1, 1, {1}));
    PreparedMetricAdjoint map = problem.bind();
    // Now Gx = −1, δ = −1 and y = −1, so h = −1, a value that a positive definite G cannot
    // produce.
    problem.codomain.matrix.data[0] = q(-1);
    StepBuffers buffers(1, 1);
    EXPECT_EQ(run(map, {q(1)}, StepSize::adaptive(), buffers).error(), ResidualError::verification());
    EXPECT_EQ(buffers.next, Vector{untouched});
  }
  {
    // G = diag(1, -1), T = (1, 1)ᵀ: g = 1 but h = 0.
    Problem problem(integers(2, 1, {1, 1}), integers(1, 1, {1}), integers(2, 2, {1, 0, 0, 1}));
    PreparedMetricAdjoint map = problem.bind();
    // Index 3 is the lower right entry in row-major order. For x = (1, 0), δ = 1 and y = (1, 1),
    // so h = 1 − 1 = 0 and σ = g/h would divide by zero. The answer is a verification error, not
    // an arithmetic one.
    problem.codomain.matrix.data[3] = q(-1);
    StepBuffers buffers(2, 1);
    EXPECT_EQ(run(map, {q(1), q(0)}, StepSize::adaptive(), buffers).error(), ResidualError::verification());
  }
  {
    // An asymmetric G = [[1, 0], [1, 1]]: before − after (2/3) is not the
    // descent σ(2g − σh) = 4/3; `next` has been written by then.
    Problem problem(integers(2, 2, {1, 0, 0, 1}), integers(2, 2, {1, 0, 0, 1}), integers(2, 2, {1, 0, 0, 1}));
    PreparedMetricAdjoint map = problem.bind();
    // Gx = (1, 1) gives δ = y = (1, 1) and g = 2; Gy = (1, 2) gives h = 3, so σ = 2/3. The energy
    // falls from 1 to 1/3. The two expressions for the descent agree only if G is symmetric, so
    // comparing them exposes the change. After an error the contents of next must not be used as a
    // result.
    problem.codomain.matrix.data[2] = q(1);
    StepBuffers buffers(2, 2);
    EXPECT_EQ(run(map, {q(1), q(0)}, StepSize::adaptive(), buffers).error(), ResidualError::verification());
    EXPECT_EQ(buffers.next, (Vector{q(1, 3), q(-2, 3)}));
  }
  {
    // A pivot of H's factor that is no longer a scalar: the solve's own error.
    Problem problem(integers(1, 1, {1}), integers(1, 1, {1}), integers(1, 1, {1}));
    PreparedMetricAdjoint map = problem.bind();
    // The matrix of H is intact and only its factor is damaged, so the failure surfaces as a
    // metric error, unlike the verification errors above.
    problem.domain.buffers.pivots[0] = PivotBlock::zero();
    StepBuffers buffers(1, 1);
    auto error = run(map, {q(1)}, StepSize::adaptive(), buffers).error();
    EXPECT_EQ(error.message(), "the supplied metric must be positive definite");
    EXPECT_EQ(debug_text(error), "Metric(NotPositiveDefinite)");
  }
}

// With G = 2 the product Gx already exceeds 128 bits. Fixed 0 needs that product too, so it fails
// in the same way although it skips the solve.
TEST(ResidualStep, OverflowIsArithmetic) {
  const Rational128 huge = Rational128::from_integer(std::numeric_limits<i128>::max());
  Problem problem(integers(1, 1, {1}), integers(1, 1, {1}), integers(1, 1, {2}));
  PreparedMetricAdjoint map = problem.bind();
  for (const StepSize& step : {StepSize::adaptive(), StepSize::fixed(q(0))}) {
    StepBuffers buffers(1, 1);
    auto error = run(map, {huge}, step, buffers).error();
    EXPECT_EQ(error.message(), "wide arithmetic capacity exceeded");
    EXPECT_EQ(debug_text(error), "Arithmetic(Overflow)");
    EXPECT_EQ(buffers.next, Vector{untouched});
  }
}

// The step recomputed in GMP from the textbook formulas: δ solves H δ = Tᵀ G x
// by Gauss-Jordan elimination, and the energies are evaluated directly.
TEST(ResidualStep, AgreesWithAGmpRecomputation) {
  using oracle::Q;
  using oracle::QMatrix;
  using oracle::QVector;
  std::mt19937_64 engine(0x7265736964);
  const Rational128 fixed_steps[] = {q(1, 8), q(1, 2), q(1), q(3)};
  // Half of the 48 trials are adaptive and those are always taken, so a count above 24 proves that
  // a fixed step was accepted as well.
  int taken = 0, refused = 0;
  for (int trial = 0; trial < 48; ++trial) {
    // m changes with each trial and d every four, so the 16 shapes come up three times each. Even
    // trials are adaptive and have m = 1 or 3; odd trials are fixed and have m = 2 or 4.
    std::size_t m = 1 + trial % 4, d = 1 + (trial / 4) % 4;
    Owned operator_matrix{m, d, fixtures::random_vector(engine, m * d)};
    // Drawn in a statement of its own: two draws among the arguments of one constructor call would
    // have no set order, and the seed would no longer determine the problem.
    Owned domain = fixtures::random_metric(engine, d);
    Problem problem(std::move(operator_matrix), std::move(domain), fixtures::random_metric(engine, m));
    PreparedMetricAdjoint map = problem.bind();
    Vector x = fixtures::random_vector(engine, m);
    StepSize step = trial % 2 ? StepSize::fixed(fixed_steps[trial / 2 % 4]) : StepSize::adaptive();

    // Read from the problem's storage, because the local matrices have been moved from.
    QMatrix t(m, d, problem.map.data), h(d, d, problem.domain.matrix.data), g(m, m, problem.codomain.matrix.data);
    QVector qx = oracle::to_q(x);
    QVector r = oracle::times_left(oracle::times(g, qx), t);
    QVector delta = oracle::any_solution(h, r).value();
    QVector y = oracle::times(t, delta);
    // gain is g and curvature is h in the notation used above.
    Q gain = oracle::dot(r, delta), curvature = oracle::dot(y, oracle::times(g, y));
    Q sigma;
    if (step.is_adaptive()) {
      // σ stays 0 when g = 0. Otherwise the divisor cannot vanish: g = yᵀGx, so y is nonzero, and
      // G is positive definite.
      if (!gain.is_zero()) mpq_div(sigma.get(), gain.get(), curvature.get());
    } else {
      sigma.set(step.fixed_step());
    }

    StepBuffers buffers(m, d);
    auto answer = run(map, x, step, buffers);
    ASSERT_TRUE(answer.ok()) << "trial " << trial << ": " << debug_text(answer.error());
    // Beyond σh = 2g the energy would rise; equality is still accepted. An adaptive step has σh =
    // g and never enters this branch.
    if ((sigma * curvature - (gain + gain)).sign() > 0) {
      EXPECT_FALSE(answer->has_value()) << "trial " << trial;
      EXPECT_EQ(buffers.next, Vector(m, untouched)) << "trial " << trial;
      ++refused;
      continue;
    }
    ASSERT_TRUE(answer->has_value()) << "trial " << trial;
    ++taken;
    QVector next(m);
    for (std::size_t i = 0; i < m; ++i) {
      Q move;
      mpq_mul(move.get(), sigma.get(), y[i].get());
      mpq_sub(next[i].get(), qx[i].get(), move.get());
      // The two sides are different number types, so they are compared as text, which relies on
      // both printing the same reduced fraction.
      EXPECT_EQ(to_string(buffers.next[i]), next[i].text()) << "trial " << trial << " entry " << i;
    }
    Q before = oracle::dot(qx, oracle::times(g, qx)), after = oracle::dot(next, oracle::times(g, next));
    const ResidualStep& got = **answer;
    EXPECT_EQ(to_string(got.step), sigma.text()) << "trial " << trial;
    EXPECT_EQ(to_string(got.before), before.text()) << "trial " << trial;
    EXPECT_EQ(to_string(got.after), after.text()) << "trial " << trial;
    // Taking the difference of two GMP energies confirms the closed form σ(2g − σh) without using
    // it.
    EXPECT_EQ(to_string(got.descent), (before - after).text()) << "trial " << trial;
    EXPECT_EQ(got.stationary, oracle::all_zero(r)) << "trial " << trial;
  }
  // The fixed steps exercise both answers.
  EXPECT_GT(taken, 24);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace quorvatrine
