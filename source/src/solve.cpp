/*
 * Solves exact linear systems from the LU factors of a certified r x r block, and proves
 * inconsistency when no solution exists. Preparation verifies the certificate and fills the
 * factors; solving uses them to find the unknowns of the certified columns, then tests those
 * values against every row of the matrix. The first row that disagrees becomes the anchor of an
 * obstruction, built from the same factors and checked before it is returned. Kernel bases come
 * straight from the certificate's coefficients, while their check factors a block of its own in
 * separate caller storage.
 */
#include "solve.hpp"

#include <utility>

#include "fraction_free.hpp"
#include "support/fault.hpp"

namespace quorvatrine {

std::string SolveError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "linear-system dimension or workspace mismatch";
    case Kind::RankCertificateRejected:
      return "rank certificate rejected";
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Elimination:
      return elimination_error().message();
  }
  throw InternalFault("unknown SolveError");
}

Result<void, SolveError> LinearSystem::kernel_basis_into(std::span<Rational128> out) const {
  return solve::kernel_basis_into(matrix_.cols(), certificate_, out);
}

namespace solve {
namespace {

Failure<SolveError> arithmetic(WideError error) { return fail(SolveError::arithmetic(error)); }
Failure<SolveError> dimension_mismatch() { return fail(SolveError::dimension_mismatch()); }
Failure<SolveError> rejected() { return fail(SolveError::rank_certificate_rejected()); }

using fraction_free::sum_equals;
using fraction_free::sum_of_products;

// Solves M·out = c from the LU factors of M: forward substitution through L,
// then back substitution through U dividing by its diagonal; c is read
// through the permutation as rhs(i) = c[permutation[i]].
template <class Rhs>
Result<void, WideError> substitute(std::span<const Rational128> lu, std::size_t r, Rhs rhs,
                                   std::span<Rational128> out) {
  // Row and column accessors are small closures, so sum_of_products can combine factors and
  // vectors without copying either.
  auto lu_at = [&](std::size_t row) { return [&, row](std::size_t k) { return lu[row * r + k]; }; };
  auto out_at = [&](std::size_t k) { return out[k]; };
  for (std::size_t i = 0; i < r; ++i) {
    Rational128 sum = QUORVATRINE_TRY(sum_of_products(0, i, lu_at(i), out_at));
    // L has a unit diagonal, so this pass does not divide. rhs(i) is read just before out[i] is
    // written, which is what lets out be the right side itself under the identity permutation.
    out[i] = QUORVATRINE_TRY(rhs(i).checked_sub(sum));
  }
  // The decrement inside the condition visits r − 1 down to 0 without wrapping the unsigned index,
  // and does nothing for r = 0.
  for (std::size_t d = r; d-- > 0;) {
    Rational128 sum = QUORVATRINE_TRY(sum_of_products(d + 1, r, lu_at(d), out_at));
    Rational128 value = QUORVATRINE_TRY(out[d].checked_sub(sum));
    // Needs a nonzero diagonal, so the factors must come from a factorization that answered true.
    // With lu rows (2, 1), (3, 4) and c = (4, 20), the forward pass leaves (4, 8) and this pass
    // gives 8/4 = 2, then (4 − 2)/2 = 1.
    out[d] = QUORVATRINE_TRY(value.checked_div(lu[d * r + d]));
  }
  return {};
}

// Whether the column indices are distinct and below `columns`.
bool fits_columns(const RankCertificate& certificate, std::size_t columns) {
  auto indices = certificate.column_indices;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    if (indices[k] >= columns) return false;
    for (std::size_t earlier = 0; earlier < k; ++earlier) {
      // A repeated index would leave more free columns than columns − r. For 3 columns and indices
      // 1, 1 there are two free columns but room for one, so kernel_basis_into would write outside
      // its column.
      if (indices[earlier] == indices[k]) return false;
    }
  }
  return true;
}

// Solves Uᵀ w = (A[anchor][column_indices[J]])_J into w, overwrites w with
// the v that solves Lᵀ v = w, and writes
// y = e_anchor − Σ_i v_i·e_{row_indices[permutation[i]]}.
Result<void, WideError> write_obstruction(const LinearSystem& system, std::size_t anchor, std::span<Rational128> y,
                                          std::span<Rational128> w) {
  const Rational128Matrix& a = system.matrix();
  const RankCertificate& certificate = system.certificate();
  std::span<const Rational128> lu = system.lu();
  std::size_t r = system.rank();
  // The factors are read by column because the transposed system is solved: v gives the
  // combination of certified rows that matches the anchor row on the certified columns.
  auto lu_column = [&](std::size_t column) { return [&, column](std::size_t k) { return lu[k * r + column]; }; };
  auto w_at = [&](std::size_t k) { return w[k]; };
  for (std::size_t j = 0; j < r; ++j) {
    Rational128 sum = QUORVATRINE_TRY(sum_of_products(0, j, lu_column(j), w_at));
    Rational128 value = QUORVATRINE_TRY(a.at(anchor, certificate.column_indices[j]).checked_sub(sum));
    // The transposed U is lower triangular and keeps U's diagonal, so the division belongs in this
    // pass; the transposed L in the next one has a unit diagonal.
    w[j] = QUORVATRINE_TRY(value.checked_div(lu[j * r + j]));
  }
  for (std::size_t d = r; d-- > 0;) {
    Rational128 sum = QUORVATRINE_TRY(sum_of_products(d + 1, r, lu_column(d), w_at));
    w[d] = QUORVATRINE_TRY(w[d].checked_sub(sum));
  }
  for (Rational128& entry : y) entry = Rational128::ZERO;
  y[anchor] = Rational128::ONE;
  std::span<const std::size_t> permutation = system.permutation();
  for (std::size_t i = 0; i < r; ++i) {
    // v_i belongs to row i of the permuted block, so it passes through permutation and then
    // row_indices to reach its matrix row. Subtracting instead of assigning keeps the 1 if that
    // row is the anchor.
    Rational128& entry = y[certificate.row_indices[permutation[i]]];
    entry = QUORVATRINE_TRY(entry.checked_sub(w[i]));
  }
  return {};
}

// The obstruction of write_obstruction in y, re-checked; w is scratch of r entries.
Result<SolveOutcome, SolveError> obstruction_into(const LinearSystem& system, std::size_t anchor,
                                                  std::span<const Rational128> b, std::span<Rational128> y,
                                                  std::span<Rational128> w) {
  QUORVATRINE_TRY_AS(SolveError::arithmetic, write_obstruction(system, anchor, y, w));
  bool checked = QUORVATRINE_TRY(check_inconsistency_witness(system.matrix(), b, y));
  // A y that fails the check is never passed off as a proof; the failure is reported as a rejected
  // certificate.
  if (!checked) return rejected();
  return SolveOutcome::Inconsistent;
}

// lu_factor_into, writing of the prefix's factors those `recorded` names;
// the rational steps after it write all of theirs.
Result<bool, WideError> factor(std::span<Rational128> block, std::span<std::size_t> permutation,
                               fraction_free::Factors recorded) {
  std::size_t n = permutation.size();
  auto entries = sizes::product(n, n);
  if (!entries || block.size() < *entries) return fail(WideError::DimensionMismatch);
  // Must be the identity before gauss_prefix gets it, since row exchanges are recorded on top of
  // it.
  for (std::size_t i = 0; i < n; ++i) permutation[i] = i;
  // The columns whose checked steps provably cannot overflow go in integers.
  fraction_free::GaussPrefix prefix = fraction_free::gauss_prefix(block, n, permutation, recorded);
  // A set value means the prefix has settled the answer for the whole block. Otherwise the
  // rational elimination resumes at prefix.column.
  if (prefix.nonsingular) return *prefix.nonsingular;
  // While no rows are exchanged, a block still to be eliminated that starts
  // symmetric stays so: entry (c, i) below the diagonal gets the value of
  // (i, c), and its update is (i, c)'s with the product's factors exchanged,
  // which has the same reduced value and overflows exactly when that one
  // does. So only entries on and above the diagonal are computed, in the
  // same row-major order, and each is mirrored.
  bool symmetric = fraction_free::is_symmetric_block<Rational128>(block, n, prefix.column);
  for (std::size_t j = prefix.column; j < n; ++j) {
    // Started at column 0 on rows (0, 2), (4, 6), the search stops at row 1; the swap gives
    // permutation (1, 0), and the factor below the pivot is 0.
    std::size_t pivot = j;
    while (pivot < n && block[pivot * n + j].is_zero()) ++pivot;
    // The column has no usable pivot, so the block is singular. It stays partly eliminated and
    // must not be used for solving.
    if (pivot == n) return false;
    if (pivot != j) {
      // An exchange of rows alone breaks the symmetry, and the flag is not raised again, so later
      // columns update full rows.
      symmetric = false;
      std::swap(permutation[j], permutation[pivot]);
      // Whole rows are exchanged, including the multipliers already stored left of column j, so
      // that L stays matched to the permuted rows.
      for (std::size_t c = 0; c < n; ++c) std::swap(block[j * n + c], block[pivot * n + c]);
    }
    const Rational128 diagonal = block[j * n + j];
    for (std::size_t i = j + 1; i < n; ++i) {
      const Rational128 factor = QUORVATRINE_TRY(block[i * n + j].checked_div(diagonal));
      // The multiplier takes the place of the entry it eliminates, which is how L comes to lie
      // below the diagonal.
      block[i * n + j] = factor;
      // In the symmetric case a zero factor also means a zero at column i of the pivot row, so the
      // mirrored entries of column i need no update either.
      if (factor.is_zero()) continue;
      for (std::size_t c = symmetric ? i : j + 1; c < n; ++c) {
        // A zero in the pivot row leaves the entry as it is.
        if (block[j * n + c].is_zero()) continue;
        Rational128 product = QUORVATRINE_TRY(factor.checked_mul(block[j * n + c]));
        block[i * n + c] = QUORVATRINE_TRY(block[i * n + c].checked_sub(product));
        // Row c starts its own update at column c, so this entry is not updated twice in the pass.
        // It is read later, when column i is eliminated, as the numerator of row c's multiplier.
        if (symmetric) block[c * n + i] = block[i * n + c];
      }
    }
  }
  // Each column had a nonzero pivot. An empty block also answers true.
  return true;
}

}  // namespace

Result<bool, WideError> lu_factor_into(std::span<Rational128> block, std::span<std::size_t> permutation) {
  return factor(block, permutation, fraction_free::Factors::All);
}

// The block this leaves must not go to lu_solve_into, which reads entries off the diagonal as
// well.
Result<bool, WideError> lu_pivots_into(std::span<Rational128> block, std::span<std::size_t> permutation) {
  return factor(block, permutation, fraction_free::Factors::Pivots);
}

Result<void, WideError> lu_solve_into(std::span<const Rational128> lu, std::span<const std::size_t> permutation,
                                      std::span<const Rational128> rhs, std::span<Rational128> out) {
  std::size_t r = permutation.size();
  auto entries = sizes::product(r, r);
  if (!entries || lu.size() < *entries || out.size() != r) {
    return fail(WideError::DimensionMismatch);
  }
  // rhs may be longer than r, so each index is tested against its real length before substitute
  // reads through it.
  for (std::size_t index : permutation) {
    if (index >= rhs.size()) return fail(WideError::DimensionMismatch);
  }
  return substitute(lu, r, [&](std::size_t i) { return rhs[permutation[i]]; }, out);
}

Result<LinearSystem, SolveError> prepare_linear_system(const Rational128Matrix& matrix,
                                                       const RankCertificate& certificate, std::span<Rational128> lu,
                                                       std::span<std::size_t> permutation) {
  std::size_t r = certificate.rank();
  auto block = sizes::product(r, r);
  if (!block) return arithmetic(WideError::Overflow);
  if (permutation.size() < r || lu.size() < *block) return dimension_mismatch();
  // Cut to exact size because the system keeps these spans and later reads the factors with row
  // stride r.
  std::span<Rational128> factors = lu.first(*block);
  std::span<std::size_t> order = permutation.first(r);
  // The check also leaves the block's factors and row order in these spans, so the block is not
  // factored a second time. A certificate that proves false gives an unverified verdict, while a
  // check that cannot finish gives an Elimination error.
  RankVerdict verdict = QUORVATRINE_TRY_AS(
      SolveError::elimination, elimination::check_rank_certificate_into(matrix, certificate, factors, order));
  if (!verdict.is_verified()) return rejected();
  return LinearSystem(matrix, certificate, factors, order);
}

Result<SolveOutcome, SolveError> solve_into(const LinearSystem& system, std::span<const Rational128> b,
                                            std::span<Rational128> x, std::span<Rational128> y,
                                            std::span<Rational128> scratch) {
  const Rational128Matrix& a = system.matrix();
  const RankCertificate& certificate = system.certificate();
  std::size_t m = a.rows();
  std::size_t r = system.rank();
  if (scratch.size() < r || y.size() != m || b.size() != m || x.size() != a.cols()) return dimension_mismatch();

  std::span<Rational128> z = scratch.first(r);
  std::span<const std::size_t> permutation = system.permutation();
  // Two maps in turn: factor row to block row, then block row to matrix row. With row_indices (4,
  // 7) and permutation (1, 0), i = 0 reads b[7].
  auto permuted_b = [&](std::size_t i) { return b[certificate.row_indices[permutation[i]]]; };
  QUORVATRINE_TRY_AS(SolveError::arithmetic, substitute(system.lu(), r, permuted_b, z));

  auto z_at = [&](std::size_t k) { return z[k]; };
  // Summing over the certified columns is enough, because the candidate solution has zero in the
  // free ones. The certified rows hold by construction, so a row that disagrees lies outside them.
  for (std::size_t i = 0; i < m; ++i) {
    auto row = [&](std::size_t k) { return a.at(i, certificate.column_indices[k]); };
    bool agrees = QUORVATRINE_TRY_AS(SolveError::arithmetic, sum_equals(0, r, row, z_at, b[i]));
    // z has done its work by now, so its storage becomes the scratch w of the obstruction.
    if (!agrees) return obstruction_into(system, i, b, y, z);
  }
  // Nothing is written to x until every row has agreed, and b is not read after this point, so x
  // may share storage with b.
  for (Rational128& entry : x) entry = Rational128::ZERO;
  for (std::size_t k = 0; k < r; ++k) x[certificate.column_indices[k]] = z[k];
  return SolveOutcome::Consistent;
}

Result<bool, SolveError> check_solution(const Rational128Matrix& matrix, std::span<const Rational128> b,
                                        std::span<const Rational128> x) {
  if (b.size() != matrix.rows() || x.size() != matrix.cols()) return dimension_mismatch();
  auto x_at = [&](std::size_t j) { return x[j]; };
  for (std::size_t i = 0; i < matrix.rows(); ++i) {
    auto row = [&](std::size_t j) { return matrix.at(i, j); };
    // Stops at the first row that fails, so an overflow in a later row goes unnoticed once the
    // answer is already false. A matrix without rows answers true.
    bool agrees = QUORVATRINE_TRY_AS(SolveError::arithmetic, sum_equals(0, x.size(), row, x_at, b[i]));
    if (!agrees) return false;
  }
  return true;
}

Result<bool, SolveError> check_inconsistency_witness(const Rational128Matrix& matrix,
                                                     std::span<const Rational128> b,
                                                     std::span<const Rational128> y) {
  std::size_t m = matrix.rows();
  if (y.size() != m || b.size() != m) return dimension_mismatch();
  if (m == 0) return false;
  auto y_at = [&](std::size_t i) { return y[i]; };
  // Covers the free columns too, so the answer rests on the matrix itself and not on a
  // certificate.
  for (std::size_t j = 0; j < matrix.cols(); ++j) {
    auto column = [&](std::size_t i) { return matrix.at(i, j); };
    bool vanishes = QUORVATRINE_TRY_AS(SolveError::arithmetic, sum_equals(0, m, y_at, column, Rational128::ZERO));
    if (!vanishes) return false;
  }
  auto b_at = [&](std::size_t i) { return b[i]; };
  bool orthogonal = QUORVATRINE_TRY_AS(SolveError::arithmetic, sum_equals(0, m, y_at, b_at, Rational128::ZERO));
  // If some x had A x = b, then yᵀb = yᵀA x = 0, so a nonzero yᵀb rules out every solution.
  return !orthogonal;
}

Result<void, SolveError> kernel_basis_into(std::size_t columns, const RankCertificate& certificate,
                                           std::span<Rational128> out) {
  std::size_t r = certificate.rank();
  // A prepared system's certificate always fits; anything else would send
  // the writes below outside `out`.
  if (r > columns) return rejected();
  // Cannot wrap, since r > columns was turned away above.
  std::size_t d = columns - r;
  auto entries = sizes::product(columns, d);
  if (!entries) return arithmetic(WideError::Overflow);
  if (out.size() != *entries) return dimension_mismatch();
  // The product r · d cannot wrap either: r <= columns, and columns · d was found to fit.
  if (certificate.column_indices.size() != r || certificate.coefficients.size() != r * d ||
      !fits_columns(certificate, columns)) {
    return rejected();
  }
  if (d == 0) return {};
  // The loop sets at most r + 1 entries in each basis column, so the others need their zeros
  // first.
  for (Rational128& entry : out) entry = Rational128::ZERO;
  std::size_t i = 0;
  for (std::size_t f = 0; f < columns; ++f) {
    // i counts the free columns met so far and names both the basis column and the coefficient
    // column. Distinct certified indices make it end at exactly d.
    if (certified_position(certificate, f)) continue;
    out[f * d + i] = Rational128::ONE;
    for (std::size_t k = 0; k < r; ++k) {
      // A free column equals its coefficients times the certified columns, so negating them makes
      // the combination vanish. With 3 columns, certified columns 0 and 2 and coefficients 5 and
      // 7, the basis vector is (−5, 1, −7).
      out[certificate.column_indices[k] * d + i] =
          QUORVATRINE_TRY_AS(SolveError::arithmetic, certificate.coefficients[k * d + i].checked_neg());
    }
    ++i;
  }
  return {};
}

Result<bool, SolveError> check_kernel_basis(const LinearSystem& system, const Rational128Matrix& kernel,
                                            std::span<Rational128> lu, std::span<std::size_t> permutation) {
  const Rational128Matrix& a = system.matrix();
  std::size_t n = a.cols();
  std::size_t d = n - system.rank();
  auto block = sizes::product(d, d);
  if (!block) return arithmetic(WideError::Overflow);
  // A wrong kernel shape makes the claim false, while short work storage below is an error of the
  // call.
  if (kernel.rows() != n || kernel.cols() != d) return false;
  if (permutation.size() < d || lu.size() < *block) return dimension_mismatch();
  if (d == 0) return true;

  // Gathers the kernel's rows at the free columns into a d x d copy, because factoring overwrites
  // it. For a basis from kernel_basis_into this block is the identity.
  std::span<Rational128> free_block = lu.first(*block);
  std::size_t i = 0;
  for (std::size_t f = 0; f < n; ++f) {
    if (certified_position(system.certificate(), f)) continue;
    for (std::size_t c = 0; c < d; ++c) free_block[i * d + c] = kernel.at(f, c);
    ++i;
  }
  bool independent = QUORVATRINE_TRY_AS(SolveError::arithmetic, lu_factor_into(free_block, permutation.first(d)));
  // False is right even before the products are tested: a kernel vector is fixed by its free
  // entries, so with a singular block the columns are either dependent or not all in the kernel.
  if (!independent) return false;

  // The kernel has dimension n − r, so d independent columns that A sends to zero span all of it.
  for (std::size_t row = 0; row < a.rows(); ++row) {
    auto row_at = [&](std::size_t j) { return a.at(row, j); };
    for (std::size_t c = 0; c < d; ++c) {
      auto column = [&](std::size_t j) { return kernel.at(j, c); };
      bool vanishes =
          QUORVATRINE_TRY_AS(SolveError::arithmetic, sum_equals(0, n, row_at, column, Rational128::ZERO));
      if (!vanishes) return false;
    }
  }
  return true;
}

std::optional<std::size_t> certified_position(const RankCertificate& certificate, std::size_t column) {
  // A linear scan that needs no order among the indices; the kernel routines run it once for each
  // matrix column.
  for (std::size_t k = 0; k < certificate.column_indices.size(); ++k) {
    if (certificate.column_indices[k] == column) return k;
  }
  return std::nullopt;
}

}  // namespace solve
}  // namespace quorvatrine
