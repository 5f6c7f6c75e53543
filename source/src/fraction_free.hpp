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

  // The common case of divide: d and the quotient below 2^63. The low 64
  // bits of n / 2^s times the inverse modulo 2^64 are then the quotient,
  // which one product confirms. False does not mean d does not divide n.
  bool divide_narrow(i128 n, std::int64_t& quotient) const {
    if (!narrow_) return false;
    auto low = static_cast<std::uint64_t>(n);
    auto high = static_cast<std::uint64_t>(static_cast<u128>(n) >> 64);
    // The low half of n / 2^s; s < 64 as d fits 64 bits.
    std::uint64_t shifted = (low >> shift_) | ((high << 1) << (63 - shift_));
    auto candidate = static_cast<std::int64_t>(shifted * narrow_inverse_);
    auto back = static_cast<u128>(narrow_product(candidate, divisor_));
    if (static_cast<std::uint64_t>(back) != low || static_cast<std::uint64_t>(back >> 64) != high) return false;
    quotient = candidate;
    return true;
  }

 private:
  i128 divisor_;
  int shift_ = 0;
  u128 low_mask_ = 0;
  bool narrow_ = true;
  u128 inverse_ = 1;
  std::uint64_t narrow_inverse_ = 1;
  u128 bias_ = 0;
};

// A row-major matrix of signed 128-bit integers in caller storage.
struct IntegerCells {
  i128* data;
  std::size_t stride;

  i128 get(std::size_t row, std::size_t col) const { return data[row * stride + col]; }
  void set(std::size_t row, std::size_t col, i128 value) const { data[row * stride + col] = value; }
};

// The shape of a step: the whole block below and right of the pivot, or,
// for a symmetric matrix with the pivot on the diagonal, its upper triangle
// mirrored to the lower one.
enum class Block : std::uint8_t { Full, Symmetric };

// The unchecked step on the rows below `row` and the columns right of `col`
// of a matrix with `rows` rows and `cols` columns, the pivot at (row, col);
// the pivot's column below it becomes 0. Every entry of the rows from `row`
// on and the columns from `col` on must be below 2^NARROW_BITS. Answers the
// bitwise or of the magnitudes written, which bounds the next step's block,
// or nothing when a difference is not divisible by the previous pivot (the
// block is then partly written).
template <Block Shape = Block::Full, class Cells>
std::optional<u128> narrow_step(const Cells& cells, std::size_t rows, std::size_t cols, std::size_t row,
                                std::size_t col, const ExactDivisor& previous) {
  i128 pivot = cells.get(row, col);
  // Most quotients are narrow; their magnitudes are gathered in 64 bits.
  std::uint64_t narrow_written = 0;
  u128 written = 0;
  bool exact = true;
  auto update = [&](std::size_t t, std::size_t c, i128 lead) {
    i128 difference = narrow_product(pivot, cells.get(t, c)) - narrow_product(lead, cells.get(row, c));
    i128 quotient = difference;
    std::int64_t narrow;
    if (previous.is_one()) {
      written |= magnitude(difference);
    } else if (previous.divide_narrow(difference, narrow)) [[likely]] {
      quotient = narrow;
      auto bits = static_cast<std::uint64_t>(narrow);
      narrow_written |= narrow < 0 ? 0 - bits : bits;
    } else {
      exact = exact && previous.divide(difference, quotient);
      written |= magnitude(quotient);
    }
    cells.set(t, c, quotient);
    if constexpr (Shape == Block::Symmetric) cells.set(c, t, quotient);
  };
  for (std::size_t t = row + 1; t < rows; ++t) {
    i128 lead = cells.get(t, col);
    for (std::size_t c = Shape == Block::Symmetric ? t : col + 1; c < cols; ++c) update(t, c, lead);
    cells.set(t, col, 0);
  }
  if (!exact) return std::nullopt;
  return written | narrow_written;
}

}  // namespace quorvatrine::fraction_free
