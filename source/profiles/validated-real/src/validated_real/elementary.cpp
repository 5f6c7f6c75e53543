/*
 * Turns one rational x into a rational interval around sqrt, exp, ln, sin or cos of x. The square
 * root is read off exactly or narrowed by bisection; the other functions sum a truncated series
 * and add or compare a bound on the part left out. ln_bounds first halves or doubles x into [1, 2)
 * and then runs ln_series_bounds, once more for ln 2 when the exponent is not zero. No state is
 * kept between calls, and the first checked step that fails ends the evaluation with its error.
 * Domains such as x >= 0 for the root and x > 0 for the logarithm are the caller's duty.
 */
#include "validated_real/elementary.hpp"

#include <compare>

#include "support/int128.hpp"

namespace quorvatrine::validated_real::elementary {
namespace {

// floor(sqrt(v)), digit by digit in base 4, without overflow.
u128 floor_sqrt(u128 v) {
  // For v = 10 the loop starts at bit = 4: 10 >= 4 leaves v = 6 and root = 4, then 6 >= 5 leaves v
  // = 1 and root = 3, the answer. For v = 0 the bit is shifted out entirely and the root stays 0.
  u128 root = 0;
  // 2^126 is the greatest power of four that fits in 128 bits; starting from an odd power of two
  // would misplace the digits.
  u128 bit = static_cast<u128>(1) << 126;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// floor(k / 2), rounding toward minus infinity (C++ "/" truncates).
int floor_half(int k) { return k >= 0 ? k / 2 : -((1 - k) / 2); }

// 2^l as a fraction, for -127 < l < 127.
Result<Rational128, WideError> power_of_two(int l) {
  // The bound on l keeps the shifted one below the sign bit of i128; a negative l puts the power
  // in the denominator.
  if (l >= 0) return Rational128::from_integer(static_cast<i128>(1) << l);
  return Rational128::create(1, static_cast<i128>(1) << -l);
}

// mid^2 against x; when the square overflows, mid against x / mid (mid > 0).
Result<std::strong_ordering, WideError> compare_square(const Rational128& mid, const Rational128& x) {
  auto square = mid.checked_mul(mid);
  if (square) return square->cmp(x);
  // Only an overflowing square has the quotient as a way round; other errors go back to the
  // caller.
  if (square.error() != WideError::Overflow) return fail(square.error());
  Rational128 quotient = QUORVATRINE_TRY(x.checked_div(mid));
  return mid.cmp(quotient);
}

}  // namespace

Result<RealInterval, WideError> sqrt_bounds(const Rational128& x, std::uint16_t steps) {
  // The cast to unsigned relies on x >= 0, since a negative numerator would become a huge value.
  auto p = static_cast<u128>(x.numerator());
  auto q = static_cast<u128>(x.denominator());
  u128 s = floor_sqrt(p);
  u128 t = floor_sqrt(q);
  // 4/9 gives s = 2 and t = 3, so the point 2/3. Zero also ends here, as 0/1, and the bisection
  // below therefore sees x > 0.
  if (s * s == p && t * t == q) {
    Rational128 root = QUORVATRINE_TRY(Rational128::create(static_cast<i128>(s), static_cast<i128>(t)));
    return RealInterval::point(root);
  }
  // With bit lengths a of p and b of q, p < 2^a and q >= 2^(b-1), so x < 2^(a-b+1) <= 4^l. For x =
  // 2 the lengths are 2 and 1, l = floor(3/2) = 1, and the root lies below 2.
  int l = floor_half(int128::bit_length(p) - int128::bit_length(q) + 2);
  Rational128 lo = Rational128::ZERO;
  Rational128 hi = QUORVATRINE_TRY(power_of_two(l));
  const Rational128 two = Rational128::from_integer(2);
  // lo^2 < x < hi^2 holds before and after each halving. For x = 2 and two steps, [0, 2] becomes
  // [1, 2] and then [1, 3/2]. With zero steps the starting interval is the answer.
  for (std::uint16_t step = 0; step < steps; ++step) {
    Rational128 width = QUORVATRINE_TRY(hi.checked_sub(lo));
    Rational128 half = QUORVATRINE_TRY(width.checked_div(two));
    Rational128 mid = QUORVATRINE_TRY(lo.checked_add(half));
    std::strong_ordering order = QUORVATRINE_TRY(compare_square(mid, x));
    if (order == std::strong_ordering::equal) return RealInterval::point(mid);
    if (order == std::strong_ordering::greater) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return RealInterval::create(lo, hi);
}

Result<RealInterval, WideError> exp_bounds(const Rational128& x, std::uint16_t steps) {
  if (x.is_zero()) return RealInterval::point(Rational128::ONE);
  // e^-127 is below 2^-126, so the fixed interval is valid for every x this far down, and no
  // series is needed where it would take very many terms.
  if (x <= Rational128::from_integer(-127)) {
    Rational128 tiny = QUORVATRINE_TRY(Rational128::create(1, static_cast<i128>(1) << 126));
    return RealInterval::create(Rational128::ZERO, tiny);
  }
  // The series runs on |x|, where no term is negative and a partial sum is therefore a lower
  // bound; the sign is restored by the reciprocal at the end.
  bool negative = x.numerator() < 0;
  Rational128 y = negative ? QUORVATRINE_TRY(x.checked_neg()) : x;
  // Past degree steps + 1 each term is at most this ratio times the one before, so the tail is at
  // most next / (1 - ratio). Testing the ratio first also avoids summing a series whose tail has
  // no such bound.
  Rational128 ratio = QUORVATRINE_TRY(y.checked_div(Rational128::from_integer(static_cast<i128>(steps) + 2)));
  if (ratio >= Rational128::ONE) return fail(WideError::InvalidDomain);
  Rational128 sum = Rational128::ONE;
  Rational128 term = Rational128::ONE;
  // The counter is wider than steps: a 16-bit k could never exceed a steps of 65535, and the loop
  // would not end.
  for (std::uint32_t k = 1; k <= steps; ++k) {
    Rational128 grown = QUORVATRINE_TRY(term.checked_mul(y));
    term = QUORVATRINE_TRY(grown.checked_div(Rational128::from_integer(k)));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  // For y = 1 and two steps the sum is 5/2, the next term 1/6 and the ratio 1/4. The remainder is
  // 1/6 divided by 3/4, or 2/9, which gives [5/2, 49/18].
  Rational128 grown = QUORVATRINE_TRY(term.checked_mul(y));
  Rational128 next = QUORVATRINE_TRY(grown.checked_div(Rational128::from_integer(static_cast<i128>(steps) + 1)));
  Rational128 shortfall = QUORVATRINE_TRY(Rational128::ONE.checked_sub(ratio));
  Rational128 remainder = QUORVATRINE_TRY(next.checked_div(shortfall));
  Rational128 upper = QUORVATRINE_TRY(sum.checked_add(remainder));
  RealInterval bounds = QUORVATRINE_TRY(RealInterval::create(sum, upper));
  if (!negative) return bounds;
  // The sum is at least 1, so the interval excludes zero and has a reciprocal. For x = -1 and two
  // steps, [5/2, 49/18] turns into [18/49, 2/5].
  std::optional<RealInterval> inverse = QUORVATRINE_TRY(bounds.reciprocal());
  if (!inverse) return fail(WideError::InvalidDomain);
  return *inverse;
}

Result<RealInterval, WideError> ln_bounds(const Rational128& x, std::uint16_t steps) {
  const Rational128 two = Rational128::from_integer(2);
  Rational128 mantissa = x;
  i128 exponent = 0;
  // This loop needs x > 0, because doubling zero never reaches 1. At most one of the two loops
  // runs: 3/4 becomes 3/2 with exponent -1, and 6 becomes 3/2 with exponent 2.
  while (mantissa < Rational128::ONE) {
    mantissa = QUORVATRINE_TRY(mantissa.checked_mul(two));
    --exponent;
  }
  while (mantissa >= two) {
    mantissa = QUORVATRINE_TRY(mantissa.checked_div(two));
    ++exponent;
  }
  RealInterval reduced = QUORVATRINE_TRY(ln_series_bounds(mantissa, steps));
  // Already reduced arguments skip the second series and its larger fractions.
  if (exponent == 0) return reduced;
  RealInterval ln_two = QUORVATRINE_TRY(ln_series_bounds(two, steps));
  Rational128 count = Rational128::from_integer(exponent);
  Rational128 a = QUORVATRINE_TRY(ln_two.lower.checked_mul(count));
  Rational128 b = QUORVATRINE_TRY(ln_two.upper.checked_mul(count));
  // Multiplying by a negative count reverses the order of the ends; without the swap the lower
  // bound would be built from the larger product.
  if (exponent < 0) std::swap(a, b);
  Rational128 low = QUORVATRINE_TRY(reduced.lower.checked_add(a));
  Rational128 high = QUORVATRINE_TRY(reduced.upper.checked_add(b));
  return RealInterval{low, high};
}

Result<RealInterval, WideError> ln_series_bounds(const Rational128& x, std::uint16_t steps) {
  Rational128 below = QUORVATRINE_TRY(x.checked_sub(Rational128::ONE));
  Rational128 above = QUORVATRINE_TRY(x.checked_add(Rational128::ONE));
  // For x in [1, 2] z lies in [0, 1/3], so no term is negative and the truncated sum can serve as
  // the lower bound.
  Rational128 z = QUORVATRINE_TRY(below.checked_div(above));
  Rational128 z2 = QUORVATRINE_TRY(z.checked_mul(z));
  Rational128 sum = Rational128::ZERO;
  // term holds the bare power z^(2j+1); the odd divisor goes only into share, so the next power
  // needs just one product with z2.
  Rational128 term = z;
  for (std::uint32_t j = 0; j < steps; ++j) {
    Rational128 share = QUORVATRINE_TRY(term.checked_div(Rational128::from_integer(2 * static_cast<i128>(j) + 1)));
    sum = QUORVATRINE_TRY(sum.checked_add(share));
    term = QUORVATRINE_TRY(term.checked_mul(z2));
  }
  const Rational128 two = Rational128::from_integer(2);
  Rational128 lower = QUORVATRINE_TRY(sum.checked_mul(two));
  // The first omitted term, then a geometric bound with ratio z2 for the rest, whose divisors only
  // grow. For x = 2 and one step the lower bound is 2/3, the remainder 2/81 divided by 8/9, or
  // 1/36, and the upper bound 25/36.
  Rational128 last = QUORVATRINE_TRY(term.checked_div(Rational128::from_integer(2 * static_cast<i128>(steps) + 1)));
  Rational128 doubled = QUORVATRINE_TRY(last.checked_mul(two));
  Rational128 shortfall = QUORVATRINE_TRY(Rational128::ONE.checked_sub(z2));
  Rational128 remainder = QUORVATRINE_TRY(doubled.checked_div(shortfall));
  Rational128 upper = QUORVATRINE_TRY(lower.checked_add(remainder));
  return RealInterval::create(lower, upper);
}

Result<RealInterval, WideError> trig_bounds(const Rational128& x, std::uint16_t steps, unsigned parity) {
  Rational128 x2 = QUORVATRINE_TRY(x.checked_mul(x));
  // The next term of the series: -term x^2 / (M (M - 1)).
  auto next_term = [&](const Rational128& term, i128 m) -> Result<Rational128, WideError> {
    Rational128 negated = QUORVATRINE_TRY(term.checked_neg());
    Rational128 grown = QUORVATRINE_TRY(negated.checked_mul(x2));
    return grown.checked_div(Rational128::from_integer(m * (m - 1)));
  };
  // The index M is 2k for cosine and 2k + 1 for sine, so adding parity lets both series share one
  // recurrence.
  Rational128 term = parity == 0 ? Rational128::ONE : x;
  Rational128 sum = term;
  for (std::uint32_t k = 1; k <= steps; ++k) {
    term = QUORVATRINE_TRY(next_term(term, 2 * static_cast<i128>(k) + parity));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  Rational128 next = QUORVATRINE_TRY(next_term(term, 2 * static_cast<i128>(steps) + 2 + parity));
  Rational128 partner = QUORVATRINE_TRY(sum.checked_add(next));
  // The sign of the next term depends on steps, so either sum may be the lower one. For cos 1 with
  // one step they are 1/2 and 1/2 + 1/24 = 13/24.
  return RealInterval::create(least(sum, partner), greatest(sum, partner));
}

}  // namespace quorvatrine::validated_real::elementary
