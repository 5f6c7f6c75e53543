// Sylvester kernel witnesses: a nonzero n₂ x n₁ matrix X with
// H₂ X G₁ = G₂ X H₁ shows that two generalized pairs (H₁, G₁) and (H₂, G₂)
// share a generalized eigenvalue.
//
// check_sylvester_kernel_witness only verifies a supplied witness: it sums
// every residual entry of H₂ X G₁ − G₂ X H₁ directly, over the band of X
// that holds its nonzero entries, without forming either product and
// without allocating. A wrong witness is a KernelVerdict (ZeroWitness or the
// first nonzero residual entry), never an error; errors are a witness of the
// wrong shape and exact arithmetic overflow. SylvesterError also names the
// failures of the module's workspace-based operations (dense order limit,
// short scratch, elimination), which this check never reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "elimination.hpp"
#include "pencil.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(KernelVerdict, Verified, ZeroWitness, NonzeroResidual);
QUORVATRINE_ENUM(SylvesterError, DimensionMismatch, SizeOverflow, DenseOrderLimit, InsufficientWorkspace, Arithmetic,
                 Rank, Invariant);
}  // namespace kinds

class KernelVerdict : public errors::Variant<kinds::KernelVerdict, errors::None, errors::None, EntryPosition> {
 public:
  using Kind = kinds::KernelVerdict;
  using Variant::Variant;

  static KernelVerdict verified() { return make<KernelVerdict, Kind::Verified>(); }
  static KernelVerdict zero_witness() { return make<KernelVerdict, Kind::ZeroWitness>(); }
  // Position of the first nonzero residual entry, scanning row by row.
  static KernelVerdict nonzero_residual(std::size_t row, std::size_t column) {
    return make<KernelVerdict, Kind::NonzeroResidual>(EntryPosition{row, column});
  }

  // The fields of NonzeroResidual; InternalFault for another kind.
  std::size_t row() const { return get<Kind::NonzeroResidual>().row; }
  std::size_t column() const { return get<Kind::NonzeroResidual>().column; }

  friend bool operator==(const KernelVerdict&, const KernelVerdict&) = default;
};

// The workspace slice that was too short; its text is the variant name.
QUORVATRINE_ENUM(SylvesterScratch, Output, Application, DenseOperator, KernelWitness, RankIntegers, RankIndices,
                 RankRationals);

// DenseOrderLimit { requested: 9, maximum: 8 }
struct DenseOrderExcess {
  std::size_t requested;
  std::size_t maximum;
  auto fields() const { return std::tuple(debug::field("requested", requested), debug::field("maximum", maximum)); }
  friend bool operator==(const DenseOrderExcess&, const DenseOrderExcess&) = default;
};

class SylvesterError
    : public errors::Variant<kinds::SylvesterError, errors::None, errors::None, DenseOrderExcess,
                             WorkspaceShortfall<SylvesterScratch>,
                             errors::Wraps<WideError>, errors::Wraps<EliminationError>, errors::None> {
 public:
  using Kind = kinds::SylvesterError;
  using Variant::Variant;

  static SylvesterError dimension_mismatch() { return make<SylvesterError, Kind::DimensionMismatch>(); }
  static SylvesterError size_overflow() { return make<SylvesterError, Kind::SizeOverflow>(); }
  static SylvesterError dense_order_limit(std::size_t requested, std::size_t maximum) {
    return make<SylvesterError, Kind::DenseOrderLimit>(DenseOrderExcess{requested, maximum});
  }
  static SylvesterError insufficient_workspace(SylvesterScratch scratch, std::size_t required, std::size_t available) {
    return make<SylvesterError, Kind::InsufficientWorkspace>(
        WorkspaceShortfall<SylvesterScratch>{scratch, required, available});
  }
  static SylvesterError arithmetic(WideError error) {
    return make<SylvesterError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static SylvesterError rank(EliminationError error) {
    return make<SylvesterError, Kind::Rank>(errors::Wraps<EliminationError>{error});
  }
  static SylvesterError invariant() { return make<SylvesterError, Kind::Invariant>(); }

  // The payload of the matching kind; InternalFault for another kind.
  std::size_t requested() const { return get<Kind::DenseOrderLimit>().requested; }
  std::size_t maximum() const { return get<Kind::DenseOrderLimit>().maximum; }
  SylvesterScratch scratch() const { return get<Kind::InsufficientWorkspace>().scratch; }
  std::size_t required() const { return get<Kind::InsufficientWorkspace>().required; }
  std::size_t available() const { return get<Kind::InsufficientWorkspace>().available; }
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const EliminationError& elimination_error() const { return inner<Kind::Rank>(); }

  std::string message() const;

  friend bool operator==(const SylvesterError&, const SylvesterError&) = default;
};

namespace sylvester {

// X must have first.order() columns and second.order() rows
// (DimensionMismatch); overflow is Arithmetic.
Result<KernelVerdict, SylvesterError> check_sylvester_kernel_witness(const GeneralizedPair& first,
                                                                     const GeneralizedPair& second,
                                                                     const Rational128Matrix& witness);

}  // namespace sylvester
}  // namespace quorvatrine
