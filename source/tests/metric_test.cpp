/*
 * Exercises positive definite metrics over 128-bit rationals: preparing one from a symmetric
 * matrix G, solving G x = b with it, and finding the adjoint A of a transform T from G_dom·A =
 * Tᵀ·G_cod. A prepared metric refers to the matrix and factor in its owner's buffers, so the owner
 * has to stay alive, and tests can alter the factor to see how later calls respond. Solves and
 * adjoints write to an exactly sized output and verify their own result, and separate check
 * functions test a given answer. Random cases are confirmed in GMP.
 */
#include "metric.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"
#include "spectral_fixtures.hpp"

namespace quorvatrine {
namespace {

using namespace fixtures;

// Serves the cases with fractional entries. The row-major entries are moved in, and their number
// is not compared with rows times cols here.
Owned matrix(std::size_t rows, std::size_t cols, std::vector<Rational128> entries) {
  return Owned{rows, cols, std::move(entries)};
}

// Σ_k left(k)·right(k) in GMP.
template <class Left, class Right>
testing::GmpRational gmp_sum(std::size_t count, Left left, Right right) {
  // left and right are called with each index, so a caller can sum over a matrix row, a column or
  // a strided slice without copying it. GMP numbers grow as needed, so the reference sum cannot
  // overflow.
  testing::GmpRational sum;
  for (std::size_t k = 0; k < count; ++k) sum = sum + oracle::Q(left(k)) * oracle::Q(right(k));
  return sum;
}

TEST(MetricError, MessagesAndDebugTexts) {
  struct Case {
    MetricError error;
    const char* message;
    const char* debug;
  };
  // message() shows the innermost wording for arithmetic errors, while debug_text() spells out the
  // nesting, as in Inertia(Arithmetic(Overflow)).
  const Case cases[] = {
      {MetricError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {MetricError::arithmetic(WideError::DimensionMismatch), "dimension mismatch", "Arithmetic(DimensionMismatch)"},
      {MetricError::inertia(InertiaError::not_square()), "matrix must be square", "Inertia(NotSquare)"},
      {MetricError::inertia(InertiaError::arithmetic(WideError::Overflow)),
       "congruence arithmetic failed: wide arithmetic capacity exceeded", "Inertia(Arithmetic(Overflow))"},
      {MetricError::not_positive_definite(), "the supplied metric must be positive definite", "NotPositiveDefinite"},
      {MetricError::adjoint_verification(), "the metric adjoint equation failed verification",
       "AdjointVerification"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
  // A WideError converts into Arithmetic, so WideError results propagate.
  MetricError converted = WideError::DivisionByZero;
  EXPECT_EQ(converted, MetricError::arithmetic(WideError::DivisionByZero));
  // The macro either yields the value or returns the error from the enclosing lambda. Dividing 1
  // by 0 fails, so is_zero() is not reached and the WideError becomes a MetricError on the way
  // out.
  auto propagate = []() -> Result<int, MetricError> { return QUORVATRINE_TRY(q(1).checked_div(q(0))).is_zero(); };
  EXPECT_EQ(propagate().error(), MetricError::arithmetic(WideError::DivisionByZero));
}

TEST(PrepareMetric, AcceptsExactlyThePositiveDefiniteMatrices) {
  OwnedMetric one(integers(1, 1, {1}));
  auto prepared = one.prepare();
  ASSERT_TRUE(prepared.ok()) << debug_text(prepared.error());
  EXPECT_EQ(prepared->order(), 1u);
  // The pointers are equal because the metric refers to the caller's entries instead of copying
  // them. The owner must therefore outlive the metric.
  EXPECT_EQ(prepared->matrix().data().data(), one.matrix.data.data());
  EXPECT_EQ(prepared->factor().inertia(), (Inertia{1, 0, 0}));

  // Every pivot of a prepared metric is a positive scalar, in the caller's outputs.
  OwnedMetric two(integers(2, 2, {2, 1, 1, 1}));
  // The leading minors of [[2, 1], [1, 1]] are 2 and 2·1 - 1·1 = 1, both positive, so the matrix
  // is accepted.
  auto factored = two.prepare();
  ASSERT_TRUE(factored.ok());
  EXPECT_EQ(factored->factor().certificate().pivots.data(), two.buffers.pivots.data());
  for (const PivotBlock& pivot : factored->factor().certificate().pivots) {
    // The assertion ends the test before value() is read from a pivot that is not a scalar.
    ASSERT_EQ(pivot.kind(), PivotBlock::Kind::Scalar);
    EXPECT_GT(pivot.value(), Rational128::ZERO);
  }

  struct Case {
    const char* what;
    Owned matrix;
    std::string message;
    std::string debug;
  };
  const std::string not_positive = "the supplied metric must be positive definite";
  // [[1, 2], [2, 1]] has determinant -3 and [[1, 1], [1, 1]] has 0, so both are refused although
  // their diagonals are positive. The last two cases fail on shape or symmetry and so carry an
  // Inertia error instead.
  const Case cases[] = {
      {"zero", integers(1, 1, {0}), not_positive, "NotPositiveDefinite"},
      {"negative", integers(1, 1, {-1}), not_positive, "NotPositiveDefinite"},
      {"indefinite", integers(2, 2, {1, 2, 2, 1}), not_positive, "NotPositiveDefinite"},
      {"semidefinite", integers(2, 2, {1, 1, 1, 1}), not_positive, "NotPositiveDefinite"},
      {"not square", integers(1, 2, {1, 0}), "matrix must be square", "Inertia(NotSquare)"},
      {"not symmetric", integers(2, 2, {1, 2, 3, 1}), "matrix must be symmetric", "Inertia(NotSymmetric)"},
  };
  for (const Case& c : cases) {
    OwnedMetric m(c.matrix);
    auto error = m.prepare().error();
    EXPECT_EQ(error.message(), c.message) << c.what;
    EXPECT_EQ(debug_text(error), c.debug) << c.what;
  }

  // Buffers too short for the order are the congruence layer's own failure.
  Owned g = integers(2, 2, {2, 1, 1, 1});
  // Buffers built for order 1 meet a matrix of order 2. The permutation is the shortfall that gets
  // reported.
  fixtures::CongruenceBuffers small(1);
  auto short_buffers = metric::prepare_metric(g.view(), small.outputs(), small.rank()).error();
  EXPECT_EQ(short_buffers.message(), "Permutation requires 2 entries, got 1");
  EXPECT_EQ(debug_text(short_buffers),
            "Inertia(InsufficientWorkspace { scratch: Permutation, required: 2, available: 1 })");
}

TEST(MetricSolve, SolvesAndReverifies) {
  OwnedMetric unit(integers(1, 1, {1}));
  PreparedMetric g = unit.prepare().value();
  std::vector<Rational128> rhs{q(2)}, out(1), scratch(1);
  EXPECT_TRUE(metric::metric_solve_into(g, rhs, out, scratch).value());
  EXPECT_EQ(out, rhs);
  EXPECT_TRUE(metric::check_metric_solve(g, rhs, out).value());
  // A wrong x of the right length gives false, since 1·3 ≠ 2; errors are kept for shapes and
  // arithmetic.
  EXPECT_FALSE(metric::check_metric_solve(g, rhs, std::vector<Rational128>{q(3)}).value());

  // Random metrics against GMP: G x = b row by row.
  std::mt19937_64 engine(0x6d657472);
  for (int trial = 0; trial < 40; ++trial) {
    // The orders cycle through 1 to 6, so each comes up at least six times in 40 trials.
    std::size_t n = 1 + trial % 6;
    OwnedMetric m(fixtures::random_metric(engine, n));
    PreparedMetric prepared = m.prepare().value();
    std::vector<Rational128> b = fixtures::random_vector(engine, n, 9, 4);
    // Odd trials pass one scratch entry more than the order, which must make no difference.
    std::vector<Rational128> x(n), work(n + trial % 2);
    ASSERT_TRUE(metric::metric_solve_into(prepared, b, x, work).value()) << n;
    Rational128Matrix view = m.matrix.view();
    for (std::size_t i = 0; i < n; ++i) {
      // Multiplies x by the original matrix and not by its factor, so a mistake made while
      // factoring would show up here too.
      EXPECT_EQ(gmp_sum(
                    n, [&](std::size_t k) { return view.at(i, k); }, [&](std::size_t k) { return x[k]; }),
                oracle::Q(b[i]))
          << "trial " << trial << " row " << i;
    }
  }
}

TEST(MetricSolve, ShapesAndATamperedFactor) {
  OwnedMetric two(integers(2, 2, {2, 1, 1, 1}));
  PreparedMetric g = two.prepare().value();
  std::vector<Rational128> rhs{q(3), q(2)};
  const Rational128 untouched = q(7);
  struct Case {
    const char* what;
    std::size_t rhs, out, scratch;
  };
  // For order 2 the right-hand side and the output need exactly 2 entries and scratch at least 2.
  // Each case breaks one of these.
  const Case cases[] = {
      {"short right-hand side", 1, 2, 2},
      {"long output", 2, 3, 2},
      {"short output", 2, 1, 2},
      {"short scratch", 2, 2, 1},
  };
  for (const Case& c : cases) {
    std::vector<Rational128> b(c.rhs, q(1)), out(c.out, untouched), scratch(c.scratch);
    auto error = metric::metric_solve_into(g, b, out, scratch).error();
    EXPECT_EQ(error.message(), "dimension mismatch") << c.what;
    EXPECT_EQ(debug_text(error), "Arithmetic(DimensionMismatch)") << c.what;
    // The sevens are still there, so the lengths are judged before the first write.
    EXPECT_EQ(out, std::vector<Rational128>(c.out, untouched)) << c.what;
  }
  // Both vectors are measured against the order: first the solution is short, then the right-hand
  // side.
  EXPECT_EQ(metric::check_metric_solve(g, rhs, std::vector<Rational128>{q(1)}).error(), WideError::DimensionMismatch);
  EXPECT_EQ(metric::check_metric_solve(g, std::vector<Rational128>{q(1)}, rhs).error(), WideError::DimensionMismatch);

  // A longer scratch is fine; the solution of [[2, 1], [1, 1]] x = (3, 2) is (1, 1).
  std::vector<Rational128> x(2), scratch(5);
  EXPECT_TRUE(metric::metric_solve_into(g, rhs, x, scratch).value());
  EXPECT_EQ(x, (std::vector<Rational128>{q(1), q(1)}));

  // The factor lives in the caller's buffers: altered behind the metric's
  // back, the re-check refuses the solution, and a pivot that is no longer
  // a scalar is refused before any output is written.
  two.buffers.lower[2] = q(5);
  // The altered factor belongs to a different matrix, so the solve runs through but its result no
  // longer satisfies G x = b. That comes back as false, not as an error, so a caller must look at
  // the flag before using x.
  EXPECT_FALSE(metric::metric_solve_into(g, rhs, x, scratch).value());
  two.buffers.pivots[1] = PivotBlock::zero();
  // x already holds values from the solves above and could not show a missing write, so a fresh
  // buffer of sevens is used.
  std::vector<Rational128> kept(2, untouched);
  EXPECT_EQ(metric::metric_solve_into(g, rhs, kept, scratch).error(), MetricError::not_positive_definite());
  EXPECT_EQ(kept, std::vector<Rational128>(2, untouched));
}

TEST(MetricAdjoint, PhysicalGramExample) {
  OwnedMetric domain(integers(1, 1, {313456}));
  OwnedMetric codomain(matrix(2, 2, {q(41283, 2450), q(-150656, 175), q(-150656, 175), q(2412784, 25)}));
  Owned transform = integers(2, 1, {0, 5});
  PreparedMetric dom = domain.prepare().value();
  PreparedMetric cod = codomain.prepare().value();
  std::vector<Rational128> out(2), scratch(1);
  // With a 1 x 1 domain metric the adjoint is Tᵀ·G_cod divided by 313456. As T = (0, 5), only row
  // 1 of G_cod counts: 5·(-150656/175)/313456 = -856/62335 and 5·(2412784/25)/313456 = 13709/8905.
  auto written = metric::metric_adjoint_into(transform.view(), dom, cod, out, scratch);
  ASSERT_TRUE(written.ok()) << debug_text(written.error());
  EXPECT_EQ(out, (std::vector<Rational128>{q(-856, 62335), q(13709, 8905)}));

  Owned adjoint = matrix(1, 2, out);
  EXPECT_TRUE(metric::check_metric_adjoint(transform.view(), dom, cod, adjoint.view()).value());
  // Each entry is shifted by 1/7 in turn. The domain metric is nonzero, so either shift changes
  // the left side of the equation and must be noticed.
  for (std::size_t k = 0; k < 2; ++k) {
    Owned changed = adjoint;
    changed.data[k] = changed.data[k].checked_add(q(1, 7)).value();
    EXPECT_FALSE(metric::check_metric_adjoint(transform.view(), dom, cod, changed.view()).value()) << k;
  }
}

TEST(MetricAdjoint, ShapesAndOrders) {
  OwnedMetric domain(integers(1, 1, {2}));
  OwnedMetric codomain(integers(2, 2, {2, 1, 1, 1}));
  PreparedMetric dom = domain.prepare().value();
  PreparedMetric cod = codomain.prepare().value();
  Owned transform = integers(2, 1, {1, 3});
  const Rational128 untouched = q(7);
  struct Case {
    const char* what;
    Owned transform;
    std::size_t out, scratch;
  };
  // T must have the codomain order as rows and the domain order as columns, here 2 x 1. The first
  // two cases size the output for their own transform, so only the transform's shape is wrong. The
  // others vary the output, which needs exactly 2 entries, and scratch, which needs the domain
  // order.
  const Case cases[] = {
      {"rows unlike the codomain order", integers(1, 1, {1}), 1, 1},
      {"columns unlike the domain order", integers(2, 2, {1, 0, 0, 1}), 4, 1},
      {"short output", transform, 1, 1},
      {"long output", transform, 3, 1},
      {"short scratch", transform, 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<Rational128> out(c.out, untouched), scratch(c.scratch);
    auto error = metric::metric_adjoint_into(c.transform.view(), dom, cod, out, scratch).error();
    EXPECT_EQ(error.message(), "dimension mismatch") << c.what;
    EXPECT_EQ(debug_text(error), "Arithmetic(DimensionMismatch)") << c.what;
    EXPECT_EQ(out, std::vector<Rational128>(c.out, untouched)) << c.what;
  }

  // check_metric_adjoint: each shape in its order.
  Owned adjoint = integers(1, 2, {0, 0});
  EXPECT_EQ(metric::check_metric_adjoint(integers(1, 1, {1}).view(), dom, cod, adjoint.view()).error(),
            WideError::DimensionMismatch);
  // The adjoint has the transposed shape, 1 x 2. One candidate has too many rows and the next too
  // few columns.
  EXPECT_EQ(metric::check_metric_adjoint(transform.view(), dom, cod, integers(2, 2, {0, 0, 0, 0}).view()).error(),
            WideError::DimensionMismatch);
  EXPECT_EQ(metric::check_metric_adjoint(transform.view(), dom, cod, integers(1, 1, {0}).view()).error(),
            WideError::DimensionMismatch);
  // The zero adjoint has the right shape, but Tᵀ·G_cod = (1·2 + 3·1, 1·1 + 3·1) = (5, 4), so the
  // answer is a plain false.
  EXPECT_FALSE(metric::check_metric_adjoint(transform.view(), dom, cod, adjoint.view()).value());

  // An empty domain: nothing to write, no scratch needed, and the check holds.
  OwnedMetric empty(Owned{0, 0, {}});
  // An order 0 metric is accepted, as it has no pivot that could fail to be positive.
  PreparedMetric none = empty.prepare().value();
  EXPECT_EQ(none.order(), 0u);
  Owned no_columns{2, 0, {}};
  std::vector<Rational128> nothing;
  EXPECT_TRUE(metric::metric_adjoint_into(no_columns.view(), none, cod, nothing, nothing).ok());
  EXPECT_TRUE(metric::check_metric_adjoint(no_columns.view(), none, cod, Owned{0, 2, {}}.view()).value());

  // A factor altered after preparation: the self-check refuses the adjoint.
  std::vector<Rational128> out(2), scratch(1);
  // The intact factor succeeds with these same buffers, so the failures that follow come from the
  // changed pivot alone.
  ASSERT_TRUE(metric::metric_adjoint_into(transform.view(), dom, cod, out, scratch).ok());
  // The metric is [2], but a pivot of 3 leads to A = (5/3, 4/3), and 2·A misses (5, 4). The pivot
  // is still a positive scalar, so it takes the final comparison with the real matrix to notice.
  domain.buffers.pivots[0] = PivotBlock::scalar(q(3));
  auto refused = metric::metric_adjoint_into(transform.view(), dom, cod, out, scratch).error();
  EXPECT_EQ(refused.message(), "the metric adjoint equation failed verification");
  EXPECT_EQ(debug_text(refused), "AdjointVerification");
  // A pivot that is not a positive scalar is reported as its own error, distinct from a failed
  // verification.
  domain.buffers.pivots[0] = PivotBlock::zero();
  EXPECT_EQ(metric::metric_adjoint_into(transform.view(), dom, cod, out, scratch).error(),
            MetricError::not_positive_definite());
}

// Random metrics and transforms (some presented transposed) against GMP:
// G_dom · A = Tᵀ · G_cod entry by entry, and the output is A row-major.
TEST(MetricAdjoint, SatisfiesTheAdjointEquation) {
  std::mt19937_64 engine(0x61646a74);
  std::uniform_int_distribution<int> entry(-4, 4);
  for (int trial = 0; trial < 40; ++trial) {
    // d changes with each trial and c every fourth, so any 16 trials in a row cover all pairs of
    // orders from 1 to 4.
    std::size_t d = 1 + trial % 4, c = 1 + (trial / 4) % 4;
    OwnedMetric domain(fixtures::random_metric(engine, d));
    OwnedMetric codomain(fixtures::random_metric(engine, c));
    PreparedMetric dom = domain.prepare().value();
    PreparedMetric cod = codomain.prepare().value();
    bool transposed = trial % 3 == 0;
    // T is c x d in either case. When transposed is set, the data is laid out as d x c and the
    // view swaps it back, with the same c·d entries.
    Owned stored{transposed ? d : c, transposed ? c : d, {}};
    for (std::size_t k = 0; k < c * d; ++k) stored.data.push_back(q(entry(engine), 1 + trial % 3));
    Rational128Matrix t = transposed ? stored.view().transposed() : stored.view();
    std::vector<Rational128> out(c * d), scratch(d);
    auto written = metric::metric_adjoint_into(t, dom, cod, out, scratch);
    ASSERT_TRUE(written.ok()) << debug_text(written.error());
    Rational128Matrix g_dom = domain.matrix.view(), g_cod = codomain.matrix.view();
    for (std::size_t m = 0; m < d; ++m) {
      for (std::size_t o = 0; o < c; ++o) {
        // The left side walks down column o of the row-major output, at index i·c + o. The right
        // side walks down column m of T, which is row m of Tᵀ.
        testing::GmpRational left = gmp_sum(
            d, [&](std::size_t i) { return g_dom.at(m, i); }, [&](std::size_t i) { return out[i * c + o]; });
        testing::GmpRational right = gmp_sum(
            c, [&](std::size_t r) { return t.at(r, m); }, [&](std::size_t r) { return g_cod.at(r, o); });
        EXPECT_EQ(left, right) << "trial " << trial << " entry " << m << ", " << o;
      }
    }
  }
}

}  // namespace
}  // namespace quorvatrine
