// Decimal text of 128-bit integers, both ways, and checked 128-bit helpers.
//
// The standard library has no text conversions for __int128. Parsing follows
// the usual integer-text rules: an optional "+" (or "-" for signed targets)
// followed by at least one ASCII digit, nothing else; no white space.
// The checked helpers answer nothing instead of wrapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quorvatrine {

using i128 = __int128;
using u128 = unsigned __int128;

inline constexpr i128 I128_MAX = static_cast<i128>(~static_cast<u128>(0) >> 1);
inline constexpr i128 I128_MIN = -I128_MAX - 1;
inline constexpr u128 U128_MAX = ~static_cast<u128>(0);

namespace int128 {

// Why a decimal text does not denote an integer of the target type.
enum class ParseFailure : std::uint8_t { Empty, InvalidDigit, PositiveOverflow, NegativeOverflow };

Result<i128, ParseFailure> parse_i128(std::string_view text);
Result<u128, ParseFailure> parse_u128(std::string_view text);

std::string to_decimal(i128 value);
std::string to_decimal(u128 value);

// Room for the decimal text of any 128-bit value, its sign included.
inline constexpr std::size_t DECIMAL_CAPACITY = 40;

// Writes the text of to_decimal so that it ends just before `end`, into at
// most DECIMAL_CAPACITY bytes; answers where it starts. It allocates
// nothing, for texts that are only compared or copied on.
char* decimal_ending_at(char* end, u128 value);
char* decimal_ending_at(char* end, i128 value);

// Checked arithmetic: nothing when the exact result does not fit.
inline std::optional<i128> add(i128 a, i128 b) {
  i128 r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<i128> sub(i128 a, i128 b) {
  i128 r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<i128> mul(i128 a, i128 b) {
  i128 r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<i128> neg(i128 a) {
  if (a == I128_MIN) return std::nullopt;
  return -a;
}
inline std::optional<u128> mul(u128 a, u128 b) {
  u128 r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline std::optional<u128> add(u128 a, u128 b) {
  u128 r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

// |a| as an unsigned value; defined for the most negative value too.
inline constexpr u128 magnitude(i128 a) {
  return a < 0 ? static_cast<u128>(0) - static_cast<u128>(a) : static_cast<u128>(a);
}

// Bit length of a magnitude: the least b with x < 2^b (0 for 0).
inline constexpr int bit_length(u128 x) {
  auto high = static_cast<std::uint64_t>(x >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  auto low = static_cast<std::uint64_t>(x);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// v / g for a divisor g of |v|, exact; the quotient fits even for
// v = -2^127, whose magnitude only an unsigned value holds.
inline constexpr i128 exact_quotient(i128 v, u128 g) {
  u128 q = magnitude(v) / g;
  return v < 0 ? static_cast<i128>(static_cast<u128>(0) - q) : static_cast<i128>(q);
}

// The largest bit length among the magnitudes of the values (0 for none).
inline constexpr int max_bit_length(std::span<const i128> values) {
  int bits = 0;
  for (i128 v : values) {
    int b = bit_length(magnitude(v));
    if (b > bits) bits = b;
  }
  return bits;
}

// Whether a value is a signed 64-bit value.
inline constexpr bool fits_64(i128 value) { return value >= INT64_MIN && value <= INT64_MAX; }

// Whether a magnitude is also a signed 128-bit value (below 2^127).
inline constexpr bool fits_signed(u128 magnitude) { return magnitude <= static_cast<u128>(I128_MAX); }

}  // namespace int128

// Checked arithmetic on lengths and counts: nothing when the exact value
// does not fit a size.
namespace sizes {

inline constexpr std::optional<std::size_t> product(std::size_t a, std::size_t b) {
  std::size_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}
inline constexpr std::optional<std::size_t> sum(std::size_t a, std::size_t b) {
  std::size_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
// n + n·n, the length of an order-n square with one extra row.
inline constexpr std::optional<std::size_t> square_plus_order(std::size_t n) {
  auto square = product(n, n);
  return square ? sum(n, *square) : std::nullopt;
}

}  // namespace sizes
}  // namespace quorvatrine
