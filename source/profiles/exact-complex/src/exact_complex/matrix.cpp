/*
 * Gives a borrowed row-by-row slice the shape of a complex matrix and derives its adjoint, real
 * form, row products and Gram matrix AᴴA from it. The shape is checked once at creation, and the
 * later index arithmetic relies on it. Results go into storage the caller supplies, and its length
 * is compared before the first write. Building and checking the Gram matrix use the same entry
 * routine, so they agree on every value.
 */
#include "exact_complex/matrix.hpp"

#include <cstdint>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::exact_complex {

Result<GaussianMatrix, WideError> GaussianMatrix::create(std::size_t rows, std::size_t cols,
                                                         std::span<const GaussianRational> data) {
  auto length = sizes::product(rows, cols);
  if (!length) return fail(WideError::Overflow);
  if (data.size() != *length) return fail(WideError::DimensionMismatch);
  return GaussianMatrix(data, rows, cols);
}

const GaussianRational& GaussianMatrix::at(std::size_t row, std::size_t col) const {
  ensure(row < rows_ && col < cols_, "Gaussian matrix index outside its shape");
  return data_[row * cols_ + col];
}

Result<void, WideError> GaussianMatrix::adjoint_into(std::span<GaussianRational> out) const {
  if (out.size() != data_.size()) return fail(WideError::DimensionMismatch);
  for (std::size_t r = 0; r < rows_; ++r) {
    for (std::size_t c = 0; c < cols_; ++c) {
      // In a 2 x 3 matrix entry (0, 2) lands at index 2·2 + 0 = 4 of the 3 x 2 result. The output
      // must not overlap the source, or later reads would see entries already written. A failing
      // conjugate leaves the earlier ones in place.
      out[c * rows_ + r] = QUORVATRINE_TRY(data_[r * cols_ + c].conjugate());
    }
  }
  return {};
}

Result<Rational128Matrix, WideError> GaussianMatrix::realify_into(std::span<Rational128> out) const {
  constexpr auto max_half = static_cast<std::size_t>(INT64_MAX);
  if (rows_ > max_half || cols_ > max_half) return fail(WideError::Overflow);
  std::size_t height = 2 * rows_;
  std::size_t width = 2 * cols_;
  auto length = sizes::product(height, width);
  if (!length) return fail(WideError::Overflow);
  if (out.size() != *length) return fail(WideError::DimensionMismatch);
  // −Im of every entry must exist before anything is written.
  for (const GaussianRational& entry : data_) QUORVATRINE_TRY(entry.conjugate());
  for (std::size_t r = 0; r < rows_; ++r) {
    for (std::size_t c = 0; c < cols_; ++c) {
      const GaussianRational& entry = data_[r * cols_ + c];
      out[r * width + c] = entry.re;
      // The conjugate supplies −Im, and the loop above has shown that it exists, so taking the
      // value can't fail. A single entry 2 + 3i becomes the rows (2, −3) and (3, 2).
      out[r * width + cols_ + c] = entry.conjugate().value().im;
      out[(rows_ + r) * width + c] = entry.im;
      out[(rows_ + r) * width + cols_ + c] = entry.re;
    }
  }
  return Rational128Matrix::create(height, width, out);
}

Result<GaussianRational, WideError> GaussianMatrix::row_dot(std::size_t row,
                                                            std::span<const GaussianRational> x) const {
  // A shorter x is allowed and multiplies just the leading columns; callers that need the full
  // product must compare the lengths themselves.
  ensure(row < rows_ && x.size() <= cols_, "Gaussian row product outside the matrix");
  GaussianRational sum = GaussianRational::ZERO;
  for (std::size_t j = 0; j < x.size(); ++j) {
    const GaussianRational& entry = data_[row * cols_ + j];
    // A zero factor adds nothing to the sum, so the multiplication is skipped.
    if (entry.is_zero() || x[j].is_zero()) continue;
    GaussianRational term = QUORVATRINE_TRY(entry.checked_mul(x[j]));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  return sum;
}

Result<GaussianRational, WideError> GaussianMatrix::gram_entry(std::size_t a, std::size_t b) const {
  ensure(a < cols_ && b < cols_, "Gram entry outside the matrix");
  GaussianRational sum = GaussianRational::ZERO;
  for (std::size_t r = 0; r < rows_; ++r) {
    const GaussianRational& left = data_[r * cols_ + a];
    GaussianRational term;
    // On the diagonal the squared norm gives conj(z)·z directly as a real number, with no
    // conjugate to fail. A column (1 + i, 2) gives 2 + 4 = 6.
    if (a == b) {
      term = real(QUORVATRINE_TRY(left.norm_squared()));
    } else {
      GaussianRational conjugate = QUORVATRINE_TRY(left.conjugate());
      term = QUORVATRINE_TRY(conjugate.checked_mul(data_[r * cols_ + b]));
    }
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  return sum;
}

Result<HermitianMatrix, WideError> GaussianMatrix::gram_into(std::span<GaussianRational> out) const {
  std::size_t n = cols_;
  auto length = sizes::product(n, n);
  if (!length) return fail(WideError::Overflow);
  if (out.size() != *length) return fail(WideError::DimensionMismatch);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      GaussianRational entry = QUORVATRINE_TRY(gram_entry(i, j));
      // Each entry above the diagonal is computed once and mirrored. An error midway leaves the
      // output partly filled, and the output must not overlap the matrix data that later entries
      // still read.
      out[i * n + j] = entry;
      out[j * n + i] = QUORVATRINE_TRY(entry.conjugate());
    }
  }
  return HermitianMatrix::create(n, out);
}

Result<bool, WideError> GaussianMatrix::check_gram(const HermitianMatrix& gram) const {
  std::size_t n = cols_;
  if (gram.order() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      GaussianRational entry = QUORVATRINE_TRY(gram_entry(i, j));
      // Entries are compared row by row, so a difference returns false before a later entry can
      // overflow. The part below the diagonal follows from the Hermitian pattern.
      if (entry != gram.at(i, j)) return false;
    }
  }
  return true;
}

}  // namespace quorvatrine::exact_complex
