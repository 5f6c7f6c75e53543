/*
 * Solves complex linear systems exactly and tests both kinds of answer: a solution x, or a witness
 * y proving that none exists. Helpers size a workspace from the matrix shape, run the solver on
 * vectors holding a filler value and return both vectors with the outcome, which tells which of
 * them to read. The tests cover workspace sizes, small stated systems, length errors and refused
 * answers, and end with random systems recomputed over unbounded rationals.
 */
#include "exact_complex/linear.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "complex_fixtures.hpp"

namespace quorvatrine::exact_complex {
namespace {

using testing_support::BigComplex;
using testing_support::g;
using testing_support::q;

// Owns the buffers of one solve and must outlive the use of what `view()` returns.
struct Workspace {
  std::vector<i128> integers;
  std::vector<std::size_t> indices;
  std::vector<Rational128> rationals;

  explicit Workspace(RankWorkspaceSize size)
      : integers(size.integers), indices(size.indices), rationals(size.rationals) {}
  RankWorkspace view() { return RankWorkspace{integers, indices, rationals}; }
};

struct SolveRun {
  SolveOutcome outcome;
  std::vector<GaussianRational> x;
  std::vector<GaussianRational> y;
};

SolveRun solve(const GaussianMatrix& a, const std::vector<GaussianRational>& b) {
  Workspace workspace(linear::solve_workspace_size(a.rows(), a.cols()).value());
  // The filler 7 shows which vector the solver left alone: y after a consistent system, x after an
  // inconsistent one. The outcome set here is a placeholder, replaced by the solver's.
  SolveRun run{SolveOutcome::Consistent, std::vector<GaussianRational>(a.cols(), g(7)),
          std::vector<GaussianRational>(a.rows(), g(7))};
  run.outcome = linear::solve_gaussian_system(a, b, run.x, run.y, workspace.view()).value();
  return run;
}

TEST(ComplexSolve, WorkspaceSizes) {
  EXPECT_EQ(linear::solve_workspace_size(2, 3).value(), (RankWorkspaceSize{24, 12, 82}));
  // Doubling overflows; the real shape's rank sizes overflow; their totals do.
  EXPECT_EQ(debug_text(linear::solve_workspace_size(SIZE_MAX / 2 + 1, 1).error()), "Arithmetic(Overflow)");
  // With a 64-bit size_t, SIZE_MAX / 2 doubles to 2^64 − 2, which still fits, so the failure comes
  // later, from the rank sizes. In the next case 2^61 columns give a 2 x 2^62 real form, whose
  // 2^63 entries fit as well, and only the totals overflow.
  EXPECT_EQ(debug_text(linear::solve_workspace_size(SIZE_MAX / 2, 1).error()), "Elimination(SizeOverflow)");
  EXPECT_EQ(debug_text(linear::solve_workspace_size(1, std::size_t{1} << 61).error()), "Arithmetic(Overflow)");
  EXPECT_EQ(debug_text(ComplexSolveError::solve(SolveError::rank_certificate_rejected())),
            "Solve(RankCertificateRejected)");
}

TEST(ComplexSolve, StatedSystems) {
  // 2i·x = 4 gives x = 4/(2i) = −2i.
  std::vector<GaussianRational> two_i{g(0, 2)};
  auto a = GaussianMatrix::create(1, 1, two_i).value();
  std::vector<GaussianRational> b{g(4)};
  SolveRun run = solve(a, b);
  EXPECT_EQ(run.outcome, SolveOutcome::Consistent);
  EXPECT_EQ(run.x, std::vector<GaussianRational>{g(0, -2)});
  EXPECT_EQ(run.y, std::vector<GaussianRational>{g(7)});
  EXPECT_TRUE(linear::check_gaussian_solution(a, b, run.x).value());

  // Row 1 is i times row 0, so a solution would need b_1 = i·b_0, which (1, 0) does not meet. One
  // witness is y = (i, 1): yᴴA = 0 while yᴴb = −i. Its nonzero multiples serve equally, so the
  // test asks the checker instead of comparing with a fixed vector.
  std::vector<GaussianRational> dependent{g(1), g(0, 1), g(0, 1), g(-1)};
  auto singular = GaussianMatrix::create(2, 2, dependent).value();
  std::vector<GaussianRational> rhs{g(1), g(0)};
  SolveRun obstructed = solve(singular, rhs);
  EXPECT_EQ(obstructed.outcome, SolveOutcome::Inconsistent);
  EXPECT_EQ(obstructed.x, std::vector<GaussianRational>(2, g(7)));
  EXPECT_TRUE(linear::check_gaussian_witness(singular, rhs, obstructed.y).value());
}

TEST(ComplexSolve, LengthErrorsComeBeforeAnyWrite) {
  std::vector<GaussianRational> entries{g(1), g(0, 1), g(2, -1), g(3)};
  auto a = GaussianMatrix::create(2, 2, entries).value();
  std::vector<GaussianRational> b{g(1), g(2)};
  auto size = linear::solve_workspace_size(2, 2).value();
  const auto mismatch = ComplexSolveError::arithmetic(WideError::DimensionMismatch);
  {
    // One rational too few must be noticed before the solve starts; the buffer still holding its
    // initial values shows this.
    Workspace workspace(RankWorkspaceSize{size.integers, size.indices, size.rationals - 1});
    std::vector<GaussianRational> x(2, g(7)), y(2, g(7));
    EXPECT_EQ(linear::solve_gaussian_system(a, b, x, y, workspace.view()).error(), mismatch);
    EXPECT_EQ(workspace.rationals, std::vector<Rational128>(size.rationals - 1));
  }
  Workspace workspace(size);
  // Each call has one wrong length: first y with 3 entries for 2 rows, then, once y is resized, a
  // short b, and last a short x.
  std::vector<GaussianRational> x(2), y(3), short_x(1), short_b(1);
  EXPECT_EQ(linear::solve_gaussian_system(a, b, x, y, workspace.view()).error(), mismatch);
  y.resize(2);
  EXPECT_EQ(linear::solve_gaussian_system(a, short_b, x, y, workspace.view()).error(), mismatch);
  EXPECT_EQ(linear::solve_gaussian_system(a, b, short_x, y, workspace.view()).error(), mismatch);
  EXPECT_EQ(workspace.rationals, std::vector<Rational128>(size.rationals));

  // An imaginary part of −2^127 has no conjugate for the real form.
  std::vector<GaussianRational> unbounded{GaussianRational{q(1), Rational128::from_integer(I128_MIN)}};
  auto bad = GaussianMatrix::create(1, 1, unbounded).value();
  Workspace one(linear::solve_workspace_size(1, 1).value());
  std::vector<GaussianRational> x1(1), y1(1), b1{g(1)};
  EXPECT_EQ(debug_text(linear::solve_gaussian_system(bad, b1, x1, y1, one.view()).error()), "Arithmetic(Overflow)");
}

TEST(ComplexSolve, CheckEdgeCases) {
  std::vector<GaussianRational> entries{g(1), g(0, 1)};
  auto a = GaussianMatrix::create(1, 2, entries).value();
  std::vector<GaussianRational> b{g(1)}, zero_b{g(0)}, zero_y{g(0)}, y{g(1)}, long_x(3);
  // A witness needs yᴴA = 0 and yᴴb ≠ 0. The zero vector meets only the first. With b = 0 no
  // witness can exist, since x = 0 solves the system.
  EXPECT_FALSE(linear::check_gaussian_witness(a, b, zero_y).value());
  EXPECT_FALSE(linear::check_gaussian_witness(a, zero_b, y).value());
  EXPECT_FALSE(linear::check_gaussian_witness(a, b, y).value());  // yᴴA ≠ 0
  // Three entries fit neither x, which has 2, nor y, which has 1. A wrong length is an error,
  // unlike a wrong value, which gives false.
  EXPECT_EQ(linear::check_gaussian_solution(a, b, long_x).error(), WideError::DimensionMismatch);
  EXPECT_EQ(linear::check_gaussian_witness(a, b, long_x).error(), WideError::DimensionMismatch);
}

// Every answer, checked over unbounded rationals: A x = b, or yᴴA = 0 with
// yᴴb ≠ 0.
TEST(ComplexSolve, AnswersHoldExactly) {
  // The fixed seed repeats the same systems on every run with one standard library; another
  // library may map the generator's output to other values.
  std::mt19937 random(142);
  std::uniform_int_distribution<int> small(-2, 2);
  int inconsistent = 0;
  for (int trial = 0; trial < 60; ++trial) {
    // m changes with every trial and n with every third, so nine trials in a row cover all shapes
    // from 1 x 1 to 3 x 3.
    std::size_t m = 1 + trial % 3;
    std::size_t n = 1 + (trial / 3) % 3;
    std::vector<GaussianRational> entries(m * n), b(m);
    for (auto& entry : entries) entry = g(small(random), small(random));
    if (trial % 4 == 0 && m > 1) {
      // Row 1 a multiple of row 0 makes most right-hand sides inconsistent.
      for (std::size_t j = 0; j < n; ++j) entries[n + j] = entries[j].checked_mul(g(1, 1)).value();
    }
    for (auto& entry : b) entry = g(small(random), small(random));
    auto a = GaussianMatrix::create(m, n, entries).value();
    SolveRun run = solve(a, b);
    if (run.outcome == SolveOutcome::Consistent) {
      for (std::size_t i = 0; i < m; ++i) {
        // The sums use unbounded rationals, so this recomputation cannot overflow and does not
        // rely on the checked arithmetic being tested.
        BigComplex sum = BigComplex::of(g(0));
        for (std::size_t j = 0; j < n; ++j) sum = sum + BigComplex::of(entries[i * n + j]) * BigComplex::of(run.x[j]);
        EXPECT_EQ(sum, BigComplex::of(b[i])) << trial;
      }
    } else {
      ++inconsistent;
      // The pairing is yᴴb, so y is conjugated and b is not.
      BigComplex pairing = BigComplex::of(g(0));
      for (std::size_t i = 0; i < m; ++i) pairing = pairing + BigComplex::of(run.y[i]).conjugate() * BigComplex::of(b[i]);
      EXPECT_FALSE(pairing.is_zero()) << trial;
      // All columns of yᴴA must vanish. Then yᴴ(A x) = 0 for every x, while yᴴb ≠ 0, so A x = b
      // has no solution.
      for (std::size_t j = 0; j < n; ++j) {
        BigComplex column = BigComplex::of(g(0));
        for (std::size_t i = 0; i < m; ++i)
          column = column + BigComplex::of(run.y[i]).conjugate() * BigComplex::of(entries[i * n + j]);
        EXPECT_TRUE(column.is_zero()) << trial;
      }
    }
  }
  // Without this the witness branch could go unused and the test would still pass.
  EXPECT_GT(inconsistent, 0);
}

}  // namespace
}  // namespace quorvatrine::exact_complex
