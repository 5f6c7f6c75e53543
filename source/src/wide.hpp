// The 128-bit exact layer: Rational128, WideError, the borrowed matrix view
// Rational128Matrix and the shared dot product checked_dot.
//
// Rational128 keeps its two 128-bit parts, the numerator signed and the
// denominator positive, in lowest terms, zero as 0/1 only, so two values are
// equal exactly when their fields are. Every operation is checked: a
// result, or any intermediate value on the way to it, that does not fit
// signed 128 bits is WideError::Overflow, never a wrapped or rounded value.
// The order is total and comparing never fails. Default construction gives 0.
//
// Rational128Matrix borrows caller storage row by row and can present its
// transpose; it never copies or allocates. Nothing in this file allocates
// except the text conversions.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "arithmetic/rational128.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine {

// The error of the 128-bit layer; higher modules wrap it unchanged. Its debug
// text is the variant name.
QUORVATRINE_FIELDLESS_ERROR(WideError,
                            (NonPositiveDenominator, "denominator must be positive"),
                            (DivisionByZero, "division by zero"),
                            (Overflow, "wide arithmetic capacity exceeded"),
                            (DimensionMismatch, "dimension mismatch"),
                            (InvalidDomain, "invalid mathematical domain"),
                            (InvalidScaling, "invalid exact scaling relation"));

class Rational128 {
 public:
  using Raw = arithmetic::rational128::Fraction;

  static const Rational128 ZERO;
  static const Rational128 ONE;

  constexpr Rational128() = default;

  // n/d in lowest terms; NonPositiveDenominator when d < 1 (a negative
  // denominator is refused, not normalised).
  static Result<Rational128, WideError> create(i128 numerator, i128 denominator);
  static constexpr Rational128 from_integer(i128 value) { return Rational128(Raw{value, 1}); }

  constexpr i128 numerator() const { return raw_.n; }
  constexpr i128 denominator() const { return raw_.d; }
  constexpr const Raw& raw() const { return raw_; }
  constexpr bool is_zero() const { return raw_.n == 0; }
  constexpr bool is_integer() const { return raw_.d == 1; }

  Result<Rational128, WideError> checked_add(const Rational128& other) const;
  Result<Rational128, WideError> checked_sub(const Rational128& other) const;
  Result<Rational128, WideError> checked_mul(const Rational128& other) const;
  Result<Rational128, WideError> checked_div(const Rational128& other) const;
  Result<Rational128, WideError> checked_neg() const;

  std::strong_ordering cmp(const Rational128& other) const;
  std::partial_ordering partial_cmp(const Rational128& other) const { return cmp(other); }

  friend constexpr bool operator==(const Rational128&, const Rational128&) = default;
  friend std::strong_ordering operator<=>(const Rational128& a, const Rational128& b) { return a.cmp(b); }

 private:
  constexpr explicit Rational128(Raw raw) : raw_(raw) {}
  // A kernel's reduced pair, or its failure translated to a WideError.
  static Result<Rational128, WideError> from_kernel(const arithmetic::rational128::KernelResult& answer);
  static WideError translate(arithmetic::rational128::KernelFailure failure);

  Raw raw_;
};

inline constexpr Rational128 Rational128::ZERO = Rational128::from_integer(0);
inline constexpr Rational128 Rational128::ONE = Rational128::from_integer(1);

// Addition, subtraction and multiplication are inline so that the kernels'
// 64-bit paths, which cannot fail, run without a call in the caller's loop.
// The kernels answer only reduced pairs with positive denominators, so a
// successful pair becomes a Rational128 without further checks.
inline Result<Rational128, WideError> Rational128::from_kernel(const arithmetic::rational128::KernelResult& answer) {
  if (!answer) return fail(translate(answer.error()));
  return Rational128(*answer);
}

inline Result<Rational128, WideError> Rational128::checked_add(const Rational128& other) const {
  if (*this == ZERO) return other;
  if (other == ZERO) return *this;
  return from_kernel(arithmetic::rational128::add_sub(raw_.n, raw_.d, other.raw_.n, other.raw_.d, false));
}

inline Result<Rational128, WideError> Rational128::checked_sub(const Rational128& other) const {
  if (other == ZERO) return *this;
  return from_kernel(arithmetic::rational128::add_sub(raw_.n, raw_.d, other.raw_.n, other.raw_.d, true));
}

inline Result<Rational128, WideError> Rational128::checked_mul(const Rational128& other) const {
  if (*this == ZERO || other == ZERO) return ZERO;
  return from_kernel(arithmetic::rational128::mul(raw_.n, raw_.d, other.raw_.n, other.raw_.d));
}

// "-6" for an integer, else "2/15".
std::string to_string(const Rational128& value);

// Room for the text of any Rational128.
inline constexpr std::size_t RATIONAL128_TEXT_CAPACITY = 2 * int128::DECIMAL_CAPACITY + 1;

// The text of to_string, written into `storage` without allocating.
std::string_view text_in(std::span<char, RATIONAL128_TEXT_CAPACITY> storage, const Rational128& value);

// Rational128(Rational128 { n: 3, d: 4 })
void debug_write(debug::Writer& out, const Rational128& value);

// Σ x[k]·y[k] over the shorter length, from 0 in increasing k; zero products
// are neither formed nor added. Overflow on the first failing step.
Result<Rational128, WideError> checked_dot(std::span<const Rational128> x, std::span<const Rational128> y);

// The length of a coefficient list without its trailing zeros: one past the
// last nonzero entry, 0 for the zero polynomial.
std::size_t trimmed_length(std::span<const Rational128> coefficients);

// base^exponent by square and multiply from the lowest exponent bit,
// squaring only while bits remain; 1 for exponent 0. Overflow on the first
// failing product.
Result<Rational128, WideError> checked_pow(Rational128 base, std::uint64_t exponent);

// Σ left(k)·right(k) for k in [begin, end), from 0 in increasing k, where
// left and right answer the k-th factors; the checked operations skip zero
// factors and zero terms. Overflow on the first failing step.
template <class Left, class Right>
Result<Rational128, WideError> checked_sum_of_products(std::size_t begin, std::size_t end, Left left, Right right) {
  Rational128 sum = Rational128::ZERO;
  for (std::size_t k = begin; k < end; ++k) {
    Rational128 term = QUORVATRINE_TRY(left(k).checked_mul(right(k)));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  return sum;
}

// A borrowed row-major view of `rows` x `cols` entries; with the transposed
// flag set it presents the transpose. rows() and cols() give the logical
// shape, get(i, j) the logical entry.
class Rational128Matrix {
 public:
  // Overflow when rows·cols does not fit a size, then DimensionMismatch when
  // the slice length differs from rows·cols.
  static Result<Rational128Matrix, WideError> create(std::size_t rows, std::size_t cols,
                                                      std::span<const Rational128> data);

  // The same storage presented transposed.
  Rational128Matrix transposed() const { return Rational128Matrix(data_, rows_, cols_, !transposed_); }

  std::size_t rows() const { return transposed_ ? cols_ : rows_; }
  std::size_t cols() const { return transposed_ ? rows_ : cols_; }
  std::size_t stored_rows() const { return rows_; }
  std::size_t stored_cols() const { return cols_; }
  bool is_transposed() const { return transposed_; }
  std::span<const Rational128> data() const { return data_; }

  // The logical entry (row, col); nothing outside the logical shape.
  std::optional<Rational128> get(std::size_t row, std::size_t col) const;
  // The logical entry (row, col) for indices already checked against the
  // shape; InternalFault outside it. Inline, as the kernels read every
  // entry through it.
  const Rational128& at(std::size_t row, std::size_t col) const {
    if (row >= rows() || col >= cols()) [[unlikely]] fault("matrix entry outside the view");
    std::size_t position = transposed_ ? col * cols_ + row : row * cols_ + col;
    if (position >= data_.size()) [[unlikely]] fault("matrix entry beyond the borrowed data");
    return data_[position];
  }
  // Square and equal to its transpose; 0 x 0 counts as symmetric.
  bool is_symmetric() const;
  // Σ_j A(row, j)·x[j] for j ascending over x, which is at most as long as
  // a row; InternalFault outside the shape, as at().
  Result<Rational128, WideError> row_dot(std::size_t row, std::span<const Rational128> x) const;
  // xᵀ A x; DimensionMismatch unless square of the order of x.
  Result<Rational128, WideError> quadratic(std::span<const Rational128> x) const;

 private:
  Rational128Matrix(std::span<const Rational128> data, std::size_t rows, std::size_t cols, bool transposed)
      : data_(data), rows_(rows), cols_(cols), transposed_(transposed) {}
  // Throws InternalFault(what); out of line, off the entry path.
  [[noreturn]] static void fault(const char* what);

  std::span<const Rational128> data_;
  std::size_t rows_;
  std::size_t cols_;
  bool transposed_;
};

}  // namespace quorvatrine
