// Symmetric 2 x 2 blocks [[d, c], [c, d]] (both diagonal entries equal).
//
// Their eigenvalues are d + c (direction (1, 1)) and d − c (direction
// (1, −1)), so determinant and inertia follow from two signs without
// general elimination. The sign of d + c is decided by comparisons, without
// forming the sum. A block without a negative eigenvalue has no witness; one
// with a negative eigenvalue gets a direction of negative energy, and a
// supplied witness is re-checked by recomputing its energy.
#pragma once

#include <array>
#include <optional>

#include "inertia.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

struct EqualDiagonalClassification {
  // d² − c².
  Rational128 determinant;
  // Signs of d + c and d − c.
  Inertia inertia;

  friend bool operator==(const EqualDiagonalClassification&, const EqualDiagonalClassification&) = default;
};

// A direction x with its energy xᵀ A x, negative for a witness.
struct EqualDiagonalWitness {
  std::array<Rational128, 2> direction;
  Rational128 energy;

  friend bool operator==(const EqualDiagonalWitness&, const EqualDiagonalWitness&) = default;
};

struct EqualDiagonalBlock {
  // d, both diagonal entries.
  Rational128 diagonal;
  // c, both off-diagonal entries.
  Rational128 off_diagonal;

  // The block of a logical 2 x 2 view: DimensionMismatch for another shape,
  // InvalidDomain for unequal diagonal entries or an asymmetric matrix.
  static Result<EqualDiagonalBlock, WideError> from_matrix(const Rational128Matrix& matrix);

  // The determinant is not computed (0) when d = c or d + c = 0; Overflow
  // when (d − c)·(d + c) leaves 128 bits.
  Result<EqualDiagonalClassification, WideError> classify() const;

  // (1, 0) when d < 0; nothing when positive semidefinite; else (−c, d), or
  // (−c, 1) when d = 0. Overflow when −c or the energy does not fit;
  // InvalidDomain if the computed energy is not negative.
  Result<std::optional<EqualDiagonalWitness>, WideError> negative_witness() const;

  // Whether the witness's energy is negative and equals xᵀ A x recomputed at
  // its direction.
  Result<bool, WideError> check_negative_witness(const EqualDiagonalWitness& witness) const;

  friend bool operator==(const EqualDiagonalBlock&, const EqualDiagonalBlock&) = default;
};

}  // namespace quorvatrine
