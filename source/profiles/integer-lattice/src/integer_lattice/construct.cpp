#include "integer_lattice/construct.hpp"

#include <algorithm>
#include <cstdint>

namespace quorvatrine::integer_lattice {
namespace {

using Kind = ElementaryOperation::Kind;

// The entries of one row or column of a row-major matrix: index i of line
// `line` sits at line_start + i * step.
struct Lines {
  std::span<i128> data;
  std::size_t length;      // entries per line
  std::size_t line_step;   // distance between the starts of two lines
  std::size_t entry_step;  // distance between two entries of a line

  i128& at(std::size_t line, std::size_t i) const { return data[line * line_step + i * entry_step]; }
};

Lines lines_of(std::span<i128> matrix, std::size_t rows, std::size_t cols, OperationSide side) {
  if (side == OperationSide::Rows) return Lines{matrix, cols, cols, 1};
  return Lines{matrix, rows, 1, cols};
}

// target := target - multiplier * source, or + when `add`. A zero source
// entry leaves its target as it is. When the multiplier and both entries fit
// 64 bits the product is at most 2^126 in magnitude and the result below
// 2^127, so neither needs a check; any other entry is checked.
LatticeResult<void> combine(const Lines& lines, std::size_t target, std::size_t source, i128 multiplier, bool add) {
  const bool narrow_multiplier = int128::fits_64(multiplier);
  for (std::size_t i = 0; i < lines.length; ++i) {
    const i128 s = lines.at(source, i);
    if (s == 0) continue;
    i128& t = lines.at(target, i);
    if (narrow_multiplier && int128::fits_64(s) && int128::fits_64(t)) {
      const i128 product = static_cast<i128>(static_cast<std::int64_t>(multiplier)) * static_cast<std::int64_t>(s);
      t = add ? t + product : t - product;
      continue;
    }
    auto product = int128::mul(multiplier, s);
    if (!product) return fail(LatticeError::Capacity);
    auto next = add ? int128::add(t, *product) : int128::sub(t, *product);
    if (!next) return fail(LatticeError::Capacity);
    t = *next;
  }
  return {};
}

LatticeResult<void> apply_lines(const Lines& lines, const ElementaryOperation& operation, bool inverse) {
  switch (operation.kind()) {
    case Kind::Swap: {
      const SwapStep& swap = operation.get<Kind::Swap>();
      for (std::size_t i = 0; i < lines.length; ++i) std::swap(lines.at(swap.first, i), lines.at(swap.second, i));
      return {};
    }
    case Kind::Negate: {
      const std::size_t line = operation.get<Kind::Negate>().index;
      for (std::size_t i = 0; i < lines.length; ++i) {
        auto negated = int128::neg(lines.at(line, i));
        if (!negated) return fail(LatticeError::Capacity);
        lines.at(line, i) = *negated;
      }
      return {};
    }
    case Kind::AddMultiple: {
      const AddMultipleStep& add = operation.get<Kind::AddMultiple>();
      // On the inverse the roles of the two indices swap and the sign turns.
      if (inverse) return combine(lines, add.source, add.target, add.multiplier, true);
      return combine(lines, add.target, add.source, add.multiplier, false);
    }
  }
  throw InternalFault("elementary operation without a kind");
}

// A swap of a line with itself and a multiple of 0 change nothing, so they
// are skipped without charge.
bool changes_nothing(const ElementaryOperation& operation) {
  switch (operation.kind()) {
    case Kind::Swap:
      return operation.get<Kind::Swap>().first == operation.get<Kind::Swap>().second;
    case Kind::Negate:
      return false;
    case Kind::AddMultiple:
      return operation.get<Kind::AddMultiple>().multiplier == 0;
  }
  throw InternalFault("elementary operation without a kind");
}

OperationSide other_side(OperationSide side) {
  return side == OperationSide::Rows ? OperationSide::Columns : OperationSide::Rows;
}

// The state of one construction: the working matrix, the transform and its
// inverse on each side, and the remaining work.
class Construction {
 public:
  Construction(std::span<i128> work, std::size_t rows, std::size_t cols, std::span<i128> left,
               std::span<i128> left_inverse, std::span<i128> right, std::span<i128> right_inverse,
               std::uint64_t work_limit)
      : work_(work),
        rows_(rows),
        cols_(cols),
        left_(left),
        left_inverse_(left_inverse),
        right_(right),
        right_inverse_(right_inverse),
        remaining_(work_limit) {}

  i128 at(std::size_t i, std::size_t j) const { return work_[i * cols_ + j]; }

  // Charges and applies one operation to the working matrix, the transform
  // of its side and that transform's inverse, in this order.
  Result<void, ConstructError> apply(OperationSide side, const ElementaryOperation& operation) {
    if (changes_nothing(operation)) return {};
    if (remaining_ == 0) return fail(ConstructError::work_limit());
    --remaining_;
    const bool rows = side == OperationSide::Rows;
    const std::size_t order = rows ? rows_ : cols_;
    auto step = [&](std::span<i128> matrix, std::size_t r, std::size_t c, OperationSide on, bool inverse)
        -> Result<void, ConstructError> {
      QUORVATRINE_TRY_AS(ConstructError::lattice, apply_lines(lines_of(matrix, r, c, on), operation, inverse));
      return {};
    };
    QUORVATRINE_TRY(step(work_, rows_, cols_, side, false));
    QUORVATRINE_TRY(step(rows ? left_ : right_, order, order, side, false));
    QUORVATRINE_TRY(step(rows ? left_inverse_ : right_inverse_, order, order, other_side(side), true));
    return {};
  }

 private:
  std::span<i128> work_;
  std::size_t rows_;
  std::size_t cols_;
  std::span<i128> left_;
  std::span<i128> left_inverse_;
  std::span<i128> right_;
  std::span<i128> right_inverse_;
  std::uint64_t remaining_;
};

void set_identity(std::span<i128> matrix, std::size_t order) {
  std::fill(matrix.begin(), matrix.end(), 0);
  for (std::size_t i = 0; i < order; ++i) matrix[i * order + i] = 1;
}

// Capacity when order * order overflows, DimensionMismatch when either
// slice is not of that length.
Result<void, ConstructError> check_square(std::span<i128> first, std::span<i128> second, std::size_t order) {
  auto length = sizes::product(order, order);
  if (!length) return fail(ConstructError::lattice(LatticeError::Capacity));
  if (first.size() != *length || second.size() != *length) {
    return fail(ConstructError::lattice(LatticeError::DimensionMismatch));
  }
  return {};
}

// The quotient rounded toward zero, for a positive divisor: in 64 bits when
// both fit, as the entries of these eliminations nearly always do.
i128 truncated_quotient(i128 value, i128 divisor) {
  if (int128::fits_64(value) && int128::fits_64(divisor)) {
    return static_cast<std::int64_t>(value) / static_cast<std::int64_t>(divisor);
  }
  return value / divisor;
}

// The remainder of truncated division by a positive divisor. The product of
// the quotient and the divisor is at most the value in magnitude, so it fits.
i128 truncated_remainder(i128 value, i128 divisor) { return value - truncated_quotient(value, divisor) * divisor; }

// The quotient rounded down, for a positive divisor.
i128 floor_quotient(i128 value, i128 divisor) {
  i128 q = truncated_quotient(value, divisor);
  return truncated_remainder(value, divisor) < 0 ? q - 1 : q;
}

}  // namespace

LatticeResult<void> apply_operation(std::span<i128> matrix, std::size_t rows, std::size_t cols, OperationSide side,
                                    const ElementaryOperation& operation) {
  return apply_lines(lines_of(matrix, rows, cols, side), operation, false);
}

namespace construct {

Result<std::size_t, ConstructError> smith_certificate(const IntegerMatrix& matrix, const SmithScratch& scratch,
                                                      std::span<i128> work, std::uint64_t work_limit) {
  const std::size_t m = matrix.rows;
  const std::size_t n = matrix.cols;
  const std::size_t order = std::min(m, n);
  QUORVATRINE_TRY(check_square(scratch.left, scratch.left_inverse, m));
  QUORVATRINE_TRY(check_square(scratch.right, scratch.right_inverse, n));
  if (scratch.diagonal.size() != order || work.size() != matrix.data.size()) {
    return fail(ConstructError::lattice(LatticeError::DimensionMismatch));
  }

  set_identity(scratch.left, m);
  set_identity(scratch.left_inverse, m);
  set_identity(scratch.right, n);
  set_identity(scratch.right_inverse, n);
  std::copy(matrix.data.begin(), matrix.data.end(), work.begin());
  std::fill(scratch.diagonal.begin(), scratch.diagonal.end(), 0);

  Construction w(work, m, n, scratch.left, scratch.left_inverse, scratch.right, scratch.right_inverse, work_limit);
  for (std::size_t f = 0; f < order; ++f) {
    // The first nonzero entry of the trailing block, row by row.
    std::size_t e = m, i = n;
    for (std::size_t row = f; row < m && e == m; ++row) {
      for (std::size_t col = f; col < n; ++col) {
        if (w.at(row, col) != 0) {
          e = row;
          i = col;
          break;
        }
      }
    }
    if (e == m) return f;
    QUORVATRINE_TRY(w.apply(OperationSide::Rows, ElementaryOperation::swap(f, e)));
    QUORVATRINE_TRY(w.apply(OperationSide::Columns, ElementaryOperation::swap(f, i)));

    i128 p = 0;
    while (true) {
      if (w.at(f, f) < 0) QUORVATRINE_TRY(w.apply(OperationSide::Rows, ElementaryOperation::negate(f)));
      p = w.at(f, f);
      bool swapped = false;
      for (std::size_t j = f + 1; j < m && !swapped; ++j) {
        if (w.at(j, f) == 0) continue;
        QUORVATRINE_TRY(
            w.apply(OperationSide::Rows, ElementaryOperation::add_multiple(j, f, truncated_quotient(w.at(j, f), p))));
        if (w.at(j, f) != 0) {
          QUORVATRINE_TRY(w.apply(OperationSide::Rows, ElementaryOperation::swap(f, j)));
          swapped = true;
        }
      }
      if (swapped) continue;
      for (std::size_t k = f + 1; k < n && !swapped; ++k) {
        if (w.at(f, k) == 0) continue;
        QUORVATRINE_TRY(w.apply(OperationSide::Columns,
                                ElementaryOperation::add_multiple(k, f, truncated_quotient(w.at(f, k), p))));
        if (w.at(f, k) != 0) {
          QUORVATRINE_TRY(w.apply(OperationSide::Columns, ElementaryOperation::swap(f, k)));
          swapped = true;
        }
      }
      if (swapped) continue;
      if (p == 1) break;
      // An entry the pivot does not divide: row f gains its row and the
      // reduction starts again with a smaller pivot.
      bool gained = false;
      for (std::size_t l = f + 1; l < m && !gained; ++l) {
        for (std::size_t k = f + 1; k < n; ++k) {
          if (truncated_remainder(w.at(l, k), p) != 0) {
            QUORVATRINE_TRY(w.apply(OperationSide::Rows, ElementaryOperation::add_multiple(f, l, -1)));
            gained = true;
            break;
          }
        }
      }
      if (!gained) break;
    }
    scratch.diagonal[f] = p;
  }
  return order;
}

Result<std::size_t, ConstructError> hermite_certificate(const IntegerMatrix& matrix, const HermiteScratch& scratch,
                                                        std::span<i128> work, std::uint64_t work_limit) {
  const std::size_t m = matrix.rows;
  const std::size_t n = matrix.cols;
  QUORVATRINE_TRY(check_square(scratch.left, scratch.left_inverse, m));
  if (work.size() != matrix.data.size()) return fail(ConstructError::lattice(LatticeError::DimensionMismatch));

  set_identity(scratch.left, m);
  set_identity(scratch.left_inverse, m);
  std::copy(matrix.data.begin(), matrix.data.end(), work.begin());

  Construction w(work, m, n, scratch.left, scratch.left_inverse, {}, {}, work_limit);
  const auto rows = OperationSide::Rows;
  std::size_t e = 0;
  for (std::size_t j = 0; e < m && j < n; ++j) {
    std::size_t i = e;
    while (i < m && w.at(i, j) == 0) ++i;
    if (i == m) continue;
    QUORVATRINE_TRY(w.apply(rows, ElementaryOperation::swap(e, i)));

    i128 p = 0;
    bool swapped = true;
    while (swapped) {
      if (w.at(e, j) < 0) QUORVATRINE_TRY(w.apply(rows, ElementaryOperation::negate(e)));
      p = w.at(e, j);
      swapped = false;
      for (std::size_t k = e + 1; k < m && !swapped; ++k) {
        if (w.at(k, j) == 0) continue;
        QUORVATRINE_TRY(w.apply(rows, ElementaryOperation::add_multiple(k, e, truncated_quotient(w.at(k, j), p))));
        if (w.at(k, j) != 0) {
          QUORVATRINE_TRY(w.apply(rows, ElementaryOperation::swap(e, k)));
          swapped = true;
        }
      }
    }
    for (std::size_t l = 0; l < e; ++l) {
      QUORVATRINE_TRY(w.apply(rows, ElementaryOperation::add_multiple(l, e, floor_quotient(w.at(l, j), p))));
    }
    ++e;
  }
  return e;
}

}  // namespace construct

LatticeResult<std::optional<std::size_t>> HermiteCertificate::verify(const IntegerMatrix& matrix) const {
  const std::size_t m = matrix.rows;
  const std::size_t n = matrix.cols;
  if (left.rows != m || left.cols != m || left_inverse.rows != m || left_inverse.cols != m || form.rows != m ||
      form.cols != n) {
    return fail(LatticeError::DimensionMismatch);
  }
  const std::optional<std::size_t> rejected;

  // Nonzero rows first, pivots positive in strictly increasing columns, the
  // entries above a pivot in 0 .. pivot - 1.
  std::size_t rank = 0;
  std::size_t next_column = 0;
  bool zero_seen = false;
  for (std::size_t i = 0; i < m; ++i) {
    std::size_t c = 0;
    while (c < n && form.at(i, c) == 0) ++c;
    if (c == n) {
      zero_seen = true;
      continue;
    }
    if (zero_seen || c < next_column) return rejected;
    i128 pivot = form.at(i, c);
    if (pivot <= 0) return rejected;
    for (std::size_t above = 0; above < i; ++above) {
      if (static_cast<u128>(form.at(above, c)) >= static_cast<u128>(pivot)) return rejected;
    }
    next_column = c + 1;
    ++rank;
  }

  if (!QUORVATRINE_TRY(is_identity_product(left, left_inverse))) return rejected;
  bool transformed = QUORVATRINE_TRY(MatrixProduct(left, matrix).visit_entries(
      [&](std::size_t d, std::size_t k, i128 entry) { return entry == form.at(d, k); }));
  if (!transformed) return rejected;
  return std::optional<std::size_t>(rank);
}

}  // namespace quorvatrine::integer_lattice
