/*
 * Does complex arithmetic through the real formulas, in checked Rational128 steps, so that the
 * first failure returns at once through QUORVATRINE_TRY. Multiplication and division branch on
 * zero parts before using the general formula. The reciprocal is a division of ONE, and powering
 * is repeated multiplication, so both inherit those branches. Methods leave their operands
 * untouched and return new values.
 */
#include "exact_complex/gaussian.hpp"

namespace quorvatrine::exact_complex {

Result<GaussianRational, WideError> GaussianRational::conjugate() const {
  return GaussianRational{re, QUORVATRINE_TRY(im.checked_neg())};
}

Result<GaussianRational, WideError> GaussianRational::checked_add(const GaussianRational& other) const {
  Rational128 real_part = QUORVATRINE_TRY(re.checked_add(other.re));
  return GaussianRational{real_part, QUORVATRINE_TRY(im.checked_add(other.im))};
}

Result<GaussianRational, WideError> GaussianRational::checked_sub(const GaussianRational& other) const {
  Rational128 real_part = QUORVATRINE_TRY(re.checked_sub(other.re));
  return GaussianRational{real_part, QUORVATRINE_TRY(im.checked_sub(other.im))};
}

Result<GaussianRational, WideError> GaussianRational::checked_mul(const GaussianRational& other) const {
  const Rational128& a = re;
  const Rational128& b = im;
  const Rational128& c = other.re;
  const Rational128& d = other.im;
  // Needed by all three paths. In the general one, (1 + 2i)(3 + 4i) has ac = 3, bd = 8, ad = 4, bc
  // = 6, giving -5 + 10i.
  Rational128 ac = QUORVATRINE_TRY(a.checked_mul(c));
  if (b.is_zero()) return GaussianRational{ac, QUORVATRINE_TRY(a.checked_mul(d))};
  if (d.is_zero()) return GaussianRational{ac, QUORVATRINE_TRY(b.checked_mul(c))};
  Rational128 bd = QUORVATRINE_TRY(b.checked_mul(d));
  Rational128 ad = QUORVATRINE_TRY(a.checked_mul(d));
  Rational128 bc = QUORVATRINE_TRY(b.checked_mul(c));
  Rational128 real_part = QUORVATRINE_TRY(ac.checked_sub(bd));
  return GaussianRational{real_part, QUORVATRINE_TRY(ad.checked_add(bc))};
}

Result<Rational128, WideError> GaussianRational::norm_squared() const {
  Rational128 aa = QUORVATRINE_TRY(re.checked_mul(re));
  Rational128 bb = QUORVATRINE_TRY(im.checked_mul(im));
  return aa.checked_add(bb);
}

Result<GaussianRational, WideError> GaussianRational::checked_reciprocal() const { return ONE.checked_div(*this); }

Result<GaussianRational, WideError> GaussianRational::checked_div(const GaussianRational& other) const {
  const Rational128& a = re;
  const Rational128& b = im;
  const Rational128& c = other.re;
  const Rational128& d = other.im;
  // Dividing by c directly avoids squaring it: c = 2^64 is a valid divisor, but c * c would
  // overflow. A zero divisor lands here too and fails at a / c.
  if (d.is_zero()) {
    Rational128 real_part = QUORVATRINE_TRY(a.checked_div(c));
    return GaussianRational{real_part, QUORVATRINE_TRY(b.checked_div(c))};
  }
  // With c = 0, (a + bi) / (di) = b/d - (a/d)i; (3 + 4i) / (2i) gives 2 - (3/2)i.
  if (c.is_zero()) {
    Rational128 real_part = QUORVATRINE_TRY(b.checked_div(d));
    Rational128 a_over_d = QUORVATRINE_TRY(a.checked_div(d));
    return GaussianRational{real_part, QUORVATRINE_TRY(a_over_d.checked_neg())};
  }
  // Multiplies by the divisor's conjugate; n is positive since c and d are both non-zero. (1 + 2i)
  // / (3 + 4i) gives n = 25 and the parts 11 and 2, so 11/25 + (2/25)i.
  Rational128 cc = QUORVATRINE_TRY(c.checked_mul(c));
  Rational128 dd = QUORVATRINE_TRY(d.checked_mul(d));
  Rational128 n = QUORVATRINE_TRY(cc.checked_add(dd));
  Rational128 ac = QUORVATRINE_TRY(a.checked_mul(c));
  Rational128 bd = QUORVATRINE_TRY(b.checked_mul(d));
  Rational128 ad = QUORVATRINE_TRY(a.checked_mul(d));
  Rational128 bc = QUORVATRINE_TRY(b.checked_mul(c));
  Rational128 real_sum = QUORVATRINE_TRY(ac.checked_add(bd));
  Rational128 real_part = QUORVATRINE_TRY(real_sum.checked_div(n));
  Rational128 imaginary_difference = QUORVATRINE_TRY(bc.checked_sub(ad));
  return GaussianRational{real_part, QUORVATRINE_TRY(imaginary_difference.checked_div(n))};
}

Result<GaussianRational, WideError> GaussianRational::checked_pow(std::uint64_t exponent) const {
  GaussianRational accumulator = ONE;
  GaussianRational base = *this;
  // At the top of each round accumulator * base^exponent equals the wanted power. For (1 + i)^5,
  // accumulator takes 1 + i, base becomes 2i, then -4, and the last product is -4 - 4i.
  while (exponent != 0) {
    if ((exponent & 1) != 0) accumulator = QUORVATRINE_TRY(accumulator.checked_mul(base));
    // One more squaring could overflow and turn a result that fits into an error.
    if (exponent == 1) break;
    base = QUORVATRINE_TRY(base.checked_mul(base));
    exponent >>= 1;
  }
  return accumulator;
}

void debug_write(debug::Writer& out, const GaussianRational& value) {
  out.record("GaussianRational", debug::field("re", value.re), debug::field("im", value.im));
}

}  // namespace quorvatrine::exact_complex
