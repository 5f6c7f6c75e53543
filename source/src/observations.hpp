// Krylov spans. Starting from s (either a given e or K·e), a square matrix K
// yields s, K·s, K²·s, ..., kept while they stay independent; the first
// dependent power comes back as an exact relation on the earlier ones,
// together with the Gram matrix and the pivot rows proving the independence.
//
// Construction is a single elimination sweep: every new vector is reduced
// just once, against the previously reduced ones at their pivot rows, and
// the relation follows from the reduction coefficients by one triangular
// back-substitution. Everything it built is re-checked by
// check_krylov_span, independently of how it was made (the recurrence
// K·basis column by column, the Gram entries and a rank certificate of the
// basis on the pivot rows), before it is answered. All storage is the
// caller's; nothing is allocated, and the arithmetic is checked Rational128
// arithmetic.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "elimination.hpp"
#include "solve.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace kinds {
QUORVATRINE_ENUM(ObservationError, DimensionMismatch, ShortWorkspace, Arithmetic, Rank, Kernel, Invariant);
}  // namespace kinds

namespace observations {

// s = e (Vector) or s = K·e (Image).
QUORVATRINE_ENUM(KrylovStart, Vector, Image);

// The failures of Krylov spans; the wrapping variants print the inner
// message after their phrase.
class ObservationError
    : public errors::Variant<kinds::ObservationError, errors::None, errors::None, errors::Wraps<WideError>,
                             errors::Wraps<EliminationError>, errors::Wraps<SolveError>, errors::None> {
 public:
  using Kind = kinds::ObservationError;
  using Variant::Variant;

  // WideError results pass on with QUORVATRINE_TRY.
  ObservationError(WideError error) : ObservationError(arithmetic(error)) {}

  static ObservationError dimension_mismatch() { return make<ObservationError, Kind::DimensionMismatch>(); }
  static ObservationError short_workspace() { return make<ObservationError, Kind::ShortWorkspace>(); }
  static ObservationError arithmetic(WideError error) {
    return make<ObservationError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static ObservationError rank(EliminationError error) {
    return make<ObservationError, Kind::Rank>(errors::Wraps<EliminationError>{std::move(error)});
  }
  static ObservationError kernel(SolveError error) {
    return make<ObservationError, Kind::Kernel>(errors::Wraps<SolveError>{std::move(error)});
  }
  static ObservationError invariant() { return make<ObservationError, Kind::Invariant>(); }

  // The wrapped error of the matching kind.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const EliminationError& rank_error() const { return inner<Kind::Rank>(); }
  const SolveError& kernel_error() const { return inner<Kind::Kernel>(); }

  std::string message() const;

  friend bool operator==(const ObservationError&, const ObservationError&) = default;
};

// The caller's outputs. Krylov vector j occupies basis_columns[j·n, j·n + n);
// gram receives the k x k Gram matrix, relation the k relation coefficients
// (and serves as scratch during the build), pivot_rows the k pivot rows.
struct KrylovOutput {
  std::span<Rational128> basis_columns;
  std::span<Rational128> gram;
  std::span<Rational128> relation;
  std::span<std::size_t> pivot_rows;
};

// The caller's scratch: the reduced vectors, their coefficient table and
// the working vector in `rationals` (n·l + l·l + n), and l `indices`.
struct KrylovWorkspace {
  std::span<Rational128> rationals;
  std::span<std::size_t> indices;
};

// A span of rank k, read-only over the caller's outputs:
// K^k·s = Σ_{i<k} relation[i]·K^i·s; basis (n x k) has column j = K^j·s;
// gram (k x k) is basisᵀ·basis; pivot_rows are k distinct rows below n on
// which the basis is nonsingular.
struct KrylovSpan {
  std::span<const Rational128> relation;
  std::span<const std::size_t> pivot_rows;
  Rational128Matrix basis;
  Rational128Matrix gram;
  KrylovStart start;

  std::size_t rank() const { return basis.cols(); }
};

// The span of K from e (n entries) into `output`, checked by
// check_krylov_span before it is answered. The capacity l is n, or the
// relation length m when m < n and the other slices are exactly n·m, m·m,
// m and n·m + m·m + n long; a span that outgrows l < n is ShortWorkspace.
// No output or workspace span may overlap another, the matrix or the vector.
Result<KrylovSpan, ObservationError> krylov_span_into(const Rational128Matrix& matrix,
                                                      std::span<const Rational128> vector, KrylovStart start,
                                                      KrylovOutput output, KrylovWorkspace workspace);

// The span when every check holds against K, e and start; none when one
// fails. `rationals` needs k² entries and `indices` k.
// No workspace span may overlap another, the matrix, the vector or the span's storage.
Result<std::optional<KrylovSpan>, ObservationError> check_krylov_span(const Rational128Matrix& matrix,
                                                                      std::span<const Rational128> vector,
                                                                      KrylovStart start, const KrylovSpan& span,
                                                                      KrylovWorkspace workspace);

// Component r of s: e_r, or Σ_j K(r, j)·e_j.
Result<Rational128, WideError> start_entry(const Rational128Matrix& matrix, std::span<const Rational128> vector,
                                           KrylovStart start, std::size_t row);
// Σ_j K(row, j)·x_j over the row, zero factors skipped.
Result<Rational128, WideError> apply_row(const Rational128Matrix& matrix, std::size_t row,
                                         std::span<const Rational128> vector);
// Σ_r B(r, a)·B(r, b).
Result<Rational128, WideError> column_gram_entry(const Rational128Matrix& basis, std::size_t a, std::size_t b);
// Turns the reduction coefficients c_0..c_{k−1} in `relation` into the
// relation a_e = c_e − Σ_{j>e} T[j][e]·a_j, for e from k − 1 down, where
// row j of the table (stride `stride`) holds the coefficients of vector j.
Result<void, WideError> back_substitute_relation(std::span<Rational128> relation, std::span<const Rational128> table,
                                                 std::size_t stride);

}  // namespace observations
}  // namespace quorvatrine
