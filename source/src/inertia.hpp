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
#include <utility>

#include "elimination.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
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

namespace kinds {
QUORVATRINE_ENUM(PivotBlock, Scalar, ZeroDiagonalPair, PairContinuation, Zero);
}  // namespace kinds

// One position of a congruence's block diagonal D. Default: Zero, the value
// callers fill fresh pivot slots with.
class PivotBlock : public errors::Variant<kinds::PivotBlock, errors::Wraps<Rational128>, errors::Wraps<Rational128>,
                                          errors::None, errors::None> {
 public:
  using Kind = kinds::PivotBlock;
  using Variant::Variant;

  PivotBlock() : Variant(std::in_place_index<static_cast<std::size_t>(Kind::Zero)>) {}
  // A 1x1 block d.
  static PivotBlock scalar(const Rational128& d) {
    return make<PivotBlock, Kind::Scalar>(errors::Wraps<Rational128>{d});
  }
  // First position of the 2x2 block [[0, c], [c, 0]].
  static PivotBlock zero_diagonal_pair(const Rational128& c) {
    return make<PivotBlock, Kind::ZeroDiagonalPair>(errors::Wraps<Rational128>{c});
  }
  // Second position of that block.
  static PivotBlock pair_continuation() { return make<PivotBlock, Kind::PairContinuation>(); }
  // A position of the trailing zero block.
  static PivotBlock zero() { return PivotBlock(); }

  // d of Scalar or c of ZeroDiagonalPair; InternalFault for the others.
  const Rational128& value() const {
    return kind() == Kind::Scalar ? inner<Kind::Scalar>() : inner<Kind::ZeroDiagonalPair>();
  }

  friend bool operator==(const PivotBlock&, const PivotBlock&) = default;
};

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

// The slice that was too short; its message is its name.
QUORVATRINE_ENUM(CongruenceScratch, Permutation, LowerFactor, PivotBlocks, Integer, Index, Rational);

namespace kinds {
QUORVATRINE_ENUM(CongruenceRejection, Shape, Permutation, LowerFactor, PivotBlocks, Reconstruction, RankMismatch);
QUORVATRINE_ENUM(InertiaError, NotSquare, NotSymmetric, InsufficientWorkspace, Arithmetic, IndependentRank, Rejected);
}  // namespace kinds

// Why a certificate is refused.
class CongruenceRejection : public errors::Variant<kinds::CongruenceRejection, errors::None, errors::None, errors::None,
                                                   errors::None, EntryPosition, errors::None> {
 public:
  using Kind = kinds::CongruenceRejection;
  using Variant::Variant;

  static CongruenceRejection shape() { return make<CongruenceRejection, Kind::Shape>(); }
  static CongruenceRejection permutation() { return make<CongruenceRejection, Kind::Permutation>(); }
  static CongruenceRejection lower_factor() { return make<CongruenceRejection, Kind::LowerFactor>(); }
  static CongruenceRejection pivot_blocks() { return make<CongruenceRejection, Kind::PivotBlocks>(); }
  // The first entry (in A's own indexing) that the certificate does not rebuild.
  static CongruenceRejection reconstruction(std::size_t row, std::size_t column) {
    return make<CongruenceRejection, Kind::Reconstruction>(EntryPosition{row, column});
  }
  static CongruenceRejection rank_mismatch() { return make<CongruenceRejection, Kind::RankMismatch>(); }

  // The fields of Reconstruction.
  std::size_t row() const { return get<Kind::Reconstruction>().row; }
  std::size_t column() const { return get<Kind::Reconstruction>().column; }

  friend bool operator==(const CongruenceRejection&, const CongruenceRejection&) = default;
};

// Verified(inertia), or Rejected(reason).
class CongruenceVerdict
    : public errors::Variant<kinds::Verdict, errors::Wraps<Inertia>, errors::Wraps<CongruenceRejection>> {
 public:
  using Kind = kinds::Verdict;
  using Variant::Variant;

  static CongruenceVerdict verified(Inertia inertia) {
    return make<CongruenceVerdict, Kind::Verified>(errors::Wraps<Inertia>{inertia});
  }
  static CongruenceVerdict rejected(CongruenceRejection reason) {
    return make<CongruenceVerdict, Kind::Rejected>(errors::Wraps<CongruenceRejection>{reason});
  }

  bool is_verified() const { return kind() == Kind::Verified; }
  // The inertia of Verified, the reason of Rejected.
  const Inertia& inertia() const { return inner<Kind::Verified>(); }
  const CongruenceRejection& rejection() const { return inner<Kind::Rejected>(); }

  friend bool operator==(const CongruenceVerdict&, const CongruenceVerdict&) = default;
};

class InertiaError
    : public errors::Variant<kinds::InertiaError, errors::None, errors::None, WorkspaceShortfall<CongruenceScratch>,
                             errors::Wraps<WideError>, errors::Wraps<EliminationError>,
                             errors::Wraps<CongruenceRejection>> {
 public:
  using Kind = kinds::InertiaError;
  using Variant::Variant;

  static InertiaError not_square() { return make<InertiaError, Kind::NotSquare>(); }
  static InertiaError not_symmetric() { return make<InertiaError, Kind::NotSymmetric>(); }
  static InertiaError insufficient_workspace(CongruenceScratch scratch, std::size_t required, std::size_t available) {
    return make<InertiaError, Kind::InsufficientWorkspace>(
        WorkspaceShortfall<CongruenceScratch>{scratch, required, available});
  }
  static InertiaError arithmetic(WideError error) {
    return make<InertiaError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static InertiaError independent_rank(EliminationError error) {
    return make<InertiaError, Kind::IndependentRank>(errors::Wraps<EliminationError>{error});
  }
  static InertiaError rejected(CongruenceRejection reason) {
    return make<InertiaError, Kind::Rejected>(errors::Wraps<CongruenceRejection>{reason});
  }

  // The payload of the matching kind.
  CongruenceScratch scratch() const { return get<Kind::InsufficientWorkspace>().scratch; }
  std::size_t required() const { return get<Kind::InsufficientWorkspace>().required; }
  std::size_t available() const { return get<Kind::InsufficientWorkspace>().available; }
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const EliminationError& elimination_error() const { return inner<Kind::IndependentRank>(); }
  const CongruenceRejection& rejection() const { return inner<Kind::Rejected>(); }

  std::string message() const;

  friend bool operator==(const InertiaError&, const InertiaError&) = default;
};

class CongruenceFactor;

namespace inertia {

// P A Pᵀ = L D Lᵀ of the symmetric form into `outputs`, self-checked. On an
// error the outputs and the rank workspace hold unspecified values. No span
// of `outputs` or `rank` may overlap another or the form's storage.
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
// the entry-by-entry rebuild of P A Pᵀ and the rank of A. `rank` must not
// overlap the form's storage; it may share the certificate's, which the
// check reads in full before it writes there.
Result<CongruenceVerdict, InertiaError> check_congruence(const Rational128Matrix& form,
                                                         const CongruenceCertificate& certificate, RankWorkspace rank);

}  // namespace inertia
}  // namespace quorvatrine
