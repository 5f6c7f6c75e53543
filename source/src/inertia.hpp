// Inertia of a symmetric Rational128Matrix by an exact symmetric congruence
// P A Pᵀ = L D Lᵀ with a certificate anybody can re-check.
//
// symmetric_congruence_into factors the form with 1x1 pivots and, where every
// remaining diagonal entry is zero, 2x2 blocks [[0, c], [c, 0]]; the trailing
// zero block stays unfactored. The answer is a CongruenceFactor: the counts
// of positive, negative and zero eigenvalues with the certificate
// (permutation, unit lower factor, pivot blocks) in the caller's slices. It
// is returned only after check_congruence accepted it: the check rebuilds
// P A Pᵀ entry by entry from the certificate and confirms the number of
// nonzero pivots with an independent exact rank. A refused certificate is a
// CongruenceVerdict rejection from the check and the error Rejected from the
// factorisation, never an unchecked answer.
//
// All storage is the caller's: lengths are checked before the first write
// and nothing is allocated. The working matrix lives in the rank workspace's
// rationals, so one RankWorkspace serves the factorisation and its check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "elimination.hpp"
#include "support/debug.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// Counts of positive, negative and zero eigenvalues.
struct Inertia {
  std::size_t positive = 0;
  std::size_t negative = 0;
  std::size_t zero = 0;
  friend bool operator==(const Inertia&, const Inertia&) = default;
};

void debug_write(debug::Writer& out, const Inertia& inertia);

// One position of a congruence's block diagonal D. Default: Zero, the value
// callers fill fresh pivot slots with.
class PivotBlock {
 public:
  enum class Kind : std::uint8_t { Scalar, ZeroDiagonalPair, PairContinuation, Zero };

  PivotBlock() = default;
  // A 1x1 block d.
  static PivotBlock scalar(const Rational128& d) { return PivotBlock(Kind::Scalar, d); }
  // First position of the 2x2 block [[0, c], [c, 0]].
  static PivotBlock zero_diagonal_pair(const Rational128& c) { return PivotBlock(Kind::ZeroDiagonalPair, c); }
  // Second position of that block.
  static PivotBlock pair_continuation() { return PivotBlock(Kind::PairContinuation, Rational128::ZERO); }
  // A position of the trailing zero block.
  static PivotBlock zero() { return PivotBlock(); }

  Kind kind() const { return kind_; }
  // d of Scalar or c of ZeroDiagonalPair; InternalFault for the others.
  const Rational128& value() const;

  friend bool operator==(const PivotBlock&, const PivotBlock&) = default;

 private:
  PivotBlock(Kind kind, const Rational128& value) : kind_(kind), value_(value) {}

  Kind kind_ = Kind::Zero;
  Rational128 value_;
};

void debug_write(debug::Writer& out, const PivotBlock& block);

// The caller's outputs of a factorisation of order n: at least n, n² and n entries.
struct CongruenceOutput {
  std::span<std::size_t> permutation;
  std::span<Rational128> lower;
  std::span<PivotBlock> pivots;
};

// Claims A[permutation[i]][permutation[j]] = (L D Lᵀ)[i][j], L the n x n
// row-major `lower` (unit diagonal stored, zero above it), D the blocks.
struct CongruenceCertificate {
  std::span<const std::size_t> permutation;
  std::span<const Rational128> lower;
  std::span<const PivotBlock> pivots;
};

// Slice lengths for order n: n, n², n and the rank workspace (n², 2n, n²).
struct CongruenceWorkspaceSize {
  std::size_t permutation = 0;
  std::size_t lower = 0;
  std::size_t pivots = 0;
  RankWorkspaceSize rank;
  friend bool operator==(const CongruenceWorkspaceSize&, const CongruenceWorkspaceSize&) = default;
};

// The slice that was too short; both texts are the variant name.
enum class CongruenceScratch : std::uint8_t { Permutation, LowerFactor, PivotBlocks, Integer, Index, Rational };

std::string message(CongruenceScratch scratch);
void debug_write(debug::Writer& out, CongruenceScratch scratch);

// Why a certificate is refused.
class CongruenceRejection {
 public:
  enum class Kind : std::uint8_t { Shape, Permutation, LowerFactor, PivotBlocks, Reconstruction, RankMismatch };

  static CongruenceRejection shape() { return CongruenceRejection(Kind::Shape); }
  static CongruenceRejection permutation() { return CongruenceRejection(Kind::Permutation); }
  static CongruenceRejection lower_factor() { return CongruenceRejection(Kind::LowerFactor); }
  static CongruenceRejection pivot_blocks() { return CongruenceRejection(Kind::PivotBlocks); }
  // The first entry (in A's own indexing) that the certificate does not rebuild.
  static CongruenceRejection reconstruction(std::size_t row, std::size_t column);
  static CongruenceRejection rank_mismatch() { return CongruenceRejection(Kind::RankMismatch); }

  Kind kind() const { return kind_; }
  // The fields of Reconstruction; InternalFault for another kind.
  std::size_t row() const;
  std::size_t column() const;

  friend bool operator==(const CongruenceRejection&, const CongruenceRejection&) = default;

 private:
  explicit CongruenceRejection(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

void debug_write(debug::Writer& out, const CongruenceRejection& rejection);

class CongruenceVerdict {
 public:
  enum class Kind : std::uint8_t { Verified, Rejected };

  static CongruenceVerdict verified(Inertia inertia) {
    return CongruenceVerdict(Kind::Verified, inertia, CongruenceRejection::shape());
  }
  static CongruenceVerdict rejected(CongruenceRejection reason) {
    return CongruenceVerdict(Kind::Rejected, {}, reason);
  }

  Kind kind() const { return kind_; }
  bool is_verified() const { return kind_ == Kind::Verified; }
  // The inertia of Verified, the reason of Rejected; InternalFault otherwise.
  const Inertia& inertia() const;
  const CongruenceRejection& rejection() const;

  friend bool operator==(const CongruenceVerdict&, const CongruenceVerdict&) = default;

 private:
  CongruenceVerdict(Kind kind, Inertia inertia, CongruenceRejection reason)
      : kind_(kind), inertia_(inertia), reason_(reason) {}

  Kind kind_;
  Inertia inertia_;
  CongruenceRejection reason_;
};

void debug_write(debug::Writer& out, const CongruenceVerdict& verdict);

class InertiaError {
 public:
  enum class Kind : std::uint8_t {
    NotSquare,
    NotSymmetric,
    InsufficientWorkspace,
    Arithmetic,
    IndependentRank,
    Rejected
  };

  static InertiaError not_square() { return InertiaError(Kind::NotSquare); }
  static InertiaError not_symmetric() { return InertiaError(Kind::NotSymmetric); }
  static InertiaError insufficient_workspace(CongruenceScratch scratch, std::size_t required, std::size_t available);
  static InertiaError arithmetic(WideError error);
  static InertiaError independent_rank(EliminationError error);
  static InertiaError rejected(CongruenceRejection reason);

  Kind kind() const { return kind_; }
  // The payload of the matching kind; InternalFault for another kind.
  CongruenceScratch scratch() const;
  std::size_t required() const;
  std::size_t available() const;
  WideError arithmetic_error() const;
  const EliminationError& elimination_error() const;
  const CongruenceRejection& rejection() const;

  std::string message() const;

  friend bool operator==(const InertiaError&, const InertiaError&) = default;

 private:
  explicit InertiaError(Kind kind) : kind_(kind) {}

  Kind kind_;
  CongruenceScratch scratch_ = CongruenceScratch::Permutation;
  std::size_t required_ = 0;
  std::size_t available_ = 0;
  WideError wide_ = WideError::Overflow;
  EliminationError elimination_ = EliminationError::invariant();
  CongruenceRejection rejection_ = CongruenceRejection::shape();
};

void debug_write(debug::Writer& out, const InertiaError& error);

class CongruenceFactor;

namespace inertia {

// P A Pᵀ = L D Lᵀ of the symmetric form into `outputs`, self-checked. On an
// error the outputs and the rank workspace hold unspecified values.
Result<CongruenceFactor, InertiaError> symmetric_congruence_into(const Rational128Matrix& form,
                                                                 CongruenceOutput outputs, RankWorkspace rank);

}  // namespace inertia

// A verified inertia with its certificate, borrowing the caller's outputs;
// made only by symmetric_congruence_into once its check accepted it.
class CongruenceFactor {
 public:
  const Inertia& inertia() const { return inertia_; }
  const CongruenceCertificate& certificate() const { return certificate_; }

 private:
  CongruenceFactor(Inertia inertia, CongruenceCertificate certificate) : inertia_(inertia), certificate_(certificate) {}
  friend Result<CongruenceFactor, InertiaError> inertia::symmetric_congruence_into(const Rational128Matrix&,
                                                                                   CongruenceOutput, RankWorkspace);

  Inertia inertia_;
  CongruenceCertificate certificate_;
};

namespace inertia {

// All lengths 0 for n = 0; IndependentRank(SizeOverflow) when n² or 2n overflows.
Result<CongruenceWorkspaceSize, InertiaError> congruence_workspace_size(std::size_t order);

// Verifies a certificate independently of how it was made: its structure,
// the entry-by-entry rebuild of P A Pᵀ and the rank of A.
Result<CongruenceVerdict, InertiaError> check_congruence(const Rational128Matrix& form,
                                                         const CongruenceCertificate& certificate, RankWorkspace rank);

}  // namespace inertia
}  // namespace quorvatrine
