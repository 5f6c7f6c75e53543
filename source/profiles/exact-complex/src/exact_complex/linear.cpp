/*
 * Solves a complex linear system by handing its real form to the real solver and folding the real
 * answer back into complex entries. The workspace plan is computed first and drives both the size
 * query and the solve, so the lengths summed there must match the pieces later cut from the
 * workspace. The solve then runs in a fixed order: real form, rank certificate, prepared system,
 * solution or witness. The two checks share none of that path and work from the complex matrix and
 * vectors.
 */
#include "exact_complex/linear.hpp"

#include <algorithm>
#include <initializer_list>
#include <cstdint>
#include <optional>

#include "support/int128.hpp"

namespace quorvatrine::exact_complex::linear {

namespace {

// The real shape M x N, q = min(M, N), the rank routine's lengths and the
// three totals of the partition.
struct Plan {
  std::size_t height = 0;
  std::size_t width = 0;
  std::size_t smaller = 0;
  RankWorkspaceSize rank;
  RankWorkspaceSize total;
};

Result<Plan, ComplexSolveError> plan_workspace(std::size_t rows, std::size_t cols) {
  constexpr auto max_half = static_cast<std::size_t>(INT64_MAX);
  auto overflow = [] { return fail(ComplexSolveError::arithmetic(WideError::Overflow)); };
  // Dimensions up to INT64_MAX can be doubled without wrapping, so the two multiplications below
  // need no check of their own.
  if (rows > max_half || cols > max_half) return overflow();
  Plan plan;
  plan.height = 2 * rows;
  plan.width = 2 * cols;
  plan.smaller = std::min(plan.height, plan.width);
  plan.rank = QUORVATRINE_TRY_AS(ComplexSolveError::elimination,
                                 elimination::rank_workspace_size(plan.height, plan.width));
  // Sums of checked pieces; nothing when one overflows.
  auto total = [](std::initializer_list<std::optional<std::size_t>> pieces) -> std::optional<std::size_t> {
    std::size_t sum = 0;
    for (const auto& piece : pieces) {
      if (!piece) return std::nullopt;
      auto next = sizes::sum(sum, *piece);
      if (!next) return std::nullopt;
      sum = *next;
    }
    return sum;
  };
  auto indices = total({plan.rank.indices, plan.smaller});
  // These pieces are, in order, the ones the solve takes from the rationals. For a 2 x 3 system M
  // = 4, N = 6 and q = 4, so they add up to 24 + 16 + 4 + 6 + 4 + 4 = 58 besides the rank
  // routine's share. A piece added here must also be taken there.
  auto rationals = total({sizes::product(plan.height, plan.width), plan.rank.rationals,
                          sizes::product(plan.smaller, plan.smaller), plan.height, plan.width, plan.height,
                          plan.smaller});
  if (!indices || !rationals) return overflow();
  plan.total = RankWorkspaceSize{plan.rank.integers, *indices, *rationals};
  return plan;
}

// The next `length` entries of `rest`, which keeps what follows them.
template <class T>
std::span<T> take(std::span<T>& rest, std::size_t length) {
  // The length must not exceed what is left, since a span does not have to check it; the solve
  // compares the workspace with the planned totals before its first call.
  std::span<T> piece = rest.first(length);
  rest = rest.subspan(length);
  return piece;
}

// Σ_r conj(left(r))·right(r) over r = 0..m−1, real sums first.
template <class Left, class Right>
Result<GaussianRational, WideError> conjugate_dot(std::size_t count, Left left, Right right) {
  GaussianRational sum = GaussianRational::ZERO;
  for (std::size_t r = 0; r < count; ++r) {
    // The conjugate falls on the left factor, so the arguments can't be swapped: left i and right
    // 1 give −i, while the reverse gives i. A count of 0 gives zero.
    GaussianRational conjugate = QUORVATRINE_TRY(left(r).conjugate());
    GaussianRational term = QUORVATRINE_TRY(conjugate.checked_mul(right(r)));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  return sum;
}

}  // namespace

Result<RankWorkspaceSize, ComplexSolveError> solve_workspace_size(std::size_t rows, std::size_t cols) {
  return QUORVATRINE_TRY(plan_workspace(rows, cols)).total;
}

Result<SolveOutcome, ComplexSolveError> solve_gaussian_system(const GaussianMatrix& matrix,
                                                              std::span<const GaussianRational> b,
                                                              std::span<GaussianRational> x,
                                                              std::span<GaussianRational> y, RankWorkspace workspace) {
  std::size_t m = matrix.rows();
  std::size_t n = matrix.cols();
  Plan plan = QUORVATRINE_TRY(plan_workspace(m, n));
  // This test has to precede the cuts below. A larger workspace is accepted, and its surplus ends
  // up in the trailing scratch and permutation pieces.
  if (y.size() != m || b.size() != m || x.size() != n || workspace.rationals.size() < plan.total.rationals ||
      workspace.integers.size() < plan.total.integers || workspace.indices.size() < plan.total.indices) {
    return fail(ComplexSolveError::arithmetic(WideError::DimensionMismatch));
  }

  std::span<Rational128> rationals = workspace.rationals;
  std::span<Rational128> real_form_area = take(rationals, plan.height * plan.width);
  std::span<Rational128> rank_rationals = take(rationals, plan.rank.rationals);
  std::span<Rational128> lu = take(rationals, plan.smaller * plan.smaller);
  std::span<Rational128> b_real = take(rationals, plan.height);
  std::span<Rational128> x_real = take(rationals, plan.width);
  std::span<Rational128> y_real = take(rationals, plan.height);
  std::span<Rational128> scratch = rationals;
  std::span<std::size_t> indices = workspace.indices;
  std::span<std::size_t> rank_indices = take(indices, plan.rank.indices);
  std::span<std::size_t> permutation = indices;

  Rational128Matrix real_form =
      QUORVATRINE_TRY_AS(ComplexSolveError::arithmetic, matrix.realify_into(real_form_area));
  // Real parts go on top and imaginary parts below, matching the block rows of the real form. With
  // A = P + iQ and x = u + iv, the rows read Pu − Qv = Re b and Qu + Pv = Im b.
  for (std::size_t i = 0; i < m; ++i) {
    b_real[i] = b[i].re;
    b_real[m + i] = b[i].im;
  }
  RankCertificate certificate =
      QUORVATRINE_TRY_AS(ComplexSolveError::elimination,
                         elimination::rank_with_certificate(
                             real_form, RankWorkspace{workspace.integers, rank_indices, rank_rationals}));
  LinearSystem system = QUORVATRINE_TRY_AS(ComplexSolveError::solve,
                                           solve::prepare_linear_system(real_form, certificate, lu, permutation));
  SolveOutcome outcome =
      QUORVATRINE_TRY_AS(ComplexSolveError::solve, solve::solve_into(system, b_real, x_real, y_real, scratch));
  if (outcome == SolveOutcome::Consistent) {
    for (std::size_t k = 0; k < n; ++k) x[k] = GaussianRational{x_real[k], x_real[n + k]};
  } else {
    // The real witness (u, v) becomes y = u + iv. Its orthogonality to both block columns of the
    // real form makes the real and imaginary parts of yᴴA zero, and its nonzero product with the
    // stacked right side is the real part of yᴴb.
    for (std::size_t k = 0; k < m; ++k) y[k] = GaussianRational{y_real[k], y_real[m + k]};
  }
  return outcome;
}

Result<bool, WideError> check_gaussian_solution(const GaussianMatrix& matrix, std::span<const GaussianRational> b,
                                                std::span<const GaussianRational> x) {
  if (b.size() != matrix.rows() || x.size() != matrix.cols()) return fail(WideError::DimensionMismatch);
  for (std::size_t i = 0; i < matrix.rows(); ++i) {
    GaussianRational product = QUORVATRINE_TRY(matrix.row_dot(i, x));
    // The first unequal row settles the answer, so an overflow that a later row would cause is not
    // reported.
    if (product != b[i]) return false;
  }
  return true;
}

Result<bool, WideError> check_gaussian_witness(const GaussianMatrix& matrix, std::span<const GaussianRational> b,
                                               std::span<const GaussianRational> y) {
  std::size_t m = matrix.rows();
  if (y.size() != m || b.size() != m) return fail(WideError::DimensionMismatch);
  auto y_at = [&](std::size_t r) -> const GaussianRational& { return y[r]; };
  GaussianRational pairing = QUORVATRINE_TRY(conjugate_dot(m, y_at, [&](std::size_t r) { return b[r]; }));
  // A zero pairing is rejected before any column is read. If both conditions hold no solution can
  // exist, because A x = b would give yᴴb = yᴴA x = 0.
  if (pairing.is_zero()) return false;
  for (std::size_t j = 0; j < matrix.cols(); ++j) {
    GaussianRational column =
        QUORVATRINE_TRY(conjugate_dot(m, y_at, [&](std::size_t r) { return matrix.at(r, j); }));
    if (!column.is_zero()) return false;
  }
  return true;
}

}  // namespace quorvatrine::exact_complex::linear
