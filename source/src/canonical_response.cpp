#include "canonical_response.hpp"

#include <optional>

namespace quorvatrine::canonical_response {
namespace {

Failure<SolveError> arithmetic(WideError error) { return fail(SolveError::arithmetic(error)); }
Failure<SolveError> dimension_mismatch() { return fail(SolveError::dimension_mismatch()); }

// Hands visit(i, value) the response of alpha column by column: alpha[k]
// on certified column k, Σ_k alpha[k]·C[k][t] on the t-th free column, where
// C[k][t] = coefficients[k·(n − r) + t]. Stops with false at the first
// column that visit refuses.
template <class Visit>
Result<bool, SolveError> visit_response(const LinearSystem& system, std::span<const Rational128> alpha,
                                        Visit visit) {
  const RankCertificate& certificate = system.certificate();
  std::size_t n = system.matrix().cols();
  std::size_t r = system.rank();
  std::size_t free_count = n - r;
  std::size_t t = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Rational128 value;
    if (std::optional<std::size_t> k = solve::certified_position(certificate, i)) {
      value = alpha[*k];
    } else {
      for (std::size_t k = 0; k < r; ++k) {
        auto term = alpha[k].checked_mul(certificate.coefficients[k * free_count + t]);
        if (!term) return arithmetic(term.error());
        auto next = value.checked_add(*term);
        if (!next) return arithmetic(next.error());
        value = *next;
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
  if (rank == columns) return CanonicalWorkspaceSize{rank, 0};
  std::size_t square;
  std::size_t total;
  if (__builtin_mul_overflow(rank, rank, &square) || __builtin_add_overflow(rank, square, &total)) {
    return arithmetic(WideError::Overflow);
  }
  return CanonicalWorkspaceSize{total, rank};
}

Result<SolveOutcome, SolveError> canonical_response_into(const LinearSystem& system, std::span<const Rational128> b,
                                                         std::span<Rational128> x, std::span<Rational128> alpha,
                                                         std::span<Rational128> obstruction,
                                                         CanonicalWorkspace workspace) {
  const Rational128Matrix& a = system.matrix();
  if (!a.is_symmetric()) return arithmetic(WideError::InvalidDomain);
  std::size_t n = a.cols();
  std::size_t r = system.rank();
  auto size = canonical_workspace_size(n, r);
  if (!size) return fail(size.error());
  if (alpha.size() != r || workspace.rationals.size() < size->rationals ||
      workspace.indices.size() < size->indices) {
    return dimension_mismatch();
  }

  std::span<Rational128> z = workspace.rationals.first(r);
  auto outcome = solve::solve_into(system, b, x, obstruction, z);
  if (!outcome || *outcome == SolveOutcome::Inconsistent) return outcome;
  const RankCertificate& certificate = system.certificate();
  for (std::size_t k = 0; k < r; ++k) z[k] = x[certificate.column_indices[k]];
  if (r == n) {
    for (std::size_t k = 0; k < r; ++k) alpha[k] = z[k];
    return SolveOutcome::Consistent;
  }

  // G = I + C Cᵀ, symmetric, built from its lower triangle.
  std::span<Rational128> g = workspace.rationals.subspan(r, r * r);
  std::size_t free_count = n - r;
  for (std::size_t row = 0; row < r; ++row) {
    for (std::size_t col = 0; col <= row; ++col) {
      auto sum = checked_dot(certificate.coefficients.subspan(row * free_count, free_count),
                             certificate.coefficients.subspan(col * free_count, free_count));
      if (!sum) return arithmetic(sum.error());
      if (row == col) {
        auto shifted = sum->checked_add(Rational128::ONE);
        if (!shifted) return arithmetic(shifted.error());
        sum = *shifted;
      }
      g[row * r + col] = *sum;
      g[col * r + row] = *sum;
    }
  }
  std::span<std::size_t> permutation = workspace.indices.first(r);
  auto factored = solve::lu_factor_into(g, permutation);
  if (!factored) return arithmetic(factored.error());
  if (!*factored) return fail(SolveError::rank_certificate_rejected());
  auto solved = solve::lu_solve_into(g, permutation, z, alpha);
  if (!solved) return arithmetic(solved.error());

  auto written = visit_response(system, alpha, [&](std::size_t i, const Rational128& value) {
    x[i] = value;
    return true;
  });
  if (!written) return fail(written.error());
  auto checked = solve::check_solution(a, b, x);
  if (!checked) return fail(checked.error());
  if (!*checked) return fail(SolveError::rank_certificate_rejected());
  return SolveOutcome::Consistent;
}

Result<bool, SolveError> check_canonical_response(const LinearSystem& system, std::span<const Rational128> b,
                                                  std::span<const Rational128> x,
                                                  std::span<const Rational128> alpha) {
  const Rational128Matrix& a = system.matrix();
  if (!a.is_symmetric()) return arithmetic(WideError::InvalidDomain);
  if (alpha.size() != system.rank() || x.size() != a.cols()) return dimension_mismatch();
  auto same =
      visit_response(system, alpha, [&](std::size_t i, const Rational128& value) { return x[i] == value; });
  if (!same || !*same) return same;
  return solve::check_solution(a, b, x);
}

}  // namespace quorvatrine::canonical_response
