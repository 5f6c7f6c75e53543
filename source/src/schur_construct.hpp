// Explicit witnesses that a symmetric bordered matrix
//   F = [[A, b], [bᵀ, c]]   (order n + 1, A the matrix of a prepared system)
// is not positive semidefinite.
//
// Regular case (A x = b consistent, x its canonical response): w = (−x, 1)
// has energy wᵀF w = c − bᵀx, the Schur complement of A, and is a witness
// when that is negative. Resonant case (y with yᵀA = 0, yᵀb ≠ 0):
// w = ((−1 − c)·y, 2·bᵀy) has energy −(2·bᵀy)², always negative. Every
// witness is re-evaluated on F before it is returned, and
// check_negative_witness confirms one independently. A full matrix that is
// not symmetric, whose leading block is not A or whose border is not b, and
// a response or obstruction that fails its check, are
// Arithmetic(InvalidDomain). Nothing is allocated; after an error the
// witness slice holds unspecified values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "elimination.hpp"
#include "solve.hpp"
#include "support/debug.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::schur_construct {

// The error of projections onto a certified column basis. Arithmetic and
// Elimination keep the nested error and print its message alone.
class ProjectionError {
 public:
  enum class Kind : std::uint8_t { Arithmetic, Elimination, ColumnBasisRejected, ReconstructionFailed };

  static ProjectionError arithmetic(WideError error);
  static ProjectionError elimination(EliminationError error);
  static ProjectionError column_basis_rejected() { return ProjectionError(Kind::ColumnBasisRejected); }
  static ProjectionError reconstruction_failed() { return ProjectionError(Kind::ReconstructionFailed); }

  Kind kind() const { return kind_; }
  // The nested error of Arithmetic or Elimination; InternalFault for another kind.
  WideError arithmetic_error() const;
  const EliminationError& elimination_error() const;

  std::string message() const;

  friend bool operator==(const ProjectionError&, const ProjectionError&) = default;

 private:
  explicit ProjectionError(Kind kind) : kind_(kind) {}

  Kind kind_;
  WideError arithmetic_ = WideError::Overflow;
  EliminationError elimination_ = EliminationError::invariant();
};

// ColumnBasisRejected, Arithmetic(Overflow)
void debug_write(debug::Writer& out, const ProjectionError& error);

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

}  // namespace quorvatrine::schur_construct
