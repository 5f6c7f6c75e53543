/*
 * Factors a symmetric matrix into per-prefix pivots and determinants, then writes them out as
 * ledger rows or compares them with supplied ones. Both public functions run factor_prefixes to
 * completion before reading rows through LedgerRows, and the scratch carries the whole result
 * between the two phases. It must therefore stay unchanged until the last row is read.
 */
#include "schur_classify.hpp"

#include "support/fault.hpp"

namespace quorvatrine {

std::string ShellError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "shell dimensions or workspace do not agree";
    case Kind::NotSymmetric:
      return "nested shell matrix must be symmetric";
    case Kind::NegativePredecessor:
      return "verified predecessor has negative inertia";
    case Kind::SingularPrefix:
      return "leading prefix of order " + int128::to_decimal(u128{order()}) + " is singular";
    case Kind::Inertia:
      return inertia_error().message();
    case Kind::Solve:
      return solve_error().message();
    case Kind::Arithmetic:
      return arithmetic_error().message();
  }
  throw InternalFault("unknown ShellError");
}

namespace schur_classify {
namespace {

// L D Lᵀ of the matrix without exchanges into the scratch: row-major n x n
// with the multipliers L[k][j] below the diagonal and d_k on it (nothing
// above it is touched), then det_0 ... det_{n−1}. Answers n.
Result<std::size_t, ShellError> factor_prefixes(const Rational128Matrix& matrix, std::span<Rational128> scratch) {
  if (matrix.stored_rows() != matrix.stored_cols()) return fail(ShellError::dimension_mismatch());
  if (!matrix.is_symmetric()) return fail(ShellError::not_symmetric());
  std::size_t n = matrix.rows();
  auto total = sizes::square_plus_order(n);
  if (!total) return fail(ShellError::arithmetic(WideError::Overflow));
  // For n = 3 this asks for 9 factor entries and 3 determinants, 12 in all.
  if (scratch.size() < *total) return fail(ShellError::dimension_mismatch());
  std::size_t square = n * n;  // fits, as n + n·n does

  auto factor = [&](std::size_t row, std::size_t col) -> Rational128& { return scratch[row * n + col]; };
  Rational128 determinant = Rational128::ONE;
  for (std::size_t k = 0; k < n; ++k) {
    // Row k is completed from left to right, because each multiplier uses earlier multipliers of
    // the same row as well as finished rows above it.
    for (std::size_t j = 0; j <= k; ++j) {
      Rational128 v = matrix.at(k, j);
      for (std::size_t i = 0; i < j; ++i) {
        auto scaled = QUORVATRINE_TRY_AS(ShellError::arithmetic, factor(k, i).checked_mul(factor(i, i)));
        auto product = QUORVATRINE_TRY_AS(ShellError::arithmetic, scaled.checked_mul(factor(j, i)));
        v = QUORVATRINE_TRY_AS(ShellError::arithmetic, v.checked_sub(product));
      }
      if (j < k) {
        // The divisor cannot be zero: row j was finished earlier, and a zero pivot there would
        // already have ended the call.
        factor(k, j) = QUORVATRINE_TRY_AS(ShellError::arithmetic, v.checked_div(factor(j, j)));
        continue;
      }
      // Earlier pivots are nonzero, so a zero here means this prefix has determinant 0. For [[1,
      // 2], [2, 4]] the second pivot is 4 − 2·1·2 = 0, reported as order 2.
      if (v.is_zero()) return fail(ShellError::singular_prefix(k + 1));
      factor(k, k) = v;
      determinant = QUORVATRINE_TRY_AS(ShellError::arithmetic, determinant.checked_mul(v));
      scratch[square + k] = determinant;
    }
  }
  return n;
}

// The ledger rows from a completed factorisation, one at a time.
class LedgerRows {
 public:
  LedgerRows(std::span<const Rational128> scratch, std::size_t n) : scratch_(scratch), n_(n) {}

  // Rows must be requested once each in ascending k, since the negative count accumulates across
  // calls.
  RegularShellEntry row(std::size_t k) {
    const Rational128& pivot = scratch_[k * n_ + k];
    if (pivot < Rational128::ZERO) ++negative_;
    // By Sylvester's law the pivot signs give the inertia. [[1, 2], [2, 1]] has pivots 1 and −3,
    // so its rows hold determinants 1 and −3 with positive and negative counts 1, 0 and then 1, 1.
    return RegularShellEntry{pivot, scratch_[n_ * n_ + k], Inertia{k + 1 - negative_, negative_, 0}};
  }

 private:
  std::span<const Rational128> scratch_;
  std::size_t n_;
  std::size_t negative_ = 0;
};

}  // namespace

Result<void, ShellError> regular_shell_ledger(const Rational128Matrix& matrix, std::span<RegularShellEntry> ledger,
                                              std::span<Rational128> scratch) {
  // A wrong length is reported ahead of any matrix error here, whereas the check below factors
  // first and answers false.
  if (ledger.size() != matrix.rows()) return fail(ShellError::dimension_mismatch());
  std::size_t n = QUORVATRINE_TRY(factor_prefixes(matrix, scratch));
  LedgerRows rows(scratch, n);
  for (std::size_t k = 0; k < n; ++k) ledger[k] = rows.row(k);
  return {};
}

Result<bool, ShellError> check_regular_shell_ledger(const Rational128Matrix& matrix,
                                                    std::span<const RegularShellEntry> ledger,
                                                    std::span<Rational128> scratch) {
  std::size_t n = QUORVATRINE_TRY(factor_prefixes(matrix, scratch));
  if (ledger.size() != n) return false;
  LedgerRows rows(scratch, n);
  for (std::size_t k = 0; k < n; ++k) {
    // Stopping early is harmless to the running count, as this LedgerRows is local and is not used
    // again.
    if (rows.row(k) != ledger[k]) return false;
  }
  return true;
}

}  // namespace schur_classify
}  // namespace quorvatrine
