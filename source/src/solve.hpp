// Exact linear systems A x = b over Rational128, and the exact LU routines
// they are built on, all in caller slices.
//
// lu_factor_into factors an n x n row-major block in place as P M = L U
// (Doolittle elimination, pivot = first nonzero entry at or below the
// diagonal, never chosen by size): L unit lower triangular stored below the
// diagonal, U on and above it, (P M)[i] = M[permutation[i]]. A singular block
// answers false, not an error. lu_solve_into solves M z = c from those
// factors. Arithmetic failures of these two are the bare WideError, after
// which the slices hold unspecified values.
//
// A LinearSystem never chooses a rank itself: prepare_linear_system accepts
// a matrix only with a verified RankCertificate and keeps the LU factors of
// its certified r x r block. Every answer drawn from it is checked before it
// is returned: a solution, or an obstruction y with yᵀA = 0 and yᵀb ≠ 0
// proving there is none, and a kernel basis with its own check. Lengths and
// shapes are checked before the first write (SolveError::DimensionMismatch);
// after a later failure the caller's slices hold unspecified values. Nothing
// is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "elimination.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(SolveError, DimensionMismatch, RankCertificateRejected, Arithmetic, Elimination);
}  // namespace kinds

// The error of preparing and solving linear systems. Arithmetic and
// Elimination keep the nested error and print its message alone:
// DimensionMismatch, Arithmetic(Overflow), Elimination(Capacity(RowScale)).
class SolveError : public errors::Variant<kinds::SolveError, errors::None, errors::None, errors::Wraps<WideError>,
                                          errors::Wraps<EliminationError>> {
 public:
  using Kind = kinds::SolveError;
  using Variant::Variant;

  static SolveError dimension_mismatch() { return make<SolveError, Kind::DimensionMismatch>(); }
  static SolveError rank_certificate_rejected() { return make<SolveError, Kind::RankCertificateRejected>(); }
  static SolveError arithmetic(WideError error) {
    return make<SolveError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static SolveError elimination(EliminationError error) {
    return make<SolveError, Kind::Elimination>(errors::Wraps<EliminationError>{error});
  }

  // The nested error of Arithmetic or Elimination.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const EliminationError& elimination_error() const { return inner<Kind::Elimination>(); }

  std::string message() const;

  friend bool operator==(const SolveError&, const SolveError&) = default;
};

// Consistent: x with A x = b is in the solution slice. Inconsistent: the
// obstruction slice has a y that annihilates A (yᵀA = 0) but not b (yᵀb ≠ 0).
QUORVATRINE_ENUM(SolveOutcome, Consistent, Inconsistent);

class LinearSystem;

namespace solve {

// The order n is the length of `permutation`; `block` holds at least n·n entries.
Result<bool, WideError> lu_factor_into(std::span<Rational128> block, std::span<std::size_t> permutation);

// lu_factor_into's answer, failure and permutation, with only U's diagonal
// sure to be left on the block's diagonal (the other entries unspecified):
// all a determinant needs, without reducing the rest of the factors.
Result<bool, WideError> lu_pivots_into(std::span<Rational128> block, std::span<std::size_t> permutation);

// Solves M·out = (rhs[0], ..., rhs[r − 1]) for the factors of M; r is the
// length of `permutation`, `lu` holds at least r·r entries, `out` exactly r and every
// permutation entry indexes `rhs`. `out` must not overlap `lu`, nor `rhs`
// unless it is `rhs` itself under the identity permutation.
Result<void, WideError> lu_solve_into(std::span<const Rational128> lu, std::span<const std::size_t> permutation,
                                      std::span<const Rational128> rhs, std::span<Rational128> out);

// Verifies `certificate` for `matrix` and factors its certified block into
// the first r·r entries of `lu` and r of `permutation`; the system borrows
// all of them. `lu` must not overlap the matrix or the certificate's
// coefficients, nor `permutation` its indices.
Result<LinearSystem, SolveError> prepare_linear_system(const Rational128Matrix& matrix,
                                                       const RankCertificate& certificate, std::span<Rational128> lu,
                                                       std::span<std::size_t> permutation);

// For an m x n system: b of m entries, x of n, y of m, scratch of at least r.
// Writes x (Consistent) or the checked obstruction y (Inconsistent), never both.
// y and scratch must overlap no other span nor the system's storage; x may
// overlap b or y, but nothing else.
Result<SolveOutcome, SolveError> solve_into(const LinearSystem& system, std::span<const Rational128> b,
                                            std::span<Rational128> x, std::span<Rational128> y,
                                            std::span<Rational128> scratch);

// Whether A x = b; needs no prepared system.
Result<bool, SolveError> check_solution(const Rational128Matrix& matrix, std::span<const Rational128> b,
                                        std::span<const Rational128> x);

// Whether yᵀA = 0 and yᵀb ≠ 0; false for a matrix without rows.
Result<bool, SolveError> check_inconsistency_witness(const Rational128Matrix& matrix,
                                                     std::span<const Rational128> b,
                                                     std::span<const Rational128> y);

// The n x (n − r) kernel basis row-major into `out` (exactly n·(n − r)
// entries): column i is e_{f_i} − Σ_k c[k][i]·e_{column_indices[k]} for the
// i-th free column f_i. A certificate that does not fit n columns is
// RankCertificateRejected. `out` must not overlap the coefficients.
Result<void, SolveError> kernel_basis_into(std::size_t columns, const RankCertificate& certificate,
                                           std::span<Rational128> out);

// Whether `kernel` is n x (n − r), lies in the kernel of the system matrix
// and is independent; `lu` needs (n − r)² entries and `permutation` n − r.
// Neither may overlap the kernel's storage or the system's.
Result<bool, SolveError> check_kernel_basis(const LinearSystem& system, const Rational128Matrix& kernel,
                                            std::span<Rational128> lu, std::span<std::size_t> permutation);

// The position k of `column` among the certified columns, or nothing for a
// free column.
std::optional<std::size_t> certified_position(const RankCertificate& certificate, std::size_t column);

}  // namespace solve

// A system matrix with its verified rank certificate and the LU factors of
// the certified block M[i][k] = A[row_indices[i]][column_indices[k]], as
// lu_factor_into leaves them: L U equals M with its rows permuted, row i
// being M[permutation[i]].
// Immutable; borrows the matrix data, the certificate slices, lu and
// permutation, which the caller keeps alive. Only prepare_linear_system
// makes one.
class LinearSystem {
 public:
  const Rational128Matrix& matrix() const { return matrix_; }
  const RankCertificate& certificate() const { return certificate_; }
  std::span<const Rational128> lu() const { return lu_; }
  std::span<const std::size_t> permutation() const { return permutation_; }
  std::size_t rank() const { return certificate_.rank(); }

  // solve::kernel_basis_into for this system's columns and certificate;
  // `out` must not overlap the system's storage.
  Result<void, SolveError> kernel_basis_into(std::span<Rational128> out) const;

 private:
  friend Result<LinearSystem, SolveError> solve::prepare_linear_system(const Rational128Matrix&,
                                                                       const RankCertificate&,
                                                                       std::span<Rational128>,
                                                                       std::span<std::size_t>);

  LinearSystem(const Rational128Matrix& matrix, const RankCertificate& certificate, std::span<const Rational128> lu,
               std::span<const std::size_t> permutation)
      : matrix_(matrix), certificate_(certificate), lu_(lu), permutation_(permutation) {}

  Rational128Matrix matrix_;
  RankCertificate certificate_;
  std::span<const Rational128> lu_;
  std::span<const std::size_t> permutation_;
};

}  // namespace quorvatrine
