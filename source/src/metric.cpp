/*
 * Solves linear systems and builds adjoints exactly from a metric's congruence factor, then tests
 * each answer by multiplying with the matrices themselves instead of the factor. prepare_metric
 * has to succeed first, since the solving functions take its result. They share substitute, which
 * works in the factor's permuted order: callers gather the right-hand side before it and scatter
 * the solution after it. physical_gram_into stands apart and only fills a symmetric matrix from a
 * moment basis.
 */
#include "metric.hpp"

#include <array>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {

std::string MetricError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Inertia:
      return inertia_error().message();
    case Kind::NotPositiveDefinite:
      return "the supplied metric must be positive definite";
    case Kind::AdjointVerification:
      return "the metric adjoint equation failed verification";
  }
  // Reached only when kind() holds a value outside the four cases. Leaving out a default label
  // lets compilers that warn about unhandled enumerators point here when a kind is added.
  throw InternalFault("unknown MetricError");
}

namespace metric {
namespace {

// y ← (L D Lᵀ)⁻¹ y for the factor's L and D, in place: forward
// substitution, division by the scalar pivots, back substitution. The
// caller has gathered the right-hand side by the permutation.
Result<void, MetricError> substitute(const CongruenceCertificate& factor, std::size_t n, std::span<Rational128> y) {
  auto lower = [&](std::size_t row, std::size_t col) -> const Rational128& { return factor.lower[row * n + col]; };
  // Reads y as it stands at the time of the call, so each sum picks up the entries this pass has
  // already finished.
  auto solved = [&](std::size_t k) -> const Rational128& { return y[k]; };
  // Runs upwards because y[j] needs the final y[k] for every k < j. The diagonal of L is one, so
  // nothing is divided. With L = [1 0; 2 1] and y = (3, 10), the second entry becomes 10 - 2·3 =
  // 4.
  for (std::size_t j = 0; j < n; ++j) {
    Rational128 sum =
        QUORVATRINE_TRY(checked_sum_of_products(0, j, [&](std::size_t k) { return lower(j, k); }, solved));
    y[j] = QUORVATRINE_TRY(y[j].checked_sub(sum));
  }
  for (std::size_t j = 0; j < n; ++j) {
    const PivotBlock& pivot = factor.pivots[j];
    // The kind is tested before value() is read, so a pivot that is not scalar ends the solve with
    // an error. Continuing the example, pivots 1 and 2 turn (3, 4) into (3, 2).
    if (pivot.kind() != PivotBlock::Kind::Scalar) return fail(MetricError::not_positive_definite());
    y[j] = QUORVATRINE_TRY(y[j].checked_div(pivot.value()));
  }
  // Runs downwards because y[j] now needs the entries after it. The test-then-decrement form
  // visits n - 1 to 0 without wrapping the unsigned index, and does nothing for n = 0. Reading
  // lower(k, j) walks column j of L, which is row j of Lᵀ. The example ends as (3 - 2·2, 2) = (-1,
  // 2), which solves [1 2; 2 6] x = (3, 10).
  for (std::size_t j = n; j-- > 0;) {
    Rational128 sum =
        QUORVATRINE_TRY(checked_sum_of_products(j + 1, n, [&](std::size_t k) { return lower(k, j); }, solved));
    y[j] = QUORVATRINE_TRY(y[j].checked_sub(sum));
  }
  return {};
}

}  // namespace

Result<PreparedMetric, MetricError> prepare_metric(const Rational128Matrix& matrix, CongruenceOutput output,
                                                   RankWorkspace rank) {
  CongruenceFactor factor =
      QUORVATRINE_TRY_AS(MetricError::inertia, inertia::symmetric_congruence_into(matrix, output, rank));
  // Counting the positive eigenvalues is enough: for order 3 a count of 2 is refused, whether the
  // third is zero or negative.
  if (factor.inertia().positive != matrix.rows()) return fail(MetricError::not_positive_definite());
  return PreparedMetric(factor, matrix);
}

Result<bool, MetricError> metric_solve_into(const PreparedMetric& metric, std::span<const Rational128> rhs,
                                            std::span<Rational128> out, std::span<Rational128> scratch) {
  std::size_t n = metric.order();
  // scratch may be longer than n, but rhs and out must match it exactly. The WideError becomes an
  // Arithmetic MetricError through the converting constructor.
  if (scratch.size() < n || rhs.size() != n || out.size() != n) return fail(WideError::DimensionMismatch);
  const CongruenceCertificate& factor = metric.factor().certificate();
  std::span<Rational128> y = scratch.first(n);
  // The factor describes G with its rows and columns reordered, so rhs is put in the same order.
  // The later write to out reverses this: with permutation (2, 0, 1), y[0] comes from rhs[2] and
  // goes back to out[2].
  for (std::size_t j = 0; j < n; ++j) y[j] = rhs[factor.permutation[j]];
  QUORVATRINE_TRY(substitute(factor, n, y));
  for (std::size_t j = 0; j < n; ++j) out[factor.permutation[j]] = y[j];
  // The check reads rhs again after out is written, so an overlap of the two would spoil the
  // comparison. It can also fail on arithmetic, in which case out is already filled.
  return QUORVATRINE_TRY(check_metric_solve(metric, rhs, out));
}

Result<bool, WideError> check_metric_solve(const PreparedMetric& metric, std::span<const Rational128> rhs,
                                           std::span<const Rational128> solution) {
  std::size_t n = metric.order();
  if (rhs.size() != n || solution.size() != n) return fail(WideError::DimensionMismatch);
  const Rational128Matrix& g = metric.matrix();
  for (std::size_t i = 0; i < n; ++i) {
    // The comparison is exact, with no tolerance. For order zero no row is tested and the answer
    // is true.
    Rational128 row = QUORVATRINE_TRY(g.row_dot(i, solution));
    if (row != rhs[i]) return false;
  }
  return true;
}

Result<void, MetricError> metric_adjoint_into(const Rational128Matrix& transform, const PreparedMetric& domain,
                                              const PreparedMetric& codomain, std::span<Rational128> out,
                                              std::span<Rational128> scratch) {
  std::size_t c = codomain.order();
  std::size_t d = domain.order();
  if (transform.rows() != c || transform.cols() != d) return fail(WideError::DimensionMismatch);
  // The product of the stored sizes is the same whether or not the transform is transposed, so it
  // gives the length of out in both cases.
  auto entries = sizes::product(transform.stored_rows(), transform.stored_cols());
  if (!entries) return fail(WideError::Overflow);
  if (out.size() != *entries) return fail(WideError::DimensionMismatch);
  // out is known to be empty here, so success needs no scratch at all.
  if (c == 0 || d == 0) return {};
  if (scratch.size() < d) return fail(WideError::DimensionMismatch);

  const CongruenceCertificate& factor = domain.factor().certificate();
  const Rational128Matrix& g_cod = codomain.matrix();
  std::span<Rational128> y = scratch.first(d);
  // Each pass solves G_dom a = column i of Tᵀ G_cod, and a becomes column i of the adjoint. The
  // one scratch column is refilled every time.
  for (std::size_t i = 0; i < c; ++i) {
    // Column i of Tᵀ G_cod, gathered by the domain permutation.
    for (std::size_t q = 0; q < d; ++q) {
      std::size_t column = factor.permutation[q];
      y[q] = QUORVATRINE_TRY(checked_sum_of_products(
          0, c, [&](std::size_t r) { return transform.at(r, column); }, [&](std::size_t r) { return g_cod.at(r, i); }));
    }
    QUORVATRINE_TRY(substitute(factor, d, y));
    // Slot j of y belongs to row permutation[j], and rows of out are c entries long. With c = 3,
    // row 1 of column 2 lands at index 5.
    for (std::size_t j = 0; j < d; ++j) out[factor.permutation[j] * c + i] = y[j];
  }

  Rational128Matrix adjoint = QUORVATRINE_TRY(Rational128Matrix::create(d, c, out));
  // Two outcomes stay apart: an arithmetic failure inside the check is passed on by the macro,
  // while a false answer becomes AdjointVerification.
  if (!QUORVATRINE_TRY(check_metric_adjoint(transform, domain, codomain, adjoint))) {
    return fail(MetricError::adjoint_verification());
  }
  return {};
}

Result<bool, WideError> check_metric_adjoint(const Rational128Matrix& transform, const PreparedMetric& domain,
                                             const PreparedMetric& codomain, const Rational128Matrix& adjoint) {
  std::size_t c = codomain.order();
  std::size_t d = domain.order();
  if (transform.rows() != c || transform.cols() != d || adjoint.rows() != d || adjoint.cols() != transform.rows()) {
    return fail(WideError::DimensionMismatch);
  }
  const Rational128Matrix& g_dom = domain.matrix();
  const Rational128Matrix& g_cod = codomain.matrix();
  for (std::size_t m = 0; m < d; ++m) {
    for (std::size_t o = 0; o < c; ++o) {
      // Comparing G_dom·A with Tᵀ·G_cod tests the adjoint without an inverse or the factor.
      // Reading T at (r, m) takes its column m, which is row m of Tᵀ.
      Rational128 left = QUORVATRINE_TRY(checked_sum_of_products(
          0, d, [&](std::size_t i) { return g_dom.at(m, i); }, [&](std::size_t i) { return adjoint.at(i, o); }));
      Rational128 right = QUORVATRINE_TRY(checked_sum_of_products(
          0, c, [&](std::size_t r) { return transform.at(r, m); }, [&](std::size_t r) { return g_cod.at(r, o); }));
      if (left != right) return false;
    }
  }
  return true;
}

Result<void, WideError> physical_gram_into(const moment_space::MomentBasis& basis, const Rational128& scale,
                                           std::span<Rational128> output) {
  std::size_t n = basis.dimension();
  auto entries = sizes::product(n, n);
  if (!entries) return fail(WideError::Overflow);
  if (output.size() != *entries) return fail(WideError::DimensionMismatch);
  if (scale <= Rational128::ZERO) return fail(WideError::InvalidDomain);
  if (n == 0) return {};

  const auto two = Rational128::from_integer(2);
  // 2·(s + k²)², or c·(s + k²)² in general.
  auto weight_at = [&](std::size_t point, const Rational128& multiplicity) -> Result<Rational128, WideError> {
    Rational128 shifted = QUORVATRINE_TRY(moment_space::shifted_square(scale, point));
    Rational128 squared = QUORVATRINE_TRY(shifted.checked_mul(shifted));
    return multiplicity.checked_mul(squared);
  };
  std::array<Rational128, 4> anchor_weights;
  // The anchor weights are the same for every pair of rows, so they are computed once, with anchor
  // k in slot k - 1. For a scale of 1 they are 8, 50, 200 and 578.
  for (std::size_t k = 1; k <= anchor_weights.size(); ++k) {
    anchor_weights[k - 1] = QUORVATRINE_TRY(weight_at(k, two));
  }

  for (std::size_t i = 0; i < n; ++i) {
    const moment_space::AnchorRow& left = basis.rows[i];
    // Only pairs with j ≥ i are computed; each result is also written to its mirror slot, which
    // makes the output symmetric by construction.
    for (std::size_t j = i; j < n; ++j) {
      const moment_space::AnchorRow& right = basis.rows[j];
      Rational128 entry = Rational128::ZERO;
      if (j == i) {
        // The free points of distinct rows differ, so only the diagonal meets one.
        std::size_t point = basis.point(i);
        // A nonzero point also stands for its negative and counts twice, while 0 is its own mirror
        // and counts once. At scale 1, point 5 weighs 2·26² = 1352 and point 0 weighs 1.
        entry = QUORVATRINE_TRY(weight_at(point, point == 0 ? Rational128::ONE : two));
      }
      for (std::size_t k = 0; k < anchor_weights.size(); ++k) {
        // Adds weight·left[k]·right[k] for each anchor, with both multiplications and the addition
        // checked. An overflow here returns with the earlier pairs already written.
        Rational128 weighted = QUORVATRINE_TRY(anchor_weights[k].checked_mul(left[k]));
        entry = QUORVATRINE_TRY(entry.checked_add(QUORVATRINE_TRY(weighted.checked_mul(right[k]))));
      }
      output[i * n + j] = entry;
      output[j * n + i] = entry;
    }
  }
  return {};
}

}  // namespace metric
}  // namespace quorvatrine
