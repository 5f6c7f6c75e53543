// Unchecked steps of fraction-free elimination in signed 128-bit integers,
// for the rank, minor and congruence kernels once they have proved that a
// step cannot overflow.
//
// A fraction-free step replaces each entry a of the block below and right of
// a pivot P by (P·a − l·u) / p, l and u being the entries in the pivot's
// column and row and p the previous pivot, which divides the difference
// exactly. When every entry of the block, its column and its row is below
// 2^63 in magnitude (NARROW_BITS), both products are below 2^126 and their
// difference below 2^127, so the step needs no overflow check at all. The
// callers decide that bound from the bit lengths they track and keep their
// checked forms for every other step.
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

// |a| without a branch on the sign, which is as often negative as not.
inline u128 magnitude(i128 a) {
  auto sign = static_cast<u128>(a >> 127);
  return (static_cast<u128>(a) ^ sign) - sign;
}

// a·b for |a|, |b| < 2^63: one 64 x 64-bit product, which cannot overflow.
inline i128 narrow_product(i128 a, i128 b) {
  return static_cast<i128>(static_cast<std::int64_t>(a)) * static_cast<std::int64_t>(b);
}

// Makes `multiple` the least common multiple of itself and the positive d;
// false when that would need more than NARROW_BITS. Common multiples of
// denominators kept this narrow multiply below 2^126.
bool narrow_multiple(u128& multiple, i128 d);

// The multiple over a positive denominator that divides it; most equal it
// or are 1.
i128 scale_of(i128 multiple, i128 d);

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
  u128 low_mask_ = 0;
  std::optional<NarrowDivisor> narrow_;
  u128 inverse_ = 1;
  u128 bias_ = 0;
};

// A row-major matrix of signed 128-bit integers in caller storage.
struct IntegerCells {
  i128* data;
  std::size_t stride;

  i128 get(std::size_t row, std::size_t col) const { return data[row * stride + col]; }
  void set(std::size_t row, std::size_t col, i128 value) const { data[row * stride + col] = value; }
};

// Entries of rationals held as integers over 1 while a block of them is
// eliminated fraction-free.
struct RationalCells {
  Rational128* data;
  std::size_t stride;

  i128 get(std::size_t row, std::size_t col) const { return data[row * stride + col].numerator(); }
  void set(std::size_t row, std::size_t col, i128 value) const {
    data[row * stride + col] = Rational128::from_integer(value);
  }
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
// mirrored to the lower one.
enum class Block : std::uint8_t { Full, Symmetric };

// The unchecked step on the rows below `row` and the columns right of `col`
// of a matrix with `rows` rows and `cols` columns, the pivot at (row, col);
// `finish` then writes the pivot's column below it (ZeroColumn: 0). Every entry of the rows from `row`
// on and the columns from `col` on must be below 2^NARROW_BITS. Answers the
// bitwise or of the magnitudes written, which bounds the next step's block,
// or nothing when a difference is not divisible by the previous pivot (the
// block is then partly written).
// (Kept out of line: inlined into its callers it loses registers to them.)
template <Block Shape = Block::Full, class Cells, class Finish = ZeroColumn>
[[gnu::noinline]] std::optional<u128> narrow_step(const Cells& cells, std::size_t rows, std::size_t cols,
                                                  std::size_t row, std::size_t col, const ExactDivisor& previous,
                                                  Finish finish = {}) {
  i128 pivot = cells.get(row, col);
  // The first step divides by 1; every other narrow divisor is copied into
  // locals, which the stores to the cells cannot alias.
  bool one = previous.is_one();
  std::optional<NarrowDivisor> narrow = previous.narrow();
  NarrowDivisor divisor = narrow.value_or(NarrowDivisor{1, 0, 1});
  // Most quotients are narrow; their magnitudes are gathered in 64 bits.
  std::uint64_t narrow_written = 0;
  u128 written = 0;
  bool exact = true;
  auto store = [&](std::size_t t, std::size_t c, i128 value) {
    cells.set(t, c, value);
    if constexpr (Shape == Block::Symmetric) cells.set(c, t, value);
  };
  for (std::size_t t = row + 1; t < rows; ++t) {
    i128 lead = cells.get(t, col);
    for (std::size_t c = Shape == Block::Symmetric ? t : col + 1; c < cols; ++c) {
      i128 difference = narrow_product(pivot, cells.get(t, c)) - narrow_product(lead, cells.get(row, c));
      // Each path stores its own value: a value merged from the paths would
      // be assembled in memory and read back at once, which stalls.
      std::int64_t narrow_quotient;
      if (one) {
        store(t, c, difference);
        written |= magnitude(difference);
      } else if (narrow && divisor.divide(difference, narrow_quotient)) [[likely]] {
        store(t, c, narrow_quotient);
        auto bits = static_cast<std::uint64_t>(narrow_quotient);
        narrow_written |= narrow_quotient < 0 ? 0 - bits : bits;
      } else {
        i128 wide = 0;
        exact = previous.divide(difference, wide) && exact;
        store(t, c, wide);
        written |= magnitude(wide);
      }
    }
    finish(cells, t, col, lead, pivot);
  }
  if (!exact) return std::nullopt;
  return written | narrow_written;
}

// Where a fraction-free run of Gaussian elimination on rationals stopped:
// decided (nonsingular or singular at `column`), or to be continued by the
// checked rational steps from `column` on.
struct GaussPrefix {
  std::size_t column = 0;
  std::optional<bool> nonsingular;
};

// Runs Gaussian elimination on the n x n rationals `block` (row-major; the
// pivot is the first nonzero entry at or below the diagonal, whole rows are
// exchanged and the exchanges recorded in `permutation` unless it is empty)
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
// step can overflow, and the fraction-free step itself fits. With `factors`,
// the multipliers b(j, a) / b(a, a) and the finished row b(a, c) / (p·S),
// c ≥ a, are written as the rational steps write them. Where a column has
// no pivot, or its bound fails, the rational steps' own state is left in
// the rows and columns from it on.
GaussPrefix gauss_prefix(std::span<Rational128> block, std::size_t n, std::span<std::size_t> permutation,
                         bool factors);

}  // namespace quorvatrine::fraction_free
