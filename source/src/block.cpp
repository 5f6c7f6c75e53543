/*
 * Copies entries between matrices and row-major slices by walking the flat output index and
 * turning it back into a row and column. Both functions first prove that the shapes agree and that
 * the output has exactly the needed length, and only then write. Entries are read through
 * matrix::entry.
 */
#include "block.hpp"

namespace quorvatrine::block {
namespace {

Result<std::size_t, Error> checked_size_sum(std::size_t a, std::size_t b) {
  auto sum = sizes::sum(a, b);
  if (!sum) return fail(Error::Overflow);
  return *sum;
}

}  // namespace

Result<void, Error> assemble(const RationalMatrix& a, const RationalMatrix& b, const RationalMatrix& c,
                             const RationalMatrix& d, std::span<Rational> out) {
  if (a.rows() != b.rows() || c.rows() != d.rows() || a.cols() != c.cols() || b.cols() != d.cols()) {
    return fail(Error::DimensionMismatch);
  }
  std::size_t total_rows = QUORVATRINE_TRY(checked_size_sum(a.rows(), c.rows()));
  std::size_t total_cols = QUORVATRINE_TRY(checked_size_sum(a.cols(), b.cols()));
  std::size_t count = QUORVATRINE_TRY(matrix::checked_size_product(total_rows, total_cols));
  if (out.size() != count) return fail(Error::DimensionMismatch);

  for (std::size_t t = 0; t < out.size(); ++t) {
    // The division is reached only when the output is non-empty, so total_cols is not zero here.
    std::size_t r = t / total_cols;
    std::size_t col = t % total_cols;
    bool top = r < a.rows();
    bool left = col < a.cols();
    const RationalMatrix& source = top ? (left ? a : b) : (left ? c : d);
    // With a 2×1 and b 2×2, total_cols is 3, so t = 7 gives row 2, column 1 and reads d at (0, 0).
    out[t] = QUORVATRINE_TRY(matrix::entry(source, top ? r : r - a.rows(), left ? col : col - a.cols()));
  }
  return {};
}

Result<void, Error> extract_into(const RationalMatrix& m, std::size_t row, std::size_t col, std::size_t rows,
                                 std::size_t cols, std::span<Rational> out) {
  std::size_t row_end = QUORVATRINE_TRY(checked_size_sum(row, rows));
  std::size_t col_end = QUORVATRINE_TRY(checked_size_sum(col, cols));
  // Ends may equal the matrix's sizes, so an empty block at the far edge is accepted. The checked
  // sums keep a huge offset from wrapping round into range.
  if (row_end > m.rows() || col_end > m.cols()) return fail(Error::DimensionMismatch);
  std::size_t count = QUORVATRINE_TRY(matrix::checked_size_product(rows, cols));
  if (out.size() != count) return fail(Error::DimensionMismatch);
  for (std::size_t t = 0; t < out.size(); ++t) {
    out[t] = QUORVATRINE_TRY(matrix::entry(m, row + t / cols, col + t % cols));
  }
  return {};
}

}  // namespace quorvatrine::block
