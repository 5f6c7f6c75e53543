/*
 * Turns some solution of a symmetric system into the one orthogonal to the kernel, and checks such
 * a solution independently. The solver first supplies an ordinary solution or an obstruction; its
 * certified entries z then give alpha through a small r×r system, and alpha is expanded into x.
 * Construction and check share one column walk, so both apply the same formula. The workspace is
 * reused along the way: z comes first, followed by the r×r matrix that is factored in place.
 */
#include "canonical_response.hpp"

#include <optional>

namespace quorvatrine::canonical_response {
namespace {

Failure<SolveError> arithmetic(WideError error) { return fail(SolveError::arithmetic(error)); }
Failure<SolveError> dimension_mismatch() { return fail(SolveError::dimension_mismatch()); }

// Passes visit(i, value) each entry of the response to alpha in column
// order: certified column k gets alpha[k], free column t gets the sum over k
// of alpha[k]·C[k][t], with C[k][t] = coefficients[k·(n − r) + t]. Stops with
// false at the first column that visit refuses.
template <class Visit>
Result<bool, SolveError> visit_response(const LinearSystem& system, std::span<const Rational128> alpha,
                                        Visit visit) {
  const RankCertificate& certificate = system.certificate();
  std::size_t n = system.matrix().cols();
  std::size_t r = system.rank();
  std::size_t free_count = n - r;
  // Counts the free columns passed so far, and so names the column of C. With n = 4 and certified
  // columns 0 and 2, column 1 uses coefficients 0 and 2, while column 3 uses coefficients 1 and 3.
  std::size_t t = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Rational128 value;
    if (std::optional<std::size_t> k = solve::certified_position(certificate, i)) {
      value = alpha[*k];
    } else {
      for (std::size_t k = 0; k < r; ++k) {
        Rational128 term = QUORVATRINE_TRY_AS(SolveError::arithmetic,
                                              alpha[k].checked_mul(certificate.coefficients[k * free_count + t]));
        value = QUORVATRINE_TRY_AS(SolveError::arithmetic, value.checked_add(term));
      }
      ++t;
    }
    if (!visit(i, value)) return false;
  }
  return true;
}

}  // namespace

Result<CanonicalWorkspaceSize, SolveError> canonical_workspace_size(std::size_t columns, std::size_t rank) {
  if (rank > columns) return dimension_mismatch();
  // With no free columns C is empty and alpha is z itself, so no matrix or permutation is needed.
  if (rank == columns) return CanonicalWorkspaceSize{rank, 0};
  auto total = sizes::square_plus_order(rank);
  if (!total) return arithmetic(WideError::Overflow);
  return CanonicalWorkspaceSize{*total, rank};
}

Result<SolveOutcome, SolveError> canonical_response_into(const LinearSystem& system, std::span<const Rational128> b,
                                                         std::span<Rational128> x, std::span<Rational128> alpha,
                                                         std::span<Rational128> obstruction,
                                                         CanonicalWorkspace workspace) {
  const Rational128Matrix& a = system.matrix();
  if (!a.is_symmetric()) return arithmetic(WideError::InvalidDomain);
  std::size_t n = a.cols();
  std::size_t r = system.rank();
  CanonicalWorkspaceSize size = QUORVATRINE_TRY(canonical_workspace_size(n, r));
  if (alpha.size() != r || workspace.rationals.size() < size.rationals || workspace.indices.size() < size.indices) {
    return dimension_mismatch();
  }

  std::span<Rational128> z = workspace.rationals.first(r);
  auto outcome = solve::solve_into(system, b, x, obstruction, z);
  // Passes on a failure as well as Inconsistent; in both cases alpha has not been written.
  if (!outcome || *outcome == SolveOutcome::Inconsistent) return outcome;
  const RankCertificate& certificate = system.certificate();
  // z was lent to solve_into as working space, so its contents are replaced by the solution's
  // certified entries before use.
  for (std::size_t k = 0; k < r; ++k) z[k] = x[certificate.column_indices[k]];
  // This exit must come before the matrix is carved out of the workspace, which need hold only r
  // rationals here. x already is the unique solution.
  if (r == n) {
    for (std::size_t k = 0; k < r; ++k) alpha[k] = z[k];
    return SolveOutcome::Consistent;
  }

  // G = I + C Cᵀ, symmetric, built from its lower triangle.
  std::span<Rational128> g = workspace.rationals.subspan(r, r * r);
  std::size_t free_count = n - r;
  for (std::size_t row = 0; row < r; ++row) {
    for (std::size_t col = 0; col <= row; ++col) {
      auto left = certificate.coefficients.subspan(row * free_count, free_count);
      auto right = certificate.coefficients.subspan(col * free_count, free_count);
      Rational128 sum = QUORVATRINE_TRY_AS(SolveError::arithmetic, checked_dot(left, right));
      // The identity makes the matrix positive definite whatever C holds. For A = [[1, 2], [2, 4]]
      // and b = (5, 10), C = (2) and z = 5, so the matrix is 1 + 4 = 5, alpha is 1 and x becomes
      // (1, 2).
      if (row == col) sum = QUORVATRINE_TRY_AS(SolveError::arithmetic, sum.checked_add(Rational128::ONE));
      g[row * r + col] = sum;
      g[col * r + row] = sum;
    }
  }
  std::span<std::size_t> permutation = workspace.indices.first(r);
  bool factored = QUORVATRINE_TRY_AS(SolveError::arithmetic, solve::lu_factor_into(g, permutation));
  // In exact arithmetic I + C Cᵀ is never singular, so a refused factorization is reported as a
  // rejected certificate.
  if (!factored) return fail(SolveError::rank_certificate_rejected());
  QUORVATRINE_TRY_AS(SolveError::arithmetic, solve::lu_solve_into(g, permutation, z, alpha));

  // Overwrites every entry of the first solution, certified columns included; z was copied out
  // earlier, so nothing still needed is lost.
  QUORVATRINE_TRY(visit_response(system, alpha, [&](std::size_t i, const Rational128& value) {
    x[i] = value;
    return true;
  }));
  bool checked = QUORVATRINE_TRY(solve::check_solution(a, b, x));
  if (!checked) return fail(SolveError::rank_certificate_rejected());
  return SolveOutcome::Consistent;
}

Result<bool, SolveError> check_canonical_response(const LinearSystem& system, std::span<const Rational128> b,
                                                  std::span<const Rational128> x,
                                                  std::span<const Rational128> alpha) {
  const Rational128Matrix& a = system.matrix();
  if (!a.is_symmetric()) return arithmetic(WideError::InvalidDomain);
  if (alpha.size() != system.rank() || x.size() != a.cols()) return dimension_mismatch();
  // The visitor compares instead of writing, and the walk ends at the first difference. The length
  // checks above keep its reads of x and alpha in bounds.
  auto same =
      visit_response(system, alpha, [&](std::size_t i, const Rational128& value) { return x[i] == value; });
  // An error or a mismatch is the answer at once; the product with A is examined only for an x
  // that has the right form.
  if (!same || !*same) return same;
  return solve::check_solution(a, b, x);
}

}  // namespace quorvatrine::canonical_response
