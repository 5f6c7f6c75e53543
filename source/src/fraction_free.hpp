// Unchecked steps of fraction-free elimination in signed 128-bit integers,
// for the rank, minor, congruence and LU kernels once they have proved that
// a step cannot overflow, the shared prefix of Gaussian elimination on
// rationals that runs on them, and checked sums of products of rationals
// taken in integers where their bounds allow.
//
// A fraction-free step replaces each entry a of the block below and right of
// a pivot P by (P·a − l·u) / p, l and u being the entries in the pivot's
// column and row and p the previous pivot, which divides the difference
// exactly. When every entry of the block, its column and its row is below
// 2^63 in magnitude (NARROW_BITS), both products are below 2^126 and their
// difference below 2^127, so the step needs no overflow check at all; below
// 2^31 (SMALL_BITS) the whole step fits 64 bits. The division multiplies by
// the inverse of the divisor's odd part and proves each quotient exact, by
// one product or by a bound, before it is used; anything else goes to a
// real division. The callers decide the bounds from the bit lengths they
// track and keep their checked forms for every other step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine::fraction_free {

using int128::NARROW_BITS;
// The largest bit length of a factor whose products stay below 2^62, so
// that a difference of two such fits 64 bits.
inline constexpr int SMALL_BITS = 31;

// Whether the denominator d is 1 or `multiple`, the two cases that change
// nothing, and which of them.
struct CommonDenominator {
  bool common;
  bool equals_multiple;
};
inline CommonDenominator common_denominator(u128 d, u128 multiple) {
  // No branch: the cases come in no learnable pattern, and `d == 1 || d == multiple` measured up to 30% slower.
  auto low = static_cast<std::uint64_t>(d);
  auto high = static_cast<std::uint64_t>(d >> 64);
  std::uint64_t from_one = (low ^ 1) | high;
  std::uint64_t from_multiple =
      (low ^ static_cast<std::uint64_t>(multiple)) | (high ^ static_cast<std::uint64_t>(multiple >> 64));
  return {(from_one < from_multiple ? from_one : from_multiple) == 0, from_multiple == 0};
}

// Makes `multiple` the least common multiple of itself and the positive d;
// false when that would need more than NARROW_BITS. Common multiples of
// denominators kept this narrow multiply below 2^126. Most denominators are
// 1 or the multiple itself, which change nothing.
bool widen_multiple(u128& multiple, i128 d);
inline bool narrow_multiple(u128& multiple, i128 d) {
  if (common_denominator(static_cast<u128>(d), multiple).common) [[likely]] return true;
  return widen_multiple(multiple, d);
}

// The multiple over a positive denominator that divides it; most equal it
// or are 1. The division is kept out of line, where it does not take
// registers from the loops that scale entries.
i128 divided_multiple(i128 multiple, i128 d);
inline i128 scale_of(i128 multiple, i128 d) {
  CommonDenominator kind = common_denominator(static_cast<u128>(d), static_cast<u128>(multiple));
  if (kind.common) [[likely]] return kind.equals_multiple ? 1 : multiple;
  return divided_multiple(multiple, d);
}

// Whether numerator / denominator (denominator nonzero, of either sign) is
// `value`: by cross products when they fit, else by reducing the fraction.
bool same_value(i128 numerator, i128 denominator, const Rational128& value);

// Exact division by a divisor d = 2^s·o below 2^63, o odd, for quotients
// below 2^63: the low half of n / 2^s times the inverse of o modulo 2^64 is
// then the quotient, which one product confirms. A plain value, so that the
// loops dividing by it keep it in registers.
struct NarrowDivisor {
  std::int64_t divisor;
  int shift;
  std::uint64_t inverse;
  // 2^(63 − bits of o) − 1: a candidate at most this large times o is below 2^63.
  std::uint64_t bias;

  // False when d does not divide n or the quotient is not narrow.
  bool divide(i128 n, std::int64_t& quotient) const {
    auto low = static_cast<std::uint64_t>(n);
    auto high = static_cast<std::uint64_t>(static_cast<u128>(n) >> 64);
    // The low half of n / 2^s; s < 64 as d fits 64 bits.
    std::uint64_t shifted = (low >> shift) | ((high << 1) << (63 - shift));
    auto candidate = static_cast<std::int64_t>(shifted * inverse);
    auto back = static_cast<u128>(int128::narrow_product(candidate, divisor));
    if (static_cast<std::uint64_t>(back) != low || static_cast<std::uint64_t>(back >> 64) != high) return false;
    quotient = candidate;
    return true;
  }

  // The same for |n| < 2^63, all in 64 bits: the candidate times o is
  // congruent to n / 2^s modulo 2^64, so when both are below 2^63 they are
  // equal. False does not mean d does not divide n.
  bool divide_small(std::int64_t n, std::int64_t& quotient) const {
    if ((static_cast<std::uint64_t>(n) & ((std::uint64_t{1} << shift) - 1)) != 0) return false;
    std::uint64_t candidate = static_cast<std::uint64_t>(n >> shift) * inverse;
    if (candidate + bias > 2 * bias) return false;
    quotient = static_cast<std::int64_t>(candidate);
    return true;
  }
};

// Exact division by one fixed nonzero divisor d = 2^s·o, o odd, without a
// division instruction in the common case: for n = 2^s·m, the quotient m / o
// is m times the inverse of o modulo 2^128 whenever o divides m. A candidate
// q whose product with o is provably below 2^127 in magnitude cannot have
// wrapped, so q·o = m and q is the exact quotient; otherwise the ordinary
// division decides. The precondition is that of int128::quotient_if_divisible.
class ExactDivisor {
 public:
  explicit ExactDivisor(i128 divisor);

  // Writes n / d to `quotient` and answers true when d divides n; answers
  // false otherwise. (An out parameter keeps the quotient in registers.)
  bool divide(i128 n, i128& quotient) const;

  bool is_one() const { return divisor_ == 1; }
  // The narrow form, for a divisor below 2^63.
  std::optional<NarrowDivisor> narrow() const { return narrow_; }

 private:
  i128 divisor_;
  int shift_ = 0;
  i128 odd_ = 1;
  // The inverse of o modulo 2^64.
  std::uint64_t narrow_inverse_ = 1;
  std::optional<NarrowDivisor> narrow_;
};

// A row-major matrix of signed 128-bit integers in caller storage.
struct IntegerCells {
  using Entry = i128;
  i128* data;
  std::size_t stride;

  static i128 read(const i128& entry) { return entry; }
  static void write(i128& entry, i128 value) { entry = value; }
  i128 get(std::size_t row, std::size_t col) const { return data[row * stride + col]; }
  void set(std::size_t row, std::size_t col, i128 value) const { data[row * stride + col] = value; }
};

// Entries of rationals held as integers over 1 while a block of them is
// eliminated fraction-free.
struct RationalCells {
  using Entry = Rational128;
  Rational128* data;
  std::size_t stride;

  static i128 read(const Rational128& entry) { return entry.numerator(); }
  static void write(Rational128& entry, i128 value) { entry = Rational128::from_integer(value); }
  i128 get(std::size_t row, std::size_t col) const { return read(data[row * stride + col]); }
  void set(std::size_t row, std::size_t col, i128 value) const { write(data[row * stride + col], value); }
};

// What a step leaves in the pivot's column below it: 0.
struct ZeroColumn {
  template <class Cells>
  void operator()(const Cells& cells, std::size_t row, std::size_t col, i128 /*lead*/, i128 /*pivot*/) const {
    cells.set(row, col, 0);
  }
};

// The shape of a step: the whole block below and right of the pivot, or,
// for a symmetric matrix with the pivot on the diagonal, the upper triangle
// of that block alone. An Upper step reads each row's lead from the pivot
// row, its mirror, and leaves the strictly lower triangle of the remaining
// block as it was: the caller brings it up to date with mirror_upper before
// anything reads it.
enum class Block : std::uint8_t { Full, Upper };

// Copies the upper triangle of the block from row and column `from` on to
// its lower triangle, for cells of an n x n matrix.
template <class Cells>
void mirror_upper(const Cells& cells, std::size_t n, std::size_t from) {
  for (std::size_t i = from; i < n; ++i) {
    for (std::size_t c = i + 1; c < n; ++c) cells.data[c * cells.stride + i] = cells.data[i * cells.stride + c];
  }
}

// The unchecked step on the rows below `row` and the columns right of `col`
// of a matrix with `rows` rows and `cols` columns, the pivot at (row, col);
// `finish` then writes the pivot's column below it (ZeroColumn: 0). Every
// entry of the rows from `row` on and the columns from `col` on must be
// below 2^NARROW_BITS; `active` is the bitwise or of their magnitudes, and
// when it is below 2^SMALL_BITS the step runs in 64 bits. Answers the
// bitwise or of the magnitudes written, which bounds the next step's block,
// or nothing when a difference is not divisible by the previous pivot (the
// block is then partly written). Kept out of line: inlined into its callers
// it loses registers to them.
template <Block Shape = Block::Full, class Cells, class Finish = ZeroColumn>
[[gnu::noinline]] std::optional<u128> narrow_step(const Cells& cells, std::size_t rows, std::size_t cols,
                                                  std::size_t row, std::size_t col, const ExactDivisor& previous,
                                                  u128 active, Finish finish = {}) {
  // Rows are walked by pointer from local copies of the storage, which the
  // stores cannot alias.
  using Entry = typename Cells::Entry;
  Entry* const data = cells.data;
  const std::size_t stride = cells.stride;
  const Entry* const pivot_row = data + row * stride;
  i128 pivot = Cells::read(pivot_row[col]);
  // The first step divides by 1; every other narrow divisor is copied into
  // locals too.
  bool one = previous.is_one();
  std::optional<NarrowDivisor> narrow = previous.narrow();
  NarrowDivisor divisor = narrow.value_or(NarrowDivisor{1, 0, 1, 0});
  // Most quotients are narrow; their magnitudes are gathered in 64 bits.
  std::uint64_t narrow_written = 0;
  u128 written = 0;
  bool exact = true;
  // Each path stores through these: written out in the loops, the steps measured 5 to 15% slower.
  auto store_narrow = [&](Entry* target, std::size_t c, std::int64_t value) {
    Cells::write(target[c], value);
    auto bits = static_cast<std::uint64_t>(value);
    narrow_written |= value < 0 ? 0 - bits : bits;
  };
  auto store_divided = [&](Entry* target, std::size_t c, i128 difference) {
    i128 wide = 0;
    exact = previous.divide(difference, wide) && exact;
    Cells::write(target[c], wide);
    written |= int128::magnitude(wide);
  };
  const bool small = narrow && int128::bit_length(active) <= SMALL_BITS;
  auto small_pivot = static_cast<std::int64_t>(pivot);
  for (std::size_t t = row + 1; t < rows; ++t) {
    Entry* const target = data + t * stride;
    i128 lead = Cells::read(Shape == Block::Upper ? pivot_row[t] : target[col]);
    std::size_t first = Shape == Block::Full ? col + 1 : t;
    // One pointer walks the row and the pivot row at the same offset.
    const std::ptrdiff_t to_pivot_row = pivot_row - target;
    if (small) {
      auto small_lead = static_cast<std::int64_t>(lead);
      for (Entry* entry = target + first; entry != target + cols; ++entry) {
        std::int64_t difference = small_pivot * static_cast<std::int64_t>(Cells::read(*entry)) -
                                  small_lead * static_cast<std::int64_t>(Cells::read(entry[to_pivot_row]));
        std::int64_t quotient = difference;
        auto c = static_cast<std::size_t>(entry - target);
        if (one || divisor.divide_small(difference, quotient)) [[likely]] {
          store_narrow(target, c, quotient);
        } else {
          store_divided(target, c, difference);
        }
      }
    } else {
      for (Entry* entry = target + first; entry != target + cols; ++entry) {
        i128 difference = int128::narrow_product(pivot, Cells::read(*entry)) -
                          int128::narrow_product(lead, Cells::read(entry[to_pivot_row]));
        std::int64_t narrow_quotient;
        auto c = static_cast<std::size_t>(entry - target);
        if (one) {
          Cells::write(target[c], difference);
          written |= int128::magnitude(difference);
        } else if (narrow && divisor.divide(difference, narrow_quotient)) [[likely]] {
          store_narrow(target, c, narrow_quotient);
        } else {
          store_divided(target, c, difference);
        }
      }
    }
    finish(cells, t, col, lead, pivot);
  }
  if (!exact) return std::nullopt;
  return written | narrow_written;
}

// Whether the trailing block of the n x n row-major `block`, rows and
// columns from `from` on, equals its transpose.
template <class Entry>
bool is_symmetric_block(std::span<const Entry> block, std::size_t n, std::size_t from) {
  for (std::size_t i = from; i < n; ++i) {
    for (std::size_t c = i + 1; c < n; ++c) {
      if (block[i * n + c] != block[c * n + i]) return false;
    }
  }
  return true;
}

// What a fraction-free run of Gaussian elimination on rationals writes of
// the factors the rational steps would leave: nothing, only the pivots on
// the diagonal, or every multiplier and finished row.
enum class Factors : std::uint8_t { None, Pivots, All };

// Where a fraction-free run of Gaussian elimination on rationals stopped:
// decided (nonsingular or singular at `column`), or to be continued by the
// checked rational steps from `column` on.
struct GaussPrefix {
  std::size_t column = 0;
  std::optional<bool> nonsingular;
};

// Runs Gaussian elimination on the n x n rationals `block` (row-major; each
// column pivots on its topmost nonzero entry from the diagonal down, whole
// rows are exchanged and the exchanges recorded in `permutation` unless it
// is empty)
// as far as its checked rational steps provably cannot overflow, by
// fraction-free elimination of S·block, S the least common multiple of all
// denominators, with the same pivots. Before column a the rational steps
// hold b(j, c) / (p·S) at (j, c) for j, c ≥ a, b the fraction-free entry and
// p the previous pivot (1 at first). Column a divides b(j, a) / (p·S) by
// b(a, a) / (p·S), multiplies the quotient b(j, a) / b(a, a) by
// b(a, c) / (p·S) and subtracts the product from b(j, c) / (p·S). The
// kernels form quotient and product reduced, so their checked values stay
// within |b(j, a)|, |b(a, a)|, |b(j, a)·b(a, c)| and |b(a, a)·p·S|; the
// difference scales both operands to the least common multiple of their
// denominators, a divisor of b(a, a)·p·S, so its checked values stay within
// |b(a, a)·b(j, c)| + |b(j, a)·b(a, c)| and |b(a, a)·p·S|. With every b from
// row and column a on below 2^63 and |b(a, a)·p·S| below 2^126 no rational
// step can overflow, and the fraction-free step itself fits. With
// Factors::All, the multipliers b(j, a) / b(a, a) and the finished row
// b(a, c) / (p·S), c ≥ a, are written as the rational steps write them;
// with Factors::Pivots only the pivot b(a, a) / (p·S) of that row, the
// other entries before the stopping column being left unspecified. Where a
// column has no pivot, or its bound fails, the rational steps' own state is
// left in the rows and columns from it on.
GaussPrefix gauss_prefix(std::span<Rational128> block, std::size_t n, std::span<std::size_t> permutation,
                         Factors factors);

// Sums of products in integers. Let T and U be common multiples of the
// denominators of the left factors x_k and of the right factors y_k of a
// checked sum Σ x_k·y_k (the kernels' products and sums, in order of k).
// Every term is then an integer X·Y over T·U, X = x·(T / its denominator)
// and Y likewise, and so is every partial sum N. The kernels form each
// product reduced, within |X·Y| over T·U, and scale both operands of each
// sum to the least common multiple of their denominators, a divisor of T·U,
// so every checked value stays within |N| + |X·Y| and T·U. With T, U, X and
// Y below 2^63 and each N below 2^126 before a term is added, no checked
// step can fail, and the sum is N / (T·U) for the final N.

// X for x over the multiple T > 0 of its denominator, when x's numerator
// and X are narrow.
inline std::optional<i128> scaled_numerator(const Rational128& x, i128 multiple) {
  if (!int128::is_narrow(x.numerator())) return std::nullopt;
  i128 scaled = int128::narrow_product(x.numerator(), scale_of(multiple, x.denominator()));
  if (!int128::is_narrow(scaled)) return std::nullopt;
  return scaled;
}

// N = Σ X_k·Y_k for k in [begin, end), `left(k)` and `right(k)` answering
// X_k and Y_k or nothing; nothing when a factor is missing or N reaches
// 2^126 before a term: the checked sum must then run.
template <class Left, class Right>
std::optional<i128> scaled_sum(std::size_t begin, std::size_t end, Left left, Right right) {
  i128 sum = 0;
  for (std::size_t k = begin; k < end; ++k) {
    std::optional<i128> x = left(k);
    if (!x) return std::nullopt;
    std::optional<i128> y = right(k);
    if (!y || !int128::magnitude_below(sum, int128::PRODUCT_BITS)) return std::nullopt;
    sum += int128::narrow_product(*x, *y);
  }
  return sum;
}

// The checked sum of left(k)·right(k) for k in [begin, end) as N over T·U,
// T and U the least common multiples of the denominators of each side;
// nothing when one of the bounds above fails.
struct IntegerSum {
  i128 numerator;
  i128 denominator;
};
template <class Left, class Right>
std::optional<IntegerSum> integer_sum(std::size_t begin, std::size_t end, Left left, Right right) {
  u128 left_multiple = 1;
  u128 right_multiple = 1;
  for (std::size_t k = begin; k < end; ++k) {
    if (!narrow_multiple(left_multiple, left(k).denominator()) ||
        !narrow_multiple(right_multiple, right(k).denominator())) {
      return std::nullopt;
    }
  }
  auto t = static_cast<i128>(left_multiple);
  auto u = static_cast<i128>(right_multiple);
  std::optional<i128> numerator = scaled_sum(
      begin, end, [&](std::size_t k) { return scaled_numerator(left(k), t); },
      [&](std::size_t k) { return scaled_numerator(right(k), u); });
  if (!numerator) return std::nullopt;
  // Both multiples are below 2^63, their product below 2^126.
  return IntegerSum{*numerator, t * u};
}

// checked_sum_of_products, value for value and failure for failure.
template <class Left, class Right>
Result<Rational128, WideError> sum_of_products(std::size_t begin, std::size_t end, Left left, Right right) {
  std::optional<IntegerSum> sum = integer_sum(begin, end, left, right);
  if (sum) return Rational128::create(sum->numerator, sum->denominator).value();
  return checked_sum_of_products(begin, end, left, right);
}

// Whether checked_sum_of_products equals `value`, failing as it does; a sum
// taken in integers is compared without reducing it.
template <class Left, class Right>
Result<bool, WideError> sum_equals(std::size_t begin, std::size_t end, Left left, Right right,
                                   const Rational128& value) {
  std::optional<IntegerSum> sum = integer_sum(begin, end, left, right);
  if (sum) return same_value(sum->numerator, sum->denominator, value);
  Rational128 checked = QUORVATRINE_TRY(checked_sum_of_products(begin, end, left, right));
  return checked == value;
}

}  // namespace quorvatrine::fraction_free
