#include "block.hpp"

namespace quorvatrine::block {
namespace {

Result<std::size_t, Error> checked_size_sum(std::size_t a, std::size_t b) {
  std::size_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return fail(Error::Overflow);
  return sum;
}

}  // namespace

Result<void, Error> assemble(const RationalMatrix& a, const RationalMatrix& b, const RationalMatrix& c,
                             const RationalMatrix& d, std::span<Rational> out) {
  if (a.rows() != b.rows() || c.rows() != d.rows() || a.cols() != c.cols() || b.cols() != d.cols()) {
    return fail(Error::DimensionMismatch);
  }
  auto total_rows = checked_size_sum(a.rows(), c.rows());
  if (!total_rows) return fail(total_rows.error());
  auto total_cols = checked_size_sum(a.cols(), b.cols());
  if (!total_cols) return fail(total_cols.error());
  auto count = matrix::checked_size_product(*total_rows, *total_cols);
  if (!count) return fail(count.error());
  if (out.size() != *count) return fail(Error::DimensionMismatch);

  for (std::size_t t = 0; t < out.size(); ++t) {
    std::size_t r = t / *total_cols;
    std::size_t col = t % *total_cols;
    bool top = r < a.rows();
    bool left = col < a.cols();
    const RationalMatrix& source = top ? (left ? a : b) : (left ? c : d);
    auto value = matrix::entry(source, top ? r : r - a.rows(), left ? col : col - a.cols());
    if (!value) return fail(value.error());
    out[t] = *value;
  }
  return {};
}

Result<void, Error> extract_into(const RationalMatrix& m, std::size_t row, std::size_t col, std::size_t rows,
                                 std::size_t cols, std::span<Rational> out) {
  auto row_end = checked_size_sum(row, rows);
  if (!row_end) return fail(row_end.error());
  auto col_end = checked_size_sum(col, cols);
  if (!col_end) return fail(col_end.error());
  if (*row_end > m.rows() || *col_end > m.cols()) return fail(Error::DimensionMismatch);
  auto count = matrix::checked_size_product(rows, cols);
  if (!count) return fail(count.error());
  if (out.size() != *count) return fail(Error::DimensionMismatch);
  for (std::size_t t = 0; t < out.size(); ++t) {
    auto value = matrix::entry(m, row + t / cols, col + t % cols);
    if (!value) return fail(value.error());
    out[t] = *value;
  }
  return {};
}

}  // namespace quorvatrine::block
