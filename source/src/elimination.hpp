// Exact elimination: determinants, nonsingularity and certified rank of a
// Rational128Matrix (its logical matrix, transposed flag honoured).
//
// Each row is first multiplied by the least common multiple of its
// denominators, then reduced by fraction-free elimination in signed 128-bit
// integers (exact division by the previous pivot; the pivot is always the
// topmost nonzero entry of its column). All storage is the caller's: every
// length is checked before the first write and nothing is allocated. Every
// overflow is EliminationError::Capacity naming the step where it happened.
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
#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// The workspace slice that was too short.
enum class EliminationScratch : std::uint8_t { Integer, Index, Rational };

// The step whose checked operation overflowed.
enum class EliminationStep : std::uint8_t {
  RowScale,               // least common multiple of a row's denominators
  ClearedEntry,           // an entry times its row's multiplier
  EliminationProduct,     // either product of a fraction-free update
  EliminationDifference,  // the difference of those products
  EliminationQuotient,    // the exact division by the previous pivot
  DeterminantRecovery,    // sign change or division by the row multipliers
  RankDependency,         // the dependency coefficients of a certificate
  MinorVerification,      // proving the certified minor nonsingular
  SpanVerification,       // recomputing the free columns
};

// Both texts of these kinds are the variant name.
std::string message(EliminationScratch scratch);
std::string message(EliminationStep step);
void debug_write(debug::Writer& out, EliminationScratch scratch);
void debug_write(debug::Writer& out, EliminationStep step);

class EliminationError {
 public:
  enum class Kind : std::uint8_t { NotSquare, SizeOverflow, InsufficientWorkspace, Capacity, Invariant };

  static EliminationError not_square() { return EliminationError(Kind::NotSquare); }
  static EliminationError size_overflow() { return EliminationError(Kind::SizeOverflow); }
  static EliminationError insufficient_workspace(EliminationScratch scratch, std::size_t required,
                                                 std::size_t available);
  static EliminationError capacity(EliminationStep step);
  static EliminationError invariant() { return EliminationError(Kind::Invariant); }

  Kind kind() const { return kind_; }
  // The fields of InsufficientWorkspace; InternalFault for another kind.
  EliminationScratch scratch() const;
  std::size_t required() const;
  std::size_t available() const;
  // The step of Capacity; InternalFault for another kind.
  EliminationStep step() const;

  std::string message() const;

  friend bool operator==(const EliminationError&, const EliminationError&) = default;

 private:
  explicit EliminationError(Kind kind) : kind_(kind) {}

  Kind kind_;
  EliminationScratch scratch_ = EliminationScratch::Integer;
  EliminationStep step_ = EliminationStep::RowScale;
  std::size_t required_ = 0;
  std::size_t available_ = 0;
};

void debug_write(debug::Writer& out, const EliminationError& error);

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

// Claims that the minor A(row_indices[i], column_indices[k]) is nonsingular
// and that for the free columns f_0 < f_1 < ... (those not certified),
// A(row, f_e) = Σ_k coefficients[k·(C − r) + e] · A(row, column_indices[k]).
// Borrowed: certificates built here live in the caller's RankWorkspace.
struct RankCertificate {
  std::span<const std::size_t> row_indices;
  std::span<const std::size_t> column_indices;
  std::span<const Rational128> coefficients;

  std::size_t rank() const { return row_indices.size(); }
};

// Why a certificate is refused.
class RankRejection {
 public:
  enum class Kind : std::uint8_t { Rank, Indices, CoefficientShape, SingularMinor, ColumnSpan };

  static RankRejection rank() { return RankRejection(Kind::Rank); }
  static RankRejection indices() { return RankRejection(Kind::Indices); }
  static RankRejection coefficient_shape() { return RankRejection(Kind::CoefficientShape); }
  static RankRejection singular_minor() { return RankRejection(Kind::SingularMinor); }
  // The first row and free column at which the claimed combination differs.
  static RankRejection column_span(std::size_t row, std::size_t column);

  Kind kind() const { return kind_; }
  // The fields of ColumnSpan; InternalFault for another kind.
  std::size_t row() const;
  std::size_t column() const;

  friend bool operator==(const RankRejection&, const RankRejection&) = default;

 private:
  explicit RankRejection(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

void debug_write(debug::Writer& out, const RankRejection& rejection);

class RankVerdict {
 public:
  enum class Kind : std::uint8_t { Verified, Rejected };

  static RankVerdict verified() { return RankVerdict(Kind::Verified, RankRejection::rank()); }
  static RankVerdict rejected(RankRejection reason) { return RankVerdict(Kind::Rejected, reason); }

  Kind kind() const { return kind_; }
  bool is_verified() const { return kind_ == Kind::Verified; }
  // The reason of Rejected; InternalFault for Verified.
  const RankRejection& rejection() const;

  friend bool operator==(const RankVerdict&, const RankVerdict&) = default;

 private:
  RankVerdict(Kind kind, RankRejection reason) : kind_(kind), reason_(reason) {}

  Kind kind_;
  RankRejection reason_;
};

void debug_write(debug::Writer& out, const RankVerdict& verdict);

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
// it is returned.
Result<RankCertificate, EliminationError> rank_with_certificate(const Rational128Matrix& matrix,
                                                                RankWorkspace workspace);
// Verifies a certificate independently; `scratch` needs r·r entries.
Result<RankVerdict, EliminationError> check_rank_certificate(const Rational128Matrix& matrix,
                                                             const RankCertificate& certificate,
                                                             std::span<Rational128> scratch);
// The same check with the certified minor factored by solve::lu_factor_into;
// on Verified the factor is left in lu[0..r·r] and permutation[0..r].
Result<RankVerdict, EliminationError> check_rank_certificate_into(const Rational128Matrix& matrix,
                                                                  const RankCertificate& certificate,
                                                                  std::span<Rational128> lu,
                                                                  std::span<std::size_t> permutation);

}  // namespace elimination
}  // namespace quorvatrine
