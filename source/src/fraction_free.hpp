// Unchecked steps of fraction-free elimination in signed 128-bit integers,
// for the rank, minor, congruence and LU kernels once they have proved that
// a step cannot overflow, and the shared prefix of Gaussian elimination on
// rationals that runs on them.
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

// The largest bit length of a factor whose products stay below 2^126.
inline constexpr int NARROW_BITS = 63;
// The largest bit length of a factor whose products stay below 2^62, so
// that a difference of two such fits 64 bits.
inline constexpr int SMALL_BITS = 31;

// |a| without a branch on the sign, which is as often negative as not.
inline u128 magnitude(i128 a) {
  auto sign = static_cast<u128>(a >> 127);
  return (static_cast<u128>(a) ^ sign) - sign;
}

// a·b for |a|, |b| < 2^63: one 64 x 64-bit product, which cannot overflow.
inline i128 narrow_product(i128 a, i128 b) {
  return static_cast<i128>(static_cast<std::int64_t>(a)) * static_cast<std::int64_t>(b);
}

// Whether the denominator d is 1 or `multiple`, the two cases that change
// nothing, and which of them: they come in no pattern a branch could learn,
// so both are decided by one comparison of 64-bit words.
struct CommonDenominator {
  bool common;
  bool equals_multiple;
};
inline CommonDenominator common_denominator(u128 d, u128 multiple) {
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
// or are 1.
i128 divided_multiple(i128 multiple, i128 d);
inline i128 scale_of(i128 multiple, i128 d) {
  CommonDenominator kind = common_denominator(static_cast<u128>(d), static_cast<u128>(multiple));
  if (kind.common) [[likely]] return kind.equals_multiple ? 1 : multiple;
  return divided_multiple(multiple, d);
}

// Whether numerator / denominator (denominator nonzero, of either sign) is
// `value`: by cross products when they fit, else by reducing the fraction.
bool same_value(i128 numerator, i128 denominator, const Rational128& value);

// n / d when d divides n, else nothing; d is nonzero and not −1 with
// n = I128_MIN. One division, in 64 bits when both fit.
std::optional<i128> exact_division(i128 n, i128 d);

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
    auto back = static_cast<u128>(narrow_product(candidate, divisor));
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
// division decides. The precondition is that of exact_division.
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
// for a symmetric matrix with the pivot on the diagonal, its upper triangle
// mirrored to the lower one, or that upper triangle alone. An Upper step
// reads each row's lead from the pivot row, its mirror, and leaves the
// strictly lower triangle of the remaining block as it was: the caller
// brings it up to date with mirror_upper before anything reads it.
enum class Block : std::uint8_t { Full, Symmetric, Upper };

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
  auto store = [&](Entry* target, std::size_t t, std::size_t c, i128 value) {
    Cells::write(target[c], value);
    if constexpr (Shape == Block::Symmetric) Cells::write(data[c * stride + t], value);
  };
  auto store_narrow = [&](Entry* target, std::size_t t, std::size_t c, std::int64_t value) {
    store(target, t, c, value);
    auto bits = static_cast<std::uint64_t>(value);
    narrow_written |= value < 0 ? 0 - bits : bits;
  };
  // Each path stores its own value: a value merged from the paths would be
  // assembled in memory and read back at once, which stalls.
  auto store_divided = [&](Entry* target, std::size_t t, std::size_t c, i128 difference) {
    i128 wide = 0;
    exact = previous.divide(difference, wide) && exact;
    store(target, t, c, wide);
    written |= magnitude(wide);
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
          store_narrow(target, t, c, quotient);
        } else {
          store_divided(target, t, c, difference);
        }
      }
    } else {
      for (Entry* entry = target + first; entry != target + cols; ++entry) {
        i128 difference =
            narrow_product(pivot, Cells::read(*entry)) - narrow_product(lead, Cells::read(entry[to_pivot_row]));
        std::int64_t narrow_quotient;
        auto c = static_cast<std::size_t>(entry - target);
        if (one) {
          store(target, t, c, difference);
          written |= magnitude(difference);
        } else if (narrow && divisor.divide(difference, narrow_quotient)) [[likely]] {
          store_narrow(target, t, c, narrow_quotient);
        } else {
          store_divided(target, t, c, difference);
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

}  // namespace quorvatrine::fraction_free
