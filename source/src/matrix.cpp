/*
 * Turns flat slices into bounds-checked reads by row and column, and computes exact quadratic
 * forms and products from them. Both create functions pass through check_shape, and both get
 * functions go through stored_index, so a position is turned into a storage index in one place.
 * The rational quadratic form and mul_into are built on product_entry, which reads through entry.
 * There an empty optional becomes an error, which QUORVATRINE_TRY hands up to the caller.
 */
#include "matrix.hpp"

#include "numeric.hpp"

namespace quorvatrine {
namespace matrix {

Result<std::size_t, Error> checked_size_product(std::size_t a, std::size_t b) {
  auto product = sizes::product(a, b);
  if (!product) return fail(Error::Overflow);
  return *product;
}

Result<std::int64_t, Error> entry(const Matrix& view, std::size_t row, std::size_t col) {
  auto value = view.get(row, col);
  if (!value) return fail(Error::DimensionMismatch);
  return *value;
}

Result<Rational, Error> entry(const RationalMatrix& view, std::size_t row, std::size_t col) {
  auto value = view.get(row, col);
  if (!value) return fail(Error::DimensionMismatch);
  return *value;
}

Result<Rational, Error> product_entry(const RationalMatrix& a, const RationalMatrix& b, std::size_t row,
                                      std::size_t col) {
  // With a.cols() of 0 the loop never runs and the result is zero. The bound comes from a alone,
  // so callers must match it to b.rows() first: surplus rows of b would go unread.
  Rational sum = Rational::ZERO;
  for (std::size_t t = 0; t < a.cols(); ++t) {
    Rational left = QUORVATRINE_TRY(entry(a, row, t));
    Rational right = QUORVATRINE_TRY(entry(b, t, col));
    Rational product = QUORVATRINE_TRY(left.checked_mul(right));
    sum = QUORVATRINE_TRY(sum.checked_add(product));
  }
  return sum;
}

}  // namespace matrix

namespace {

// Square, and every entry below the diagonal equals its mirror; true for 0×0.
template <class View>
bool symmetric(const View& view) {
  // The loop alone cannot reject a 2×3 view: it would compare only (1, 0) with (0, 1) and never
  // look at column 2.
  if (view.rows() != view.cols()) return false;
  // Row 0 has nothing left of the diagonal, so the scan starts at row 1. For order 3 the compared
  // pairs start from (1, 0), (2, 0) and (2, 1).
  for (std::size_t i = 1; i < view.rows(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (view.get(i, j) != view.get(j, i)) return false;
    }
  }
  return true;
}

// The shape check shared by both views.
Result<void, Error> check_shape(std::size_t rows, std::size_t cols, std::size_t length) {
  // The product must be checked before it is compared. With a 64-bit size, 2^32 × 2^32 would wrap
  // to 0 and match an empty slice.
  std::size_t count = QUORVATRINE_TRY(matrix::checked_size_product(rows, cols));
  if (count != length) return fail(Error::DimensionMismatch);
  return {};
}

// Index of stored entry (row, col), or nothing outside the stored shape or
// beyond the slice.
std::optional<std::size_t> stored_index(std::size_t rows, std::size_t cols, std::size_t length,
                                        std::size_t row, std::size_t col) {
  // Testing the final index is not enough: in a 2×3 shape, (0, 3) would give index 3, which
  // belongs to (1, 0). These bounds also keep the index below rows·cols, which check_shape has
  // shown to fit.
  if (row >= rows || col >= cols) return std::nullopt;
  std::size_t index = row * cols + col;
  if (index >= length) return std::nullopt;
  return index;
}

}  // namespace

Result<Matrix, Error> Matrix::create(std::size_t rows, std::size_t cols, std::span<const std::int64_t> data) {
  QUORVATRINE_TRY(check_shape(rows, cols, data.size()));
  return Matrix(rows, cols, data);
}

std::optional<std::int64_t> Matrix::get(std::size_t row, std::size_t col) const {
  auto index = stored_index(rows_, cols_, data_.size(), row, col);
  if (!index) return std::nullopt;
  return data_[*index];
}

std::optional<std::span<const std::int64_t>> Matrix::row(std::size_t row) const {
  if (row >= rows_) return std::nullopt;
  // In range because create made the slice rows·cols long: row 1 of a 2×3 matrix starts at 3 and
  // ends at 6. A matrix with rows but no columns gives an empty span, not nullopt.
  return data_.subspan(row * cols_, cols_);
}

bool Matrix::is_symmetric() const { return symmetric(*this); }

Result<i128, Error> Matrix::quadratic(std::span<const std::int64_t> x) const {
  if (rows_ != cols_ || x.size() != rows_) return fail(Error::DimensionMismatch);
  i128 total = 0;
  for (std::size_t i = 0; i < rows_; ++i) {
    i128 row_sum = 0;
    for (std::size_t j = 0; j < cols_; ++j) {
      std::int64_t a = QUORVATRINE_TRY(matrix::entry(*this, i, j));
      // Widening a first makes the product exact: two 64-bit factors reach at most 2^126 in
      // magnitude. Only the running sum can overflow, so only the addition is checked.
      row_sum = QUORVATRINE_TRY(numeric::add(row_sum, i128{a} * x[j]));
    }
    // The row sum may already be close to 128 bits, so this multiplication is checked too. For A =
    // [2 1; 1 3] and x = (1, 2) the row sums are 4 and 7, and the total is 1·4 + 2·7 = 18.
    i128 term = QUORVATRINE_TRY(numeric::mul(x[i], row_sum));
    total = QUORVATRINE_TRY(numeric::add(total, term));
  }
  return total;
}

Result<RationalMatrix, Error> RationalMatrix::create(std::size_t rows, std::size_t cols,
                                                   std::span<const Rational> data) {
  QUORVATRINE_TRY(check_shape(rows, cols, data.size()));
  return RationalMatrix(rows, cols, data, false);
}

// rows_ and cols_ stay the stored sizes; swapping them here as well would undo the flag.
// Transposing twice gives back the first view.
RationalMatrix RationalMatrix::transpose() const { return RationalMatrix(rows_, cols_, data_, !transposed_); }

std::optional<Rational> RationalMatrix::get(std::size_t row, std::size_t col) const {
  // Swapping the request, not the shape, keeps the bounds tests on stored sizes. A stored 2×3 read
  // as 3×2 answers get(2, 1) from stored (1, 2), index 5.
  auto index = transposed_ ? stored_index(rows_, cols_, data_.size(), col, row)
                           : stored_index(rows_, cols_, data_.size(), row, col);
  if (!index) return std::nullopt;
  return data_[*index];
}

bool RationalMatrix::is_symmetric() const { return symmetric(*this); }

Result<Rational, Error> RationalMatrix::quadratic(std::span<const Rational> x) const {
  std::size_t n = rows();
  if (n != cols() || x.size() != n) return fail(Error::DimensionMismatch);
  // Viewing x as an n×1 matrix lets product_entry at column 0 produce the row sum.
  RationalMatrix column = QUORVATRINE_TRY(create(n, 1, x));
  Rational total = Rational::ZERO;
  for (std::size_t i = 0; i < n; ++i) {
    Rational row_sum = QUORVATRINE_TRY(matrix::product_entry(*this, column, i, 0));
    Rational term = QUORVATRINE_TRY(x[i].checked_mul(row_sum));
    total = QUORVATRINE_TRY(total.checked_add(term));
  }
  return total;
}

Result<void, Error> RationalMatrix::mul_into(const RationalMatrix& other, std::span<Rational> out) const {
  std::size_t m = rows();
  std::size_t k = cols();
  std::size_t n = other.cols();
  if (k != other.rows()) return fail(Error::DimensionMismatch);
  std::size_t count = QUORVATRINE_TRY(matrix::checked_size_product(m, n));
  if (out.size() != count) return fail(Error::DimensionMismatch);
  for (std::size_t r = 0; r < m; ++r) {
    // Operands are still read while out is filled, so out must not share their storage. If k is 0,
    // every entry written is zero.
    for (std::size_t c = 0; c < n; ++c) out[r * n + c] = QUORVATRINE_TRY(matrix::product_entry(*this, other, r, c));
  }
  return {};
}

}  // namespace quorvatrine
