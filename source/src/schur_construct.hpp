// Explicit witnesses w with wᵀF w < 0, showing that the symmetric bordered
// matrix F is not positive semidefinite, where
//   F = [[A, b], [bᵀ, c]],   of order n + 1, A a prepared system's matrix.
//
// Regular case (A x = b consistent, x its canonical response): for
// w = (−x, 1) the energy is c − bᵀx, i.e. the Schur complement of A, so w
// works as soon as that value is negative. Resonant case (y with yᵀA = 0,
// yᵀb ≠ 0): w = ((−1 − c)·y, 2·bᵀy) gives wᵀF w = −(2·bᵀy)², negative
// whatever c is. Before a witness is handed out its energy is computed again
// on F, and check_negative_witness confirms one independently.
// Arithmetic(InvalidDomain) covers a full matrix that is asymmetric or whose
// leading block or border differs from A or b, and a response or obstruction
// that fails its check. Nothing is allocated; after an error the witness
// slice holds unspecified values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "elimination.hpp"
#include "solve.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(ProjectionError, Arithmetic, Elimination, ColumnBasisRejected, ReconstructionFailed);
}  // namespace kinds

// The error of projections onto a certified column basis. Arithmetic and
// Elimination keep the nested error and print its message alone:
// ColumnBasisRejected, Arithmetic(Overflow).
class ProjectionError : public errors::Variant<kinds::ProjectionError, errors::Wraps<WideError>,
                                               errors::Wraps<EliminationError>, errors::None, errors::None> {
 public:
  using Kind = kinds::ProjectionError;
  using Variant::Variant;

  static ProjectionError arithmetic(WideError error) {
    return make<ProjectionError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static ProjectionError elimination(EliminationError error) {
    return make<ProjectionError, Kind::Elimination>(errors::Wraps<EliminationError>{error});
  }
  static ProjectionError column_basis_rejected() { return make<ProjectionError, Kind::ColumnBasisRejected>(); }
  static ProjectionError reconstruction_failed() { return make<ProjectionError, Kind::ReconstructionFailed>(); }

  // The nested error of Arithmetic or Elimination.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const EliminationError& elimination_error() const { return inner<Kind::Elimination>(); }

  std::string message() const;

  friend bool operator==(const ProjectionError&, const ProjectionError&) = default;
};

namespace schur_construct {

// c − bᵀx for the canonical response x, alpha of the system for b.
Result<Rational128, SolveError> regular_witness_energy(const LinearSystem& system, const Rational128Matrix& full,
                                                       std::span<const Rational128> coupling,
                                                       std::span<const Rational128> response,
                                                       std::span<const Rational128> alpha);

// The negative energy with (−x, 1) written into witness (n + 1 entries), or
// nothing, witness untouched, when the energy is not negative.
Result<std::optional<Rational128>, SolveError> regular_witness_into(const LinearSystem& system,
                                                                    const Rational128Matrix& full,
                                                                    std::span<const Rational128> coupling,
                                                                    std::span<const Rational128> response,
                                                                    std::span<const Rational128> alpha,
                                                                    std::span<Rational128> witness);

// The energy −(2·bᵀy)² of ((−1 − c)·y, 2·bᵀy) written into witness (n + 1 entries).
Result<Rational128, SolveError> resonant_witness_into(const LinearSystem& system, const Rational128Matrix& full,
                                                      std::span<const Rational128> coupling,
                                                      std::span<const Rational128> obstruction,
                                                      std::span<Rational128> witness);

// Whether witnessᵀ full witness < 0.
Result<bool, SolveError> check_negative_witness(const Rational128Matrix& full, std::span<const Rational128> witness);

}  // namespace schur_construct
}  // namespace quorvatrine
