/*
 * Builds, prints and combines exact 128-bit fractions, and reads matrices of them through a
 * borrowed view. Division and comparison go to kernel functions, whose failures are translated to
 * this layer's own error; sums and powers chain checked operations and return at the first
 * failure, so no partial result gets out. Matrix callers use logical indices, and the transposed
 * flag is applied when an entry is located.
 */
#include "wide.hpp"

#include <array>

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

namespace kernel = arithmetic::rational128;

}  // namespace

WideError Rational128::translate(kernel::KernelFailure failure) {
  switch (failure) {
    case kernel::KernelFailure::Overflow:
      return WideError::Overflow;
    case kernel::KernelFailure::NonPositiveDenominator:
      return WideError::NonPositiveDenominator;
    case kernel::KernelFailure::DivisionByZero:
      return WideError::DivisionByZero;
    case kernel::KernelFailure::InvalidDomain:
      return WideError::InvalidDomain;
  }
  // The switch has no default, so a value outside the four named failures ends here instead of
  // passing as another error.
  throw InternalFault("unknown kernel failure");
}

// The sign test precedes the cast of the denominator to unsigned. For -6/4 the gcd is 2, giving
// -3/2; for 0/7 it is 7, giving 0/1, the one form of zero that equality relies on.
Result<Rational128, WideError> Rational128::create(i128 numerator, i128 denominator) {
  if (denominator < 1) return fail(WideError::NonPositiveDenominator);
  // g divides the positive denominator, so it fits and the divisions are exact.
  i128 g = static_cast<i128>(kernel::gcd(int128::magnitude(numerator), static_cast<u128>(denominator)));
  return Rational128(Raw{kernel::exact_quotient(numerator, g), kernel::exact_quotient(denominator, g)});
}

Result<Rational128, WideError> Rational128::checked_div(const Rational128& other) const {
  return from_kernel(kernel::div(raw_.n, raw_.d, other.raw_.n, other.raw_.d));
}

Result<Rational128, WideError> Rational128::checked_neg() const {
  // The lowest value has no positive counterpart in signed 128 bits.
  if (raw_.n == I128_MIN) return fail(WideError::Overflow);
  return Rational128(Raw{-raw_.n, raw_.d});
}

std::strong_ordering Rational128::cmp(const Rational128& other) const {
  return kernel::compare(raw_.n, raw_.d, other.raw_.n, other.raw_.d);
}

std::string_view text_in(std::span<char, RATIONAL128_TEXT_CAPACITY> storage, const Rational128& value) {
  char* end = storage.data() + storage.size();
  // Filled from the back, so the pieces go in reverse: for 2/15 first 15, then the slash, then 2.
  // The returned view points into storage and must not outlive it.
  char* start = end;
  if (!value.is_integer()) {
    start = int128::decimal_ending_at(start, value.denominator());
    *--start = '/';
  }
  start = int128::decimal_ending_at(start, value.numerator());
  return {start, static_cast<std::size_t>(end - start)};
}

std::string to_string(const Rational128& value) {
  std::array<char, RATIONAL128_TEXT_CAPACITY> storage;
  return std::string(text_in(storage, value));
}

void debug_write(debug::Writer& out, const Rational128& value) { out.tuple("Rational128", value.raw()); }

Result<Rational128, WideError> checked_dot(std::span<const Rational128> x, std::span<const Rational128> y) {
  std::size_t length = x.size() < y.size() ? x.size() : y.size();
  Rational128 sum = Rational128::ZERO;
  for (std::size_t k = 0; k < length; ++k) {
    auto product = QUORVATRINE_TRY(x[k].checked_mul(y[k]));
    sum = QUORVATRINE_TRY(sum.checked_add(product));
  }
  return sum;
}

std::size_t trimmed_length(std::span<const Rational128> coefficients) {
  std::size_t length = coefficients.size();
  while (length > 0 && coefficients[length - 1].is_zero()) --length;
  return length;
}

Result<Rational128, WideError> checked_pow(Rational128 base, std::uint64_t exponent) {
  Rational128 result = Rational128::ONE;
  while (exponent != 0) {
    if (exponent & 1) result = QUORVATRINE_TRY(result.checked_mul(base));
    exponent >>= 1;
    // The last squaring would go unused and could fail for nothing: 2^100 to the power 1 fits, its
    // square does not.
    if (exponent != 0) base = QUORVATRINE_TRY(base.checked_mul(base));
  }
  return result;
}

Result<Rational128Matrix, WideError> Rational128Matrix::create(std::size_t rows, std::size_t cols,
                                                               std::span<const Rational128> data) {
  // An unchecked product could wrap: with 64-bit sizes, 2^63 x 2 becomes 0 and would match an
  // empty slice.
  auto length = sizes::product(rows, cols);
  if (!length) return fail(WideError::Overflow);
  if (data.size() != *length) return fail(WideError::DimensionMismatch);
  return Rational128Matrix(data, rows, cols, false);
}

std::optional<Rational128> Rational128Matrix::get(std::size_t row, std::size_t col) const {
  if (row >= rows() || col >= cols()) return std::nullopt;
  std::size_t stored_row = transposed_ ? col : row;
  std::size_t stored_col = transposed_ ? row : col;
  // Stored 2 x 3 and viewed transposed, entry (2, 1) is stored row 1, column 2, so position 1*3 +
  // 2 = 5.
  std::size_t position = stored_row * cols_ + stored_col;
  if (position >= data_.size()) return std::nullopt;
  return data_[position];
}

void Rational128Matrix::fault(const char* what) { throw InternalFault(what); }

bool Rational128Matrix::is_symmetric() const {
  // A matrix is symmetric exactly when its transpose is, so the stored shape serves and the flag
  // is ignored.
  if (rows_ != cols_) return false;
  for (std::size_t i = 1; i < rows_; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (data_[i * cols_ + j] != data_[j * cols_ + i]) return false;
    }
  }
  return true;
}

Result<Rational128, WideError> Rational128Matrix::row_dot(std::size_t row, std::span<const Rational128> x) const {
  return checked_sum_of_products(
      0, x.size(), [&](std::size_t j) { return at(row, j); }, [&](std::size_t j) { return x[j]; });
}

Result<Rational128, WideError> Rational128Matrix::quadratic(std::span<const Rational128> x) const {
  if (rows() != cols() || rows() != x.size()) return fail(WideError::DimensionMismatch);
  Rational128 total = Rational128::ZERO;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The row sum is formed before x[i] is looked at, so it can overflow even where x[i] is 0.
    Rational128 row_sum = QUORVATRINE_TRY(row_dot(i, x));
    Rational128 term = QUORVATRINE_TRY(x[i].checked_mul(row_sum));
    total = QUORVATRINE_TRY(total.checked_add(term));
  }
  return total;
}

}  // namespace quorvatrine
