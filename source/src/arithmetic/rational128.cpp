/*
 * Does exact fraction arithmetic in 128 bits by cancelling common factors before it multiplies, so
 * that intermediate products stay small. The add, subtract and multiply kernels here serve
 * operands that the header's 64-bit paths turn away, while division and comparison take every
 * size. Division and comparison work on unsigned magnitudes and settle the sign apart from them.
 * Comparison tries cross products first and falls back to continued fractions only when both are
 * too large.
 */
#include "arithmetic/rational128.hpp"

#include "support/debug.hpp"
#include "support/fault.hpp"

namespace quorvatrine::arithmetic::rational128 {
namespace {

constexpr u128 TWO_POW_127 = static_cast<u128>(1) << 127;

using int128::fits_signed;

// The signed value of a magnitude known to fit.
constexpr i128 as_signed(u128 magnitude) { return static_cast<i128>(magnitude); }

KernelResult overflow() { return fail(KernelFailure::Overflow); }

// The order of |a|/|b| against |c|/|d| when neither cross product fits:
// compare continued-fraction expansions term by term.
std::strong_ordering compare_by_continued_fraction(u128 a, u128 b, u128 c, u128 d) {
  // Taking reciprocals flips an order, so this records whether an odd number of flips has
  // happened. For 7/3 against 5/2 both quotients are 2, the next round compares 3/1 with 2/1 and
  // finds greater, and one flip turns that into less.
  bool reversed = false;
  auto oriented = [&](std::strong_ordering order) {
    return reversed ? 0 <=> order : order;
  };
  for (;;) {
    ensure(b != 0 && d != 0, "continued-fraction comparison met a zero denominator");
    u128 qa = a / b;
    u128 qc = c / d;
    if (qa != qc) return oriented(qa <=> qc);
    u128 ra = a % b;
    u128 rc = c % d;
    // A zero remainder ends that expansion, and the side with nothing left over is the smaller at
    // this level. Returning here also keeps zero out of the next round's denominators.
    if (ra == 0 || rc == 0) {
      if (ra == 0 && rc == 0) return std::strong_ordering::equal;
      return oriented(ra == 0 ? std::strong_ordering::less : std::strong_ordering::greater);
    }
    // a/b = qa + ra/b, so the order of the remainders' reciprocals b/ra,
    // d/rc decides, in the opposite sense.
    a = b;
    b = ra;
    c = d;
    d = rc;
    reversed = !reversed;
  }
}

}  // namespace

void debug_write(debug::Writer& out, const Fraction& value) {
  out.record("Rational128", debug::field("n", value.n), debug::field("d", value.d));
}

KernelResult detail::add_sub_wide(i128 a, i128 b, i128 c, i128 d, bool subtract) {
  if (b == 1 && d == 1) {
    auto sum = subtract ? int128::sub(a, c) : int128::add(a, c);
    if (!sum) return overflow();
    return Fraction{*sum, 1};
  }
  // Dividing by g before scaling keeps the products small. For 1/6 + 1/10, g is 2 and t is 5 + 3 =
  // 8; g2 is then 2, and the result is 4 over 3 * 5 = 15. Only factors of g can still cancel, so
  // g2 is taken against g1 and not the whole denominator.
  u128 g1 = gcd(int128::magnitude(b), int128::magnitude(d));
  if (!fits_signed(g1)) return overflow();
  i128 g = as_signed(g1);
  auto p = int128::mul(a, exact_quotient(d, g));
  if (!p) return overflow();
  auto q = int128::mul(c, exact_quotient(b, g));
  if (!q) return overflow();
  auto t = subtract ? int128::sub(*p, *q) : int128::add(*p, *q);
  if (!t) return overflow();
  // g2 divides g1 < 2^127, so it fits.
  i128 g2 = as_signed(gcd(int128::magnitude(*t), g1));
  auto denominator = int128::mul(exact_quotient(b, g), exact_quotient(d, g2));
  if (!denominator) return overflow();
  return Fraction{exact_quotient(*t, g2), *denominator};
}

KernelResult detail::mul_wide(i128 a, i128 b, i128 c, i128 d) {
  if (b == 1 && d == 1) {
    auto product = int128::mul(a, c);
    if (!product) return overflow();
    return Fraction{*product, 1};
  }
  u128 g1 = gcd(int128::magnitude(a), int128::magnitude(d));
  if (!fits_signed(g1)) return overflow();
  // When c is 0 its reduced denominator d is 1 and this gcd is b itself, so the product comes out
  // as 0/1 without a special case.
  u128 g2 = gcd(int128::magnitude(c), int128::magnitude(b));
  if (!fits_signed(g2)) return overflow();
  auto numerator = int128::mul(exact_quotient(a, as_signed(g1)), exact_quotient(c, as_signed(g2)));
  if (!numerator) return overflow();
  auto denominator = int128::mul(exact_quotient(b, as_signed(g2)), exact_quotient(d, as_signed(g1)));
  if (!denominator) return overflow();
  return Fraction{*numerator, *denominator};
}

KernelResult div(i128 a, i128 b, i128 c, i128 d) {
  if (c == 0) return fail(KernelFailure::DivisionByZero);
  if (a == 0) return Fraction{0, 1};
  // Magnitudes let a numerator of -2^127 take part, and they move a negative divisor's sign out of
  // the denominator. For (1/2) / (-3/4), g1 is 1 and g2 is 2, giving 2 over 3 and then -2/3.
  u128 ma = int128::magnitude(a);
  u128 mb = int128::magnitude(b);
  u128 mc = int128::magnitude(c);
  u128 md = int128::magnitude(d);
  u128 g1 = gcd(ma, mc);
  u128 g2 = gcd(mb, md);
  auto numerator = int128::mul(exact_quotient(ma, g1), exact_quotient(md, g2));
  if (!numerator) return overflow();
  auto denominator = int128::mul(exact_quotient(mb, g2), exact_quotient(mc, g1));
  if (!denominator) return overflow();
  bool negative = (a < 0) != (c < 0);
  i128 n;
  if (fits_signed(*numerator)) {
    n = negative ? -as_signed(*numerator) : as_signed(*numerator);
  } else if (negative && *numerator == TWO_POW_127) {
    // The magnitude 2^127 has no positive signed form, so the minimum is assigned directly and not
    // reached by negation.
    n = I128_MIN;
  } else {
    return overflow();
  }
  if (!fits_signed(*denominator)) return overflow();
  return Fraction{n, as_signed(*denominator)};
}

std::strong_ordering compare(i128 a, i128 b, i128 c, i128 d) {
  bool left_negative = a < 0;
  bool right_negative = c < 0;
  if (left_negative != right_negative) {
    return left_negative ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  u128 ma = int128::magnitude(a);
  u128 mb = int128::magnitude(b);
  u128 mc = int128::magnitude(c);
  u128 md = int128::magnitude(d);
  auto p = int128::mul(ma, md);
  auto q = int128::mul(mc, mb);
  // A product that fits is below 2^127 and one that does not is at least 2^127, so a single
  // fitting side already settles the order.
  bool p_fits = p && fits_signed(*p);
  bool q_fits = q && fits_signed(*q);
  std::strong_ordering magnitudes = std::strong_ordering::equal;
  if (p_fits && q_fits) {
    magnitudes = *p <=> *q;
  } else if (p_fits) {
    magnitudes = std::strong_ordering::less;
  } else if (q_fits) {
    magnitudes = std::strong_ordering::greater;
  } else {
    magnitudes = compare_by_continued_fraction(ma, mb, mc, md);
  }
  // Both operands share a sign here, and of two negative values the one with the larger magnitude
  // is the smaller.
  return left_negative ? 0 <=> magnitudes : magnitudes;
}

}  // namespace quorvatrine::arithmetic::rational128
