// Exact integer linear algebra on 128-bit signed entries, with certificates
// a caller can replay: the matrix view, the error types, Smith certificates
// and their replay, the solves that run on a replayed certificate, and the
// coprimality test that other libraries use on residues.
//
// Nothing here allocates: every operation works on caller slices. Every
// product and sum is checked; an overflow is Capacity, never a wrapped value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::integer_lattice {

// A wrong shape or length, a modulus below 2, or an exact value that left
// the 128-bit range. Shown by its name only ("Capacity").
QUORVATRINE_FIELDLESS_NAMES(LatticeError, DimensionMismatch, InvalidModulus, Capacity);

namespace kinds {
QUORVATRINE_ENUM(ConstructError, Lattice, WorkLimit);
}  // namespace kinds

// The failure of a Smith or Hermite construction: "Lattice(Capacity)",
// "WorkLimit".
class ConstructError : public errors::Variant<kinds::ConstructError, errors::Wraps<LatticeError>, errors::None> {
 public:
  using Kind = kinds::ConstructError;
  using Variant::Variant;

  static ConstructError lattice(LatticeError error) {
    return make<ConstructError, Kind::Lattice>(errors::Wraps<LatticeError>{error});
  }
  static ConstructError work_limit() { return make<ConstructError, Kind::WorkLimit>(); }

  friend bool operator==(const ConstructError&, const ConstructError&) = default;
};

template <class T>
using LatticeResult = Result<T, LatticeError>;

// A borrowed row-major view: entry (i, j) at data[i * cols + j].
struct IntegerMatrix {
  std::span<const i128> data;
  std::size_t rows = 0;
  std::size_t cols = 0;

  // Capacity when rows * cols does not fit a size; otherwise
  // DimensionMismatch unless data holds exactly rows * cols entries.
  static LatticeResult<IntegerMatrix> create(std::span<const i128> data, std::size_t rows, std::size_t cols);

  // Row i, or nothing when i >= rows.
  std::optional<std::span<const i128>> row(std::size_t i) const;

  i128 at(std::size_t i, std::size_t j) const { return data[i * cols + j]; }
};

// The sum over k of row[k] * other[k * stride + column], checked after every
// term; the first overflow is Capacity even when the final sum would fit.
// Zero entries of the row are skipped: they change neither the sum nor
// where an overflow happens.
LatticeResult<i128> checked_dot(std::span<const i128> row, std::span<const i128> other, std::size_t stride,
                                std::size_t column);

// Entry (i, k) of left * right, computed as above.
LatticeResult<i128> product_entry(const IntegerMatrix& left, const IntegerMatrix& right, std::size_t i,
                                  std::size_t k);

// The entries of left * right, one at a time, each with exactly the value
// and the overflow of product_entry. When every entry of both factors fits
// 64 bits and the largest magnitudes bound every partial sum below 2^127,
// no term or sum can overflow, and the entries are plain sums.
class MatrixProduct {
 public:
  MatrixProduct(const IntegerMatrix& left, const IntegerMatrix& right);

  // Entry (i, k), for i below left.rows and k below right.cols.
  LatticeResult<i128> entry(std::size_t i, std::size_t k) const;

  // Calls visit(i, k, entry) for every entry until a call answers false;
  // answers false then, true when all were visited, Capacity at the first
  // entry in row-major order that overflows. When no entry can overflow,
  // the entries are visited column by column instead, each summed over the
  // rows where that column of the right factor is not zero only: the same
  // values, so a visit whose answer does not depend on the order (one that
  // stops at any unexpected entry, or only stores them) decides the same.
  template <class Visit>
  LatticeResult<bool> visit_entries(Visit visit) const {
    if (!cannot_overflow_) {
      for (std::size_t i = 0; i < left_.rows; ++i) {
        for (std::size_t k = 0; k < right_.cols; ++k) {
          if (!visit(i, k, QUORVATRINE_TRY(entry(i, k)))) return false;
        }
      }
      return true;
    }
    for (std::size_t k = 0; k < right_.cols; ++k) {
      std::size_t first = 0;
      std::size_t end = right_.rows;
      while (first < end && right_.at(first, k) == 0) ++first;
      while (end > first && right_.at(end - 1, k) == 0) --end;
      for (std::size_t i = 0; i < left_.rows; ++i) {
        if (!visit(i, k, plain_sum(i, k, first, end))) return false;
      }
    }
    return true;
  }

 private:
  // The sum of the terms j in [first, end) of entry (i, k), for factors whose
  // products and sums cannot overflow.
  i128 plain_sum(std::size_t i, std::size_t k, std::size_t first, std::size_t end) const;

  IntegerMatrix left_;
  IntegerMatrix right_;
  bool cannot_overflow_ = false;
  // Every partial sum is below 2^63 as well, so the sums run in 64 bits.
  bool narrow_sums_ = false;
};

// Whether left * right is the identity, entry by entry in row-major order;
// nothing for a differing entry (the first one decides), Capacity on overflow.
// Both must be square of one order.
LatticeResult<bool> is_identity_product(const IntegerMatrix& left, const IntegerMatrix& right);

// Caller storage a Smith construction writes: left and left_inverse (m * m),
// right and right_inverse (n * n), diagonal (min(m, n)).
struct SmithScratch {
  std::span<i128> left;
  std::span<i128> left_inverse;
  std::span<i128> right;
  std::span<i128> right_inverse;
  std::span<i128> diagonal;
};

// A certificate that replayed: U, V, the diagonal and its rank. It borrows
// the certificate's storage.
struct VerifiedSmith {
  IntegerMatrix left;
  IntegerMatrix right;
  std::span<const i128> diagonal;
  std::size_t rank = 0;
};

namespace kinds {
QUORVATRINE_ENUM(SmithSolution, Solved, Incompatible);
QUORVATRINE_ENUM(ModularSolution, Solved, Incompatible);
}  // namespace kinds

// Row `row` of D y = U b has no solution: transformed_rhs = (U b)_row and
// the divisor that it is not a multiple of.
template <class Value>
struct Incompatibility {
  std::size_t row = 0;
  Value transformed_rhs = 0;
  Value divisor = 0;

  auto fields() const {
    return std::tuple(debug::field("row", row), debug::field("transformed_rhs", transformed_rhs),
                      debug::field("divisor", divisor));
  }
  friend bool operator==(const Incompatibility&, const Incompatibility&) = default;
};

// The integer solve's answer: Solved (solution and coordinates written), or
// Incompatible with divisor d_row, 0 for a row at or past the rank.
class SmithSolution
    : public errors::Variant<kinds::SmithSolution, errors::None, Incompatibility<i128>> {
 public:
  using Kind = kinds::SmithSolution;
  using Variant::Variant;

  static SmithSolution solved() { return make<SmithSolution, Kind::Solved>(); }
  static SmithSolution incompatible(std::size_t row, i128 transformed_rhs, i128 divisor) {
    return make<SmithSolution, Kind::Incompatible>(Incompatibility<i128>{row, transformed_rhs, divisor});
  }
  friend bool operator==(const SmithSolution&, const SmithSolution&) = default;
};

// One Smith coordinate modulo M: the values residue + k * step (k below
// count); step * count = M.
struct ResidueClass {
  u128 residue = 0;
  u128 step = 0;
  u128 count = 0;

  auto fields() const {
    return std::tuple(debug::field("residue", residue), debug::field("step", step), debug::field("count", count));
  }
  friend bool operator==(const ResidueClass&, const ResidueClass&) = default;
};
void debug_write(debug::Writer& out, const ResidueClass& value);

// The modular solve's answer: Solved (classes written), or Incompatible
// with transformed_rhs = (U b)_row mod M and divisor gcd(d_row, M) below the
// rank, M at or past it.
class ModularSolution
    : public errors::Variant<kinds::ModularSolution, errors::None, Incompatibility<u128>> {
 public:
  using Kind = kinds::ModularSolution;
  using Variant::Variant;

  static ModularSolution solved() { return make<ModularSolution, Kind::Solved>(); }
  static ModularSolution incompatible(std::size_t row, u128 transformed_rhs, u128 divisor) {
    return make<ModularSolution, Kind::Incompatible>(Incompatibility<u128>{row, transformed_rhs, divisor});
  }
  friend bool operator==(const ModularSolution&, const ModularSolution&) = default;
};

// Smith form evidence for an m x n matrix A: unimodular U (m x m) and
// V (n x n) with their inverses, and the diagonal d_0 .. d_(min(m, n) - 1)
// of D = U A V.
struct SmithCertificate {
  IntegerMatrix left;
  IntegerMatrix left_inverse;
  IntegerMatrix right;
  IntegerMatrix right_inverse;
  std::span<const i128> diagonal;

  // The verified certificate when the diagonal is a divisor chain of
  // positive entries followed by zeros, U U^-1 = I, V V^-1 = I and U A V =
  // D; nothing when one of these fails. The scratch (exactly m * n entries)
  // receives U A. DimensionMismatch on shapes, Capacity on overflow.
  LatticeResult<std::optional<VerifiedSmith>> verify(const IntegerMatrix& matrix, std::span<i128> scratch) const;

  // The last n - r columns of V, as an n x (n - r) row-major matrix: a basis
  // of the integer kernel.
  static LatticeResult<void> kernel_basis_into(const VerifiedSmith& verified, std::span<i128> out);

  // Solves A x = b row by row through D y = U b, testing each row of U b as
  // it is formed; writes coordinates y (r entries) and then x = V y (n).
  static LatticeResult<SmithSolution> solve_into(const VerifiedSmith& verified, std::span<const i128> b,
                                                 std::span<i128> solution, std::span<i128> coordinates);

  // The residue classes of every solution of A x = b modulo M, one per
  // Smith coordinate (n entries), or the first row that has none.
  static LatticeResult<ModularSolution> solve_modulo_into(const VerifiedSmith& verified, std::span<const i128> b,
                                                          u128 modulus, std::span<ResidueClass> classes);
};

// Whether u proves A x = b unsolvable over the integers: divisor 0 or at
// least 2, u . b not a multiple of it (nonzero for 0) and u A a multiple
// (zero for 0) in every column.
LatticeResult<bool> verify_incompatibility(const IntegerMatrix& matrix, std::span<const i128> b,
                                           std::span<const i128> witness, i128 divisor);

// x = V y modulo M into solution; false (nothing written) when some y_j >= M.
LatticeResult<bool> verify_modular_solution(const VerifiedSmith& verified, std::span<const u128> residues,
                                            u128 modulus, std::span<u128> solution);

// Whether u proves A x = b unsolvable modulo the divisor d: d > 1 divides
// M, u . b is nonzero mod d and u A is zero mod d.
LatticeResult<bool> verify_modular_incompatibility(const IntegerMatrix& matrix, std::span<const i128> b,
                                                   u128 modulus, std::span<const i128> witness, u128 divisor);

// Whether gcd(|value|, modulus) = 1. Euclid's algorithm runs on the
// magnitude held in u128, so -2^127 needs no special case, and 0 shares
// every modulus (any modulus here is at least 2). InvalidModulus when
// modulus < 2.
LatticeResult<bool> is_coprime(i128 value, u128 modulus);

// gcd(a, b) of unsigned 128-bit values (gcd(a, 0) = a).
u128 gcd(u128 a, u128 b);

}  // namespace quorvatrine::integer_lattice
