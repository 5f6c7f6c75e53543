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
#include <tuple>

#include "integer_lattice/lattice.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"

namespace quorvatrine::integer_lattice {

namespace kinds {
QUORVATRINE_ENUM(ElementaryOperation, Swap, Negate, AddMultiple);
QUORVATRINE_ENUM(OperationSide, Rows, Columns);
}  // namespace kinds

using OperationSide = kinds::OperationSide;

// The fields of the three elementary operations.
struct SwapStep {
  std::size_t first = 0;
  std::size_t second = 0;
  auto fields() const { return std::tuple(debug::field("first", first), debug::field("second", second)); }
  friend bool operator==(const SwapStep&, const SwapStep&) = default;
};

struct NegateStep {
  std::size_t index = 0;
  auto fields() const { return std::tuple(debug::field("index", index)); }
  friend bool operator==(const NegateStep&, const NegateStep&) = default;
};

struct AddMultipleStep {
  std::size_t target = 0;
  std::size_t source = 0;
  i128 multiplier = 0;
  auto fields() const {
    return std::tuple(debug::field("target", target), debug::field("source", source),
                      debug::field("multiplier", multiplier));
  }
  friend bool operator==(const AddMultipleStep&, const AddMultipleStep&) = default;
};

// One unimodular step on the lines (rows or columns) of a matrix: Swap
// exchanges lines first and second, Negate negates line index, AddMultiple
// sets target := target - multiplier * source.
class ElementaryOperation
    : public errors::Variant<kinds::ElementaryOperation, SwapStep, NegateStep, AddMultipleStep> {
 public:
  using Kind = kinds::ElementaryOperation;
  using Variant::Variant;

  static ElementaryOperation swap(std::size_t first, std::size_t second) {
    return make<ElementaryOperation, Kind::Swap>(SwapStep{first, second});
  }
  static ElementaryOperation negate(std::size_t index) {
    return make<ElementaryOperation, Kind::Negate>(NegateStep{index});
  }
  static ElementaryOperation add_multiple(std::size_t target, std::size_t source, i128 multiplier) {
    return make<ElementaryOperation, Kind::AddMultiple>(AddMultipleStep{target, source, multiplier});
  }

  friend bool operator==(const ElementaryOperation&, const ElementaryOperation&) = default;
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

// L A = H by row operations alone. Answers the rank; the scratch receives L
// and its inverse, work (m * n) receives H.
Result<std::size_t, ConstructError> hermite_certificate(const IntegerMatrix& matrix, const HermiteScratch& scratch,
                                                        std::span<i128> work, std::uint64_t work_limit);

}  // namespace construct
}  // namespace quorvatrine::integer_lattice
