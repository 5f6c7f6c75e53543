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

#include "elimination.hpp"
#include "pencil.hpp"
#include "support/debug.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

class KernelVerdict {
 public:
  enum class Kind : std::uint8_t { Verified, ZeroWitness, NonzeroResidual };

  static KernelVerdict verified() { return KernelVerdict(Kind::Verified); }
  static KernelVerdict zero_witness() { return KernelVerdict(Kind::ZeroWitness); }
  // The first residual entry, in row-major order, that is not zero.
  static KernelVerdict nonzero_residual(std::size_t row, std::size_t column);

  Kind kind() const { return kind_; }
  // The fields of NonzeroResidual; InternalFault for another kind.
  std::size_t row() const;
  std::size_t column() const;

  friend bool operator==(const KernelVerdict&, const KernelVerdict&) = default;

 private:
  explicit KernelVerdict(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

void debug_write(debug::Writer& out, const KernelVerdict& verdict);

// The workspace slice that was too short; its text is the variant name.
enum class SylvesterScratch : std::uint8_t {
  Output,
  Application,
  DenseOperator,
  KernelWitness,
  RankIntegers,
  RankIndices,
  RankRationals,
};

std::string message(SylvesterScratch scratch);
void debug_write(debug::Writer& out, SylvesterScratch scratch);

class SylvesterError {
 public:
  enum class Kind : std::uint8_t {
    DimensionMismatch,
    SizeOverflow,
    DenseOrderLimit,
    InsufficientWorkspace,
    Arithmetic,
    Rank,
    Invariant,
  };

  static SylvesterError dimension_mismatch() { return SylvesterError(Kind::DimensionMismatch); }
  static SylvesterError size_overflow() { return SylvesterError(Kind::SizeOverflow); }
  static SylvesterError dense_order_limit(std::size_t requested, std::size_t maximum);
  static SylvesterError insufficient_workspace(SylvesterScratch scratch, std::size_t required, std::size_t available);
  static SylvesterError arithmetic(WideError error);
  static SylvesterError rank(EliminationError error);
  static SylvesterError invariant() { return SylvesterError(Kind::Invariant); }

  Kind kind() const { return kind_; }
  // The payload of the matching kind; InternalFault for another kind.
  std::size_t requested() const;
  std::size_t maximum() const;
  SylvesterScratch scratch() const;
  std::size_t required() const;
  std::size_t available() const;
  WideError arithmetic_error() const;
  const EliminationError& elimination_error() const;

  std::string message() const;

  friend bool operator==(const SylvesterError&, const SylvesterError&) = default;

 private:
  explicit SylvesterError(Kind kind) : kind_(kind) {}

  Kind kind_;
  // requested/maximum of DenseOrderLimit, required/available of InsufficientWorkspace.
  std::size_t first_ = 0;
  std::size_t second_ = 0;
  SylvesterScratch scratch_ = SylvesterScratch::Output;
  WideError wide_ = WideError::Overflow;
  EliminationError elimination_ = EliminationError::invariant();
};

void debug_write(debug::Writer& out, const SylvesterError& error);

namespace sylvester {

// X must have first.order() columns and second.order() rows
// (DimensionMismatch); overflow is Arithmetic.
Result<KernelVerdict, SylvesterError> check_sylvester_kernel_witness(const GeneralizedPair& first,
                                                                     const GeneralizedPair& second,
                                                                     const Rational128Matrix& witness);

}  // namespace sylvester
}  // namespace quorvatrine
