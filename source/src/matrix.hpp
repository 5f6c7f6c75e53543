// Matrix and RationalMatrix: borrowed row-major views of caller storage for
// the basic layer.
//
// Contract: a view never owns or copies its entries and is valid while the
// caller's slice lives. Its shape is checked once when it is made (rows·cols
// must fit a machine word and equal the slice length) and entries are read by
// row and column afterwards; `get` answers nothing outside the shape.
// RationalMatrix also has a transposed flag, so a transpose costs nothing:
// with it set, shape (rows, cols) reads as (cols, rows) and entry (i, j)
// comes from stored entry (j, i). Every operation, shape checks included,
// sees only this logical matrix.
// Nothing here allocates; arithmetic is checked and fails with an Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "error.hpp"
#include "rational.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine {

class Matrix {
 public:
  // Overflow when rows·cols does not fit a word, then DimensionMismatch when
  // the slice length differs from it.
  static Result<Matrix, Error> create(std::size_t rows, std::size_t cols, std::span<const std::int64_t> data);

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }

  std::optional<std::int64_t> get(std::size_t row, std::size_t col) const;
  std::optional<std::span<const std::int64_t>> row(std::size_t row) const;

  // Square with get(i, j) == get(j, i) for all pairs; true for 0×0.
  bool is_symmetric() const;

  // xᵀAx = Σ_i x_i·(Σ_j A(i, j)·x_j), exact in 128 bits.
  Result<i128, Error> quadratic(std::span<const std::int64_t> x) const;

 private:
  Matrix(std::size_t rows, std::size_t cols, std::span<const std::int64_t> data)
      : data_(data), rows_(rows), cols_(cols) {}

  std::span<const std::int64_t> data_;
  std::size_t rows_;
  std::size_t cols_;
};

class RationalMatrix {
 public:
  // The same checks as Matrix::create; the view is not transposed.
  static Result<RationalMatrix, Error> create(std::size_t rows, std::size_t cols, std::span<const Rational> data);

  // Logical sizes.
  std::size_t rows() const { return transposed_ ? cols_ : rows_; }
  std::size_t cols() const { return transposed_ ? rows_ : cols_; }

  // The same storage with the flag inverted.
  RationalMatrix transpose() const;

  std::optional<Rational> get(std::size_t row, std::size_t col) const;
  bool is_symmetric() const;

  // xᵀAx = Σ_i x_i·(Σ_j A(i, j)·x_j) in checked Rational arithmetic.
  Result<Rational, Error> quadratic(std::span<const Rational> x) const;

  // Writes this·other row-major into out (length rows()·other.cols()). Shape
  // and length errors leave out untouched; an arithmetic failure keeps the
  // entries completed before it and leaves the rest as they were.
  Result<void, Error> mul_into(const RationalMatrix& other, std::span<Rational> out) const;

 private:
  RationalMatrix(std::size_t rows, std::size_t cols, std::span<const Rational> data, bool transposed)
      : data_(data), rows_(rows), cols_(cols), transposed_(transposed) {}

  std::span<const Rational> data_;
  std::size_t rows_;
  std::size_t cols_;
  bool transposed_;
};

namespace matrix {

// The entry (row, col) of a view for arithmetic: a position outside the view
// is DimensionMismatch (valid views and in-range loops never meet one).
Result<std::int64_t, Error> entry(const Matrix& view, std::size_t row, std::size_t col);
Result<Rational, Error> entry(const RationalMatrix& view, std::size_t row, std::size_t col);

// Entry (row, col) of a·b: Σ_t a(row, t)·b(t, col) over t < a.cols(), summed
// from zero in checked Rational arithmetic.
Result<Rational, Error> product_entry(const RationalMatrix& a, const RationalMatrix& b, std::size_t row,
                                      std::size_t col);

// a·b as a machine word, or Overflow.
Result<std::size_t, Error> checked_size_product(std::size_t a, std::size_t b);

}  // namespace matrix
}  // namespace quorvatrine
