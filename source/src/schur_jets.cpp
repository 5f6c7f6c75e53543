/*
 * Evaluates a third derivative in closed form after refusing input the formula does not cover.
 * cubic_schur_response settles shapes and the zero coupling, then hands the caller's workspace to
 * factor_constant, which leaves the LU factor and row order there for the solve. The solution
 * lands in the workspace vector, and row_dot multiplies it back before the closing formula uses
 * it. The first step that fails ends the call.
 */
#include "schur_jets.hpp"

#include <optional>

#include "solve.hpp"
#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::schur_jets {

std::string SchurSeriesError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "Schur series dimension or workspace mismatch";
    case Kind::MissingConstant:
      return "missing Schur series constant coefficient";
    case Kind::NotSymmetric:
      return "Schur constant matrix is not symmetric";
    case Kind::Singular:
      return "Schur constant matrix is singular";
    case Kind::NonzeroInitialCoupling:
      return "stationary cubic requires zero initial coupling";
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::ReconstructionMismatch:
      return "Schur response reconstruction mismatch";
  }
  throw InternalFault("unknown SchurSeriesError");
}

Result<void, SchurSeriesError> factor_constant(const Rational128Matrix& h0, SchurSeriesWorkspace workspace) {
  if (!h0.is_symmetric()) return fail(SchurSeriesError::not_symmetric());
  const std::size_t m = h0.rows();
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      std::optional<Rational128> entry = h0.get(i, j);
      ensure(entry.has_value(), "validated square matrix");
      // Factoring overwrites its input, so it gets this row-major copy and h0 stays intact for the
      // later check of y. Entry (1, 2) of an order-3 matrix lands at index 5.
      workspace.factor[i * m + j] = *entry;
    }
  }
  // A false result becomes Singular, while an error from the factoring passes on through the
  // macro. The product m·m is unchecked here, so callers must have ruled out its overflow, as
  // cubic_schur_response does.
  if (!QUORVATRINE_TRY(solve::lu_factor_into(workspace.factor.first(m * m), workspace.permutation.first(m)))) {
    return fail(SchurSeriesError::singular());
  }
  return {};
}

Result<Rational128, WideError> row_dot(const Rational128Matrix& matrix, std::size_t row,
                                       std::span<const Rational128> vector) {
  Rational128 total = Rational128::ZERO;
  for (std::size_t j = 0; j < matrix.cols(); ++j) {
    std::optional<Rational128> entry = matrix.get(row, j);
    // A longer vector has its tail ignored; a shorter one fails this ensure instead of returning
    // an error.
    ensure(entry.has_value() && j < vector.size(), "validated matrix and vector shape");
    total = QUORVATRINE_TRY(total.checked_add(QUORVATRINE_TRY(entry->checked_mul(vector[j]))));
  }
  return total;
}

Result<Rational128, WideError> dot(std::span<const Rational128> x, std::span<const Rational128> y) {
  return checked_dot(x, y);
}

Result<Rational128, SchurSeriesError> cubic_schur_response(const Rational128Matrix& h0, const Rational128Matrix& h1,
                                                           std::span<const Rational128> c0,
                                                           std::span<const Rational128> c1,
                                                           std::span<const Rational128> c2, const Rational128& sigma,
                                                           SchurSeriesWorkspace workspace) {
  const std::size_t m = h0.rows();
  // Checked because a product that wrapped round could pass the workspace size test below. Larger
  // workspaces are accepted, and only their leading parts are used.
  std::optional<std::size_t> square = sizes::product(m, m);
  if (!square) return fail(SchurSeriesError::arithmetic(WideError::Overflow));
  if (h0.cols() != m || h1.rows() != m || h1.cols() != m || c0.size() != m || c1.size() != m || c2.size() != m ||
      workspace.factor.size() < *square || workspace.permutation.size() < m || workspace.vector.size() < m) {
    return fail(SchurSeriesError::dimension_mismatch());
  }
  // The closing formula has no terms in b(0), so a nonzero entry would make its result wrong.
  for (const Rational128& value : c0) {
    if (!value.is_zero()) return fail(SchurSeriesError::nonzero_initial_coupling());
  }
  QUORVATRINE_TRY(factor_constant(h0, workspace));
  std::span<Rational128> y = workspace.vector.first(m);
  QUORVATRINE_TRY(solve::lu_solve_into(workspace.factor.first(*square), workspace.permutation.first(m), c1, y));
  // Exact arithmetic allows plain equality here, with no tolerance.
  for (std::size_t i = 0; i < m; ++i) {
    if (QUORVATRINE_TRY(row_dot(h0, i, y)) != c1[i]) return fail(SchurSeriesError::reconstruction_mismatch());
  }
  const Rational128 six = Rational128::from_integer(6);
  // With h0 = [2], h1 = [1], c1 = [4], c2 = [3] and σ = 10, y is 2, coupling 6 and curvature 4, so
  // p = 36, r = −26, q = 24 and the result is −2.
  Rational128 coupling = QUORVATRINE_TRY(dot(y, c2));
  Rational128 curvature = QUORVATRINE_TRY(h1.quadratic(y));
  Rational128 p = QUORVATRINE_TRY(six.checked_mul(coupling));
  Rational128 r = QUORVATRINE_TRY(sigma.checked_sub(p));
  Rational128 q = QUORVATRINE_TRY(six.checked_mul(curvature));
  return QUORVATRINE_TRY(r.checked_add(q));
}

}  // namespace quorvatrine::schur_jets
