// Gaussian matrices: a read-only m x n view over caller entries, row by row,
// with the conjugate transpose, the real form, the products A x, and the Gram
// matrix AᴴA with its independent check.
//
// The real form of A = P + iQ is the 2m x 2n matrix [[P, −Q], [Q, P]]:
// A x = b exactly when the real form maps [Re x; Im x] to [Re b; Im b].
#pragma once

#include <cstddef>
#include <span>

#include "exact_complex/gaussian.hpp"
#include "exact_complex/hermitian.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::exact_complex {

class GaussianMatrix {
 public:
  // Overflow when rows·cols overflows, DimensionMismatch for another length.
  static Result<GaussianMatrix, WideError> create(std::size_t rows, std::size_t cols,
                                                  std::span<const GaussianRational> data);

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  std::span<const GaussianRational> data() const { return data_; }
  // Entry (row, col); InternalFault outside the shape.
  const GaussianRational& at(std::size_t row, std::size_t col) const;

  // The n x m conjugate transpose into `out` (exactly m·n entries). Entries
  // written before a failing conjugation keep their values.
  Result<void, WideError> adjoint_into(std::span<GaussianRational> out) const;
  // The 2m x 2n real form into `out` (exactly 4mn entries). Every entry is
  // conjugated before the first write, so a failure leaves `out` untouched.
  Result<Rational128Matrix, WideError> realify_into(std::span<Rational128> out) const;
  // (A x)(row) over the first len(x) columns; zero factors are skipped. A row
  // outside the shape or an x longer than a row is an InternalFault.
  Result<GaussianRational, WideError> row_dot(std::size_t row, std::span<const GaussianRational> x) const;
  // (AᴴA)(a, b), conjugate-linear in column a; InternalFault for a column
  // outside the shape.
  Result<GaussianRational, WideError> gram_entry(std::size_t a, std::size_t b) const;
  // AᴴA of order n = cols into `out` (exactly n² entries), on and above the
  // diagonal computed, below it mirrored.
  Result<HermitianMatrix, WideError> gram_into(std::span<GaussianRational> out) const;
  // Whether `gram` is AᴴA, recomputed entry by entry on and above the diagonal.
  Result<bool, WideError> check_gram(const HermitianMatrix& gram) const;

 private:
  GaussianMatrix(std::span<const GaussianRational> data, std::size_t rows, std::size_t cols)
      : data_(data), rows_(rows), cols_(cols) {}

  std::span<const GaussianRational> data_;
  std::size_t rows_;
  std::size_t cols_;
};

}  // namespace quorvatrine::exact_complex
