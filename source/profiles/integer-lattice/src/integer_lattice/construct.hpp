// Smith and Hermite constructions under a work limit, by elementary
// unimodular operations applied to the working matrix, its transform and
// the transform's inverse.
//
// The limit counts applied operations: a swap of an index with itself and a
// multiple of 0 are skipped for free, every other operation (every negation
// included) costs one unit, and the operation needed when none is left
// fails with WorkLimit. A failure leaves the storage partly transformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "integer_lattice/lattice.hpp"

namespace quorvatrine::integer_lattice {

namespace kinds {
QUORVATRINE_ENUM(ElementaryOperation, Swap, Negate, AddMultiple);
QUORVATRINE_ENUM(OperationSide, Rows, Columns);
}  // namespace kinds

using OperationSide = kinds::OperationSide;

// One unimodular step: exchange first and second, negate index, or
// target := target - multiplier * source.
struct ElementaryOperation {
  using Kind = kinds::ElementaryOperation;
  Kind kind = Kind::Swap;
  std::size_t first = 0;
  std::size_t second = 0;
  i128 multiplier = 0;

  static ElementaryOperation swap(std::size_t first, std::size_t second) {
    return ElementaryOperation{Kind::Swap, first, second, 0};
  }
  static ElementaryOperation negate(std::size_t index) { return ElementaryOperation{Kind::Negate, index, index, 0}; }
  static ElementaryOperation add_multiple(std::size_t target, std::size_t source, i128 multiplier) {
    return ElementaryOperation{Kind::AddMultiple, target, source, multiplier};
  }
};

// Applies an operation to the rows or columns of an r x c row-major matrix.
// Negating -2^127 or an overflowing product or difference is Capacity; the
// entries changed before it stay changed.
LatticeResult<void> apply_operation(std::span<i128> matrix, std::size_t rows, std::size_t cols, OperationSide side,
                                    const ElementaryOperation& operation);

// Caller storage of a Hermite construction: left and left_inverse (m * m).
struct HermiteScratch {
  std::span<i128> left;
  std::span<i128> left_inverse;
};

// A certificate L A = H of an m x n matrix: L (m x m), L^-1, H (m x n).
struct HermiteCertificate {
  IntegerMatrix left;
  IntegerMatrix left_inverse;
  IntegerMatrix form;

  // The rank when H is in Hermite normal form, L L^-1 = I and L A = H;
  // nothing when one fails. DimensionMismatch on shapes, Capacity on
  // overflow. Writes nothing.
  LatticeResult<std::optional<std::size_t>> verify(const IntegerMatrix& matrix) const;
};

namespace construct {

// U A V = D: the rank, the certificate in the scratch and D in work (m * n).
Result<std::size_t, ConstructError> smith_certificate(const IntegerMatrix& matrix, const SmithScratch& scratch,
                                                      std::span<i128> work, std::uint64_t work_limit);

// L A = H by row operations: the rank, L and L^-1 in the scratch and H in
// work (m * n).
Result<std::size_t, ConstructError> hermite_certificate(const IntegerMatrix& matrix, const HermiteScratch& scratch,
                                                        std::span<i128> work, std::uint64_t work_limit);

}  // namespace construct
}  // namespace quorvatrine::integer_lattice
