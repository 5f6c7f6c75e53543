// Decimal text of 128-bit integers, both ways, checked 128-bit helpers and
// greatest common divisors.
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

#include "support/fault.hpp"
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

// Whether a value is a signed 64-bit value.
inline constexpr bool fits_64(i128 value) { return static_cast<std::int64_t>(value) == value; }

// v / g for a positive divisor g of v. Most divisors are 1, which needs no
// division, and most values fit 64 bits, which need only a 64-bit one. The
// quotient fits even for v = -2^127, whose magnitude only an unsigned
// divisor can equal. The divisor's 64-bit test is of its unsigned value, so
// no divisor of 2^127 or more reaches the signed division as a negative one.
inline constexpr i128 exact_quotient(i128 v, u128 g) {
  if (g == 1) return v;
  if (fits_64(v) && g <= static_cast<u128>(INT64_MAX)) {
    return static_cast<std::int64_t>(v) / static_cast<std::int64_t>(g);
  }
  if (g <= static_cast<u128>(I128_MAX)) return v / static_cast<i128>(g);
  // Only 0 and -2^127 have a divisor of 2^127 or more.
  return v < 0 ? -1 : 0;
}
inline constexpr u128 exact_quotient(u128 v, u128 g) {
  if (g == 1) return v;
  if ((v | g) >> 64 == 0) return static_cast<std::uint64_t>(v) / static_cast<std::uint64_t>(g);
  return v / g;
}
inline constexpr std::int64_t exact_quotient(std::int64_t v, std::int64_t g) { return g == 1 ? v : v / g; }

// n / d when d divides n, else nothing; d is nonzero and not -1 with
// n = -2^127. One division, in 64 bits when both fit.
inline constexpr std::optional<i128> quotient_if_divisible(i128 n, i128 d) {
  if (d == 1) return n;
  if (fits_64(n) && fits_64(d) && d != INT64_MIN) {
    auto narrow_n = static_cast<std::int64_t>(n);
    auto narrow_d = static_cast<std::int64_t>(d);
    if (narrow_d == -1) return -n;
    if (narrow_n % narrow_d != 0) return std::nullopt;
    return narrow_n / narrow_d;
  }
  i128 quotient = n / d;
  if (quotient * d != n) return std::nullopt;
  return quotient;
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

// Whether no partial sum of `count` products of factors of at most `a` and
// `b` bits can leave the signed 128-bit range. Such factors fit 64 bits, so
// every product is one machine product and no step needs a check.
inline constexpr bool narrow_products_fit(int a, int b, std::size_t count) {
  return a < 64 && b < 64 && a + b + bit_length(static_cast<u128>(count)) <= 126;
}

// The largest bit length of a factor whose products stay below 2^126, and
// the largest bit length of a product that leaves room to add another.
inline constexpr int NARROW_BITS = 63;
inline constexpr int PRODUCT_BITS = 126;

// Whether |value| < 2^bits for 0 < bits < 127, by one unsigned comparison.
inline constexpr bool magnitude_below(i128 value, int bits) {
  u128 bias = (static_cast<u128>(1) << bits) - 1;
  return static_cast<u128>(value) + bias <= 2 * bias;
}

// Whether |value| < 2^63, so that a product of two such is below 2^126.
inline constexpr bool is_narrow(i128 value) { return magnitude_below(value, NARROW_BITS); }

// a·b for values that fit 64 bits: one machine product, which cannot overflow.
inline constexpr i128 narrow_product(i128 a, i128 b) {
  return static_cast<i128>(static_cast<std::int64_t>(a)) * static_cast<std::int64_t>(b);
}

namespace detail {

// One step of Stein's algorithm on odd values below 2^63 that differ: the
// smaller value stays, the other becomes the odd part of the difference.
// The signed difference of two such values cannot overflow, and the
// minimum and absolute value compile to conditional moves, so a step has no
// branch to mispredict; only the loop around it does.
inline constexpr void binary_gcd_step(std::uint64_t& x, std::uint64_t& y) {
  auto difference = static_cast<std::int64_t>(y - x);
  int zeros = __builtin_ctzll(static_cast<std::uint64_t>(difference));
  y = x < y ? x : y;
  x = static_cast<std::uint64_t>(difference < 0 ? -difference : difference) >> zeros;
}

// Replaces two nonzero values by their odd parts, made ready for
// binary_gcd_step; x = y = the odd part of their gcd where that is known
// at once. A value far larger than the other is replaced by its remainder,
// which one division gives faster than the many steps it would take; a
// value from 2^63 up is brought below by plain steps.
inline constexpr void prepare_odd_pair(std::uint64_t& x, std::uint64_t& y) {
  x >>= __builtin_ctzll(x);
  y >>= __builtin_ctzll(y);
  if (x == 1 || y == 1) {
    x = y = 1;
    return;
  }
  if (x >> 16 > y) {
    x %= y;
    x = x == 0 ? y : x >> __builtin_ctzll(x);
  } else if (y >> 16 > x) {
    y %= x;
    y = y == 0 ? x : y >> __builtin_ctzll(y);
  }
  while ((x | y) >> 63 != 0 && x != y) {
    std::uint64_t high = x > y ? x : y;
    y = x > y ? y : x;
    x = (high - y) >> __builtin_ctzll(high - y);
  }
}

// The number of trailing zero bits of a nonzero value.
inline constexpr int trailing_zeros(u128 x) {
  auto low = static_cast<std::uint64_t>(x);
  return low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<std::uint64_t>(x >> 64));
}

// The gcd of odd values prepared as above.
inline constexpr std::uint64_t odd_gcd(std::uint64_t x, std::uint64_t y) {
  while (x != y) binary_gcd_step(x, y);
  return x;
}

}  // namespace detail

// The greatest common divisor of two 64-bit magnitudes; gcd(x, 0) = x.
inline constexpr std::uint64_t gcd_64(std::uint64_t x, std::uint64_t y) {
  if (x <= 1 || y <= 1) return x == 0 ? y : y == 0 ? x : 1;
  int shift = __builtin_ctzll(x | y);
  detail::prepare_odd_pair(x, y);
  return detail::odd_gcd(x, y) << shift;
}

struct GcdPair {
  std::uint64_t first;
  std::uint64_t second;
};

// gcd_64(x1, y1) and gcd_64(x2, y2) at once. The two chains of steps are
// independent, so running them in one loop lets each hide the latency of
// the other.
inline constexpr GcdPair gcd_64_pair(std::uint64_t x1, std::uint64_t y1, std::uint64_t x2, std::uint64_t y2) {
  if (x1 == 0 || y1 == 0 || x2 == 0 || y2 == 0) return {gcd_64(x1, y1), gcd_64(x2, y2)};
  int shift1 = __builtin_ctzll(x1 | y1);
  int shift2 = __builtin_ctzll(x2 | y2);
  detail::prepare_odd_pair(x1, y1);
  detail::prepare_odd_pair(x2, y2);
  while (x1 != y1 && x2 != y2) {
    detail::binary_gcd_step(x1, y1);
    detail::binary_gcd_step(x2, y2);
  }
  return {detail::odd_gcd(x1, y1) << shift1, detail::odd_gcd(x2, y2) << shift2};
}

// The greatest common divisor of two 128-bit magnitudes; gcd(x, 0) = x.
// While a value needs more than 64 bits: Euclid's remainders as long as one
// value is far larger than the other, then subtraction steps on the odd
// parts as in gcd_64, which cost much less than 128-bit divisions; gcd_64
// once both fit.
inline constexpr u128 gcd(u128 x, u128 y) {
  while ((x | y) >> 64 != 0) {
    if (x <= 1 || y <= 1) return x == 0 ? y : y == 0 ? x : 1;
    u128 high = x > y ? x : y;
    u128 low = x > y ? y : x;
    if (high >> 16 <= low) break;
    x = low;
    y = high % low;
  }
  if ((x | y) >> 64 == 0) return gcd_64(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
  int shift = detail::trailing_zeros(x | y);
  x >>= detail::trailing_zeros(x);
  y >>= detail::trailing_zeros(y);
  while ((x | y) >> 64 != 0) {
    u128 difference;
    bool borrow = __builtin_sub_overflow(y, x, &difference);
    if (difference == 0) return x << shift;
    u128 distance = borrow ? 0 - difference : difference;
    y = borrow ? y : x;
    x = distance >> detail::trailing_zeros(distance);
  }
  return static_cast<u128>(gcd_64(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y))) << shift;
}

// The sum of a[i]·b[i] over two lists of one length, in index order;
// nothing when a product or a partial sum leaves 128 bits. Where the bit
// lengths prove that no step can overflow, no step is checked, which gives
// the same sum. Lists of two lengths are an InternalFault.
inline std::optional<i128> dot(std::span<const i128> a, std::span<const i128> b) {
  ensure(a.size() == b.size(), "dot product of unequal lengths");
  i128 sum = 0;
  if (narrow_products_fit(max_bit_length(a), max_bit_length(b), a.size())) {
    for (std::size_t i = 0; i < a.size(); ++i) sum += narrow_product(a[i], b[i]);
    return sum;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::optional<i128> product = fits_64(a[i]) && fits_64(b[i]) ? std::optional<i128>(a[i] * b[i]) : mul(a[i], b[i]);
    if (!product) return std::nullopt;
    std::optional<i128> next = add(sum, *product);
    if (!next) return std::nullopt;
    sum = *next;
  }
  return sum;
}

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
