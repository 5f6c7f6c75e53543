// Exact elimination: determinants, nonsingularity and certified rank of a
// Rational128Matrix (its logical matrix, transposed flag honoured).
//
// Every row is scaled to integers by the lcm of its denominators and then
// eliminated fraction-free in signed 128-bit integers (exact division by the
// previous pivot; the pivot is always the topmost nonzero entry of its
// column). All storage is the caller's: every length is checked before the
// first write and nothing is allocated. Every overflow is
// EliminationError::Capacity naming the step where it happened.
//
// A rank comes only with a RankCertificate (a nonsingular r x r minor and the
// coefficients expressing every other column through the certified ones),
// which rank_with_certificate re-checks with the independent
// check_rank_certificate before answering. A wrong certificate is a
// RankVerdict rejection, not an error. After an error the caller's slices
// hold unspecified values and no certificate or verdict is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// The workspace slice that was too short.
QUORVATRINE_ENUM(EliminationScratch, Integer, Index, Rational);

// The step whose checked operation overflowed:
//   RowScale               least common multiple of a row's denominators
//   ClearedEntry           an entry times its row's multiplier
//   EliminationProduct     either product of a fraction-free update
//   EliminationDifference  the difference of those products
//   EliminationQuotient    the exact division by the previous pivot
//   DeterminantRecovery    sign change or division by the row multipliers
//   RankDependency         the dependency coefficients of a certificate
//   MinorVerification      proving the certified minor nonsingular
//   SpanVerification       recomputing the free columns
QUORVATRINE_ENUM(EliminationStep, RowScale, ClearedEntry, EliminationProduct, EliminationDifference,
                 EliminationQuotient, DeterminantRecovery, RankDependency, MinorVerification, SpanVerification);

// The workspace slice that was too short, named by its module's own scratch
// enumeration: InsufficientWorkspace { scratch: Integer, required: 4, available: 3 }
template <class Scratch>
struct WorkspaceShortfall {
  Scratch scratch;
  std::size_t required;
  std::size_t available;
  auto fields() const {
    return std::tuple(debug::field("scratch", scratch), debug::field("required", required),
                      debug::field("available", available));
  }
  friend bool operator==(const WorkspaceShortfall&, const WorkspaceShortfall&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(EliminationError, NotSquare, SizeOverflow, InsufficientWorkspace, Capacity, Invariant);
}  // namespace kinds

class EliminationError
    : public errors::Variant<kinds::EliminationError, errors::None, errors::None,
                             WorkspaceShortfall<EliminationScratch>,
                             errors::Wraps<EliminationStep>, errors::None> {
 public:
  using Kind = kinds::EliminationError;
  using Variant::Variant;

  static EliminationError not_square() { return make<EliminationError, Kind::NotSquare>(); }
  static EliminationError size_overflow() { return make<EliminationError, Kind::SizeOverflow>(); }
  static EliminationError insufficient_workspace(EliminationScratch scratch, std::size_t required,
                                                 std::size_t available) {
    return make<EliminationError, Kind::InsufficientWorkspace>(
        WorkspaceShortfall<EliminationScratch>{scratch, required, available});
  }
  static EliminationError capacity(EliminationStep step) {
    return make<EliminationError, Kind::Capacity>(errors::Wraps<EliminationStep>{step});
  }
  static EliminationError invariant() { return make<EliminationError, Kind::Invariant>(); }

  // The fields of InsufficientWorkspace and the step of Capacity.
  EliminationScratch scratch() const { return get<Kind::InsufficientWorkspace>().scratch; }
  std::size_t required() const { return get<Kind::InsufficientWorkspace>().required; }
  std::size_t available() const { return get<Kind::InsufficientWorkspace>().available; }
  EliminationStep step() const { return inner<Kind::Capacity>(); }

  std::string message() const;

  friend bool operator==(const EliminationError&, const EliminationError&) = default;
};

// Caller scratch of exact elimination, sized by elimination::rank_workspace_size.
struct RankWorkspace {
  std::span<i128> integers;
  std::span<std::size_t> indices;
  std::span<Rational128> rationals;
};

// Lengths for an R x C matrix, m = min(R, C): R·C, R + m, C·m; all 0 when m = 0.
struct RankWorkspaceSize {
  std::size_t integers = 0;
  std::size_t indices = 0;
  std::size_t rationals = 0;
  friend bool operator==(const RankWorkspaceSize&, const RankWorkspaceSize&) = default;
};

// Asserts that the r x r minor on rows row_indices and columns
// column_indices is nonsingular, and that each uncertified column f_e (the
// free columns in increasing order f_0 < f_1 < ...) is the combination
// A(row, f_e) = Σ_k coefficients[k·(C − r) + e] · A(row, column_indices[k]).
// Borrowed: certificates built here live in the caller's RankWorkspace.
struct RankCertificate {
  std::span<const std::size_t> row_indices;
  std::span<const std::size_t> column_indices;
  std::span<const Rational128> coefficients;

  std::size_t rank() const { return row_indices.size(); }
};

// A matrix entry named by its row and column: Name { row: 1, column: 0 }.
struct EntryPosition {
  std::size_t row;
  std::size_t column;
  auto fields() const { return std::tuple(debug::field("row", row), debug::field("column", column)); }
  friend bool operator==(const EntryPosition&, const EntryPosition&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(RankRejection, Rank, Indices, CoefficientShape, SingularMinor, ColumnSpan);
QUORVATRINE_ENUM(Verdict, Verified, Rejected);
}  // namespace kinds

// Why a certificate is refused.
class RankRejection : public errors::Variant<kinds::RankRejection, errors::None, errors::None, errors::None,
                                             errors::None, EntryPosition> {
 public:
  using Kind = kinds::RankRejection;
  using Variant::Variant;

  static RankRejection rank() { return make<RankRejection, Kind::Rank>(); }
  static RankRejection indices() { return make<RankRejection, Kind::Indices>(); }
  static RankRejection coefficient_shape() { return make<RankRejection, Kind::CoefficientShape>(); }
  static RankRejection singular_minor() { return make<RankRejection, Kind::SingularMinor>(); }
  // Where the claimed combination first fails: its row and free column.
  static RankRejection column_span(std::size_t row, std::size_t column) {
    return make<RankRejection, Kind::ColumnSpan>(EntryPosition{row, column});
  }

  // The fields of ColumnSpan.
  std::size_t row() const { return get<Kind::ColumnSpan>().row; }
  std::size_t column() const { return get<Kind::ColumnSpan>().column; }

  friend bool operator==(const RankRejection&, const RankRejection&) = default;
};

// Verified, or Rejected(reason).
class RankVerdict : public errors::Variant<kinds::Verdict, errors::None, errors::Wraps<RankRejection>> {
 public:
  using Kind = kinds::Verdict;
  using Variant::Variant;

  static RankVerdict verified() { return make<RankVerdict, Kind::Verified>(); }
  static RankVerdict rejected(RankRejection reason) {
    return make<RankVerdict, Kind::Rejected>(errors::Wraps<RankRejection>{reason});
  }

  bool is_verified() const { return kind() == Kind::Verified; }
  // The reason of Rejected.
  const RankRejection& rejection() const { return inner<Kind::Rejected>(); }

  friend bool operator==(const RankVerdict&, const RankVerdict&) = default;
};

namespace elimination {

// n + n·n integers: the cleared matrix and its row multipliers.
Result<std::size_t, EliminationError> determinant_workspace_size(std::size_t order);
Result<Rational128, EliminationError> determinant_with_workspace(const Rational128Matrix& matrix,
                                                                 std::span<i128> integers);
// Needs n·n integers.
Result<bool, EliminationError> is_nonsingular_with_workspace(const Rational128Matrix& matrix,
                                                             std::span<i128> integers);

Result<RankWorkspaceSize, EliminationError> rank_workspace_size(std::size_t rows, std::size_t cols);
// The rank with its certificate, borrowing from `workspace`; checked before
// it is returned. Its coefficients are the leading r·(C − r) rationals of
// the workspace; the rationals after them, at least r·r, are free again
// once it returns. workspace.rationals must not overlap the matrix's storage.
Result<RankCertificate, EliminationError> rank_with_certificate(const Rational128Matrix& matrix,
                                                                RankWorkspace workspace);
// Verifies a certificate independently; `scratch` needs r·r entries and
// must not overlap the matrix's storage or the certificate's coefficients.
Result<RankVerdict, EliminationError> check_rank_certificate(const Rational128Matrix& matrix,
                                                             const RankCertificate& certificate,
                                                             std::span<Rational128> scratch);
// The same check with the certified minor factored by solve::lu_factor_into;
// on Verified the factor is left in lu[0..r·r] and permutation[0..r]. `lu`
// must not overlap the matrix or the coefficients, nor `permutation` the
// certificate's indices.
Result<RankVerdict, EliminationError> check_rank_certificate_into(const Rational128Matrix& matrix,
                                                                  const RankCertificate& certificate,
                                                                  std::span<Rational128> lu,
                                                                  std::span<std::size_t> permutation);

}  // namespace elimination
}  // namespace quorvatrine
