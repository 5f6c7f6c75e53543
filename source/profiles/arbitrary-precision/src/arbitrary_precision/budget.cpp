/*
 * Each public arithmetic operation charges the budget, runs a kernel from the unnamed namespace
 * with the bit limit, and turns a kernel error into an ArbitraryError through lifted or by hand.
 * Kernels know nothing of work units; they test widths and call one another, so one charge covers
 * a whole chain. Kernels that build a rational finish in reduced_rational, which alone sets the
 * lowest-terms form and the sign.
 */
#include "arbitrary_precision/budget.hpp"

#include <algorithm>

#include "support/debug.hpp"

namespace quorvatrine::arbitrary_precision {
namespace {

template <class T>
using Kernel = Result<T, PrecisionError>;

bool wider(const BigInteger& value, std::uint64_t bits) { return value.bit_length() > bits; }

bool rational_wider(const BigRational& value, std::uint64_t bits) {
  return wider(value.numerator, bits) || wider(value.denominator, bits);
}

Result<void, PrecisionError> check_operand_bits(const BigRational& x, const BigRational& y, std::uint64_t bits) {
  if (rational_wider(x, bits) || rational_wider(y, bits)) return fail(PrecisionError::Capacity);
  if (x.denominator.is_zero() || y.denominator.is_zero()) return fail(PrecisionError::DivisionByZero);
  return {};
}

// Width is judged on the pair as given: with a limit of 3 bits, 8/8 fails with Capacity although
// it would reduce to 1/1.
Kernel<BigRational> reduced_rational(BigInteger n, BigInteger d, std::uint64_t bits) {
  if (wider(n, bits) || wider(d, bits)) return fail(PrecisionError::Capacity);
  if (d.is_zero()) return fail(PrecisionError::DivisionByZero);
  if (n.is_zero()) return BigRational{BigInteger(0), BigInteger(1)};
  BigInteger g = gcd(n, d);
  BigInteger numerator = n.exact_quotient(g);
  BigInteger denominator = d.exact_quotient(g);
  // The gcd is never negative, so the divisor's sign survives the division and is moved to the
  // numerator here: 6/-4 becomes 3/-2, then -3/2.
  if (denominator.sign() < 0) {
    numerator = numerator.negated();
    denominator = denominator.negated();
  }
  return BigRational{std::move(numerator), std::move(denominator)};
}

enum class Mode : bool { Add, Subtract };

Kernel<BigInteger> add_integers(const BigInteger& a, const BigInteger& b, Mode mode, std::uint64_t bits) {
  if (wider(a, bits) || wider(b, bits)) return fail(PrecisionError::Capacity);
  BigInteger result = mode == Mode::Add ? a + b : a - b;
  // Operands that fit can still carry into one more bit: with 3 bits, 7 + 1 gives 8, which needs
  // 4.
  if (wider(result, bits)) return fail(PrecisionError::Capacity);
  return result;
}

Kernel<BigInteger> multiply_integers(const BigInteger& a, const BigInteger& b, std::uint64_t bits) {
  if (wider(a, bits) || wider(b, bits)) return fail(PrecisionError::Capacity);
  // Zero has bit length 0, so two zeros would make the length sum below wrap when 1 is taken off.
  if (a.is_zero() || b.is_zero()) return BigInteger(0);
  // The product has at least this many bits: refuse before multiplying. Both
  // lengths are at most `bits`, so the sum cannot wrap.
  if (a.bit_length() + b.bit_length() - 1 > bits) return fail(PrecisionError::Capacity);
  BigInteger result = a * b;
  // A product has either the sum of the lengths or one bit less, so the early test can let one
  // through that is a bit too wide. With a limit of 4, 4 * 2 = 8 fits, but 7 * 3 = 21 has the same
  // operand lengths and needs 5 bits.
  if (wider(result, bits)) return fail(PrecisionError::Capacity);
  return result;
}

Kernel<BigInteger> gcd_integers(const BigInteger& a, const BigInteger& b, std::uint64_t bits) {
  if (wider(a, bits) || wider(b, bits)) return fail(PrecisionError::Capacity);
  // The gcd is no larger than the larger magnitude, so it needs no width test of its own.
  return gcd(a, b);
}

// Neither result needs a width test: the quotient's magnitude is at most that of a, and the
// remainder is below that of b.
Kernel<Quotient> div_rem_integers(const BigInteger& a, const BigInteger& b, std::uint64_t bits) {
  if (wider(a, bits) || wider(b, bits)) return fail(PrecisionError::Capacity);
  if (b.is_zero()) return fail(PrecisionError::DivisionByZero);
  if (b.sign() > 0) {
    auto [q, r] = a.floor_div_rem(b);
    return Quotient{std::move(q), std::move(r)};
  }
  // floor_div_rem accepts only positive divisors. From a = f * |b| + r it follows that a = (-f) *
  // b + r, so negating the quotient is enough: 7 by -3 gives f = 2 and r = 1, hence -2 and 1.
  auto [f, r] = a.floor_div_rem(b.magnitude());
  return Quotient{f.negated(), std::move(r)};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

Kernel<BigInteger> parse_decimal(std::string_view text, std::uint64_t bits) {
  bool negative = false;
  // Just one sign is taken off, so "+-5" fails the digit test, and a lone "-" leaves empty text
  // and fails too.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return fail(PrecisionError::InvalidInteger);
  // Leading zeros must go before digits are counted, or a long run of them would make a small
  // number look too wide. Text of zeros alone is 0 whatever its sign, and leaving here keeps k at
  // 1 or more.
  std::size_t zeros = text.find_first_not_of('0');
  if (zeros == std::string_view::npos) return BigInteger(0);
  text.remove_prefix(zeros);
  // k significant digits are at least 10^(k-1), wider than 3(k-1) bits.
  std::uint64_t k = text.size();
  // The right side is bits / 3 rounded up, which tests 3(k-1) >= bits without a multiplication
  // that could overflow. With 8 bits it is 3, so four digits are refused unread (1000 needs 10
  // bits). Three digits go on: 255 fits, while 999 is caught by the width test after conversion.
  if ((k - 1) >= bits / 3 + (bits % 3 != 0)) return fail(PrecisionError::Capacity);
  BigInteger value = BigInteger::from_digits(text, negative);
  if (wider(value, bits)) return fail(PrecisionError::Capacity);
  return value;
}

Kernel<BigRational> add_rationals(const BigRational& a, const BigRational& b, Mode mode, std::uint64_t bits) {
  QUORVATRINE_TRY(check_operand_bits(a, b, bits));
  // With a shared denominator the numerators combine directly, but the result may still reduce:
  // 1/4 + 1/4 gives 2/4, then 1/2.
  if (a.denominator == b.denominator && a.denominator.sign() > 0) {
    BigInteger n = QUORVATRINE_TRY(add_integers(a.numerator, b.numerator, mode, bits));
    return reduced_rational(std::move(n), a.denominator, bits);
  }
  // Scaling by the denominators divided by their gcd keeps the intermediate values small. For 1/6
  // + 1/4, g is 2, the scales are 2 and 3, and the sum is (2 + 3)/12. A negative denominator
  // carries its sign through the scales, and reduced_rational settles it at the end.
  BigInteger g = gcd(a.denominator, b.denominator);
  BigInteger b_scale = b.denominator.exact_quotient(g);
  BigInteger a_scale = a.denominator.exact_quotient(g);
  BigInteger left = QUORVATRINE_TRY(multiply_integers(a.numerator, b_scale, bits));
  BigInteger right = QUORVATRINE_TRY(multiply_integers(b.numerator, a_scale, bits));
  BigInteger n = QUORVATRINE_TRY(add_integers(left, right, mode, bits));
  BigInteger d = QUORVATRINE_TRY(multiply_integers(a.denominator, b_scale, bits));
  return reduced_rational(std::move(n), std::move(d), bits);
}

// x/y times z/w with cross reduction.
Kernel<BigRational> multiply_rationals(const BigInteger& x, const BigInteger& y, const BigInteger& z,
                                       const BigInteger& w, std::uint64_t bits) {
  // Common factors are removed across the two fractions before multiplying, so that fewer products
  // exceed the limit. For 2/3 times 3/4, g1 is 2 and g2 is 3, leaving 1/2 at once; the plain
  // product 6/12 would fail under a 3-bit limit that all four operands meet.
  BigInteger g1 = gcd(x, w);
  BigInteger g2 = gcd(z, y);
  // A zero pair has gcd 0; its quotients are taken as the operands themselves.
  auto divided = [](const BigInteger& value, const BigInteger& g) { return g.is_zero() ? value : value.exact_quotient(g); };
  BigInteger n = QUORVATRINE_TRY(multiply_integers(divided(x, g1), divided(z, g2), bits));
  BigInteger d = QUORVATRINE_TRY(multiply_integers(divided(y, g2), divided(w, g1), bits));
  // Reduction is still needed, since the operands may not be in lowest terms and division by a
  // negative value puts a negative number in d: 1/2 by -3/1 arrives as 1/-6.
  return reduced_rational(std::move(n), std::move(d), bits);
}

Kernel<std::strong_ordering> compare_rationals(const BigRational& a, const BigRational& b, std::uint64_t bits) {
  QUORVATRINE_TRY(check_operand_bits(a, b, bits));
  // Cross multiplication keeps the order only when both denominators are positive. A rebuilt
  // operand has a positive denominator, so the recursion happens at most once per operand.
  if (a.denominator.sign() < 0) {
    BigRational rebuilt = QUORVATRINE_TRY(reduced_rational(a.numerator, a.denominator, bits));
    return compare_rationals(rebuilt, b, bits);
  }
  if (b.denominator.sign() < 0) {
    BigRational rebuilt = QUORVATRINE_TRY(reduced_rational(b.numerator, b.denominator, bits));
    return compare_rationals(a, rebuilt, bits);
  }
  // Both sides are scaled to the least common denominator: for 1/6 and 1/4, g is 2, so 1 * 2 is
  // compared with 1 * 3 and the answer is less.
  BigInteger g = gcd(a.denominator, b.denominator);
  BigInteger left = QUORVATRINE_TRY(multiply_integers(a.numerator, b.denominator.exact_quotient(g), bits));
  BigInteger right = QUORVATRINE_TRY(multiply_integers(b.numerator, a.denominator.exact_quotient(g), bits));
  return left <=> right;
}

// A kernel's answer as an operation's: its error wrapped as Arithmetic.
template <class T>
Arbitrary<T> lifted(Kernel<T> answer) {
  if (!answer) return fail(ArbitraryError::arithmetic(answer.error()));
  return std::move(answer).value();
}

}  // namespace

std::string ArbitraryError::message() const { return debug_text(*this); }

Result<ArbitraryBudget, PrecisionError> ArbitraryBudget::create(std::uint64_t bits, std::uint64_t remaining_work) {
  // Only the width is restricted; a budget with no work units is accepted, and its operations then
  // fail when they charge.
  if (bits == 0) return fail(PrecisionError::InvalidBudget);
  return ArbitraryBudget(bits, remaining_work);
}

Result<void, ArbitraryError> ArbitraryBudget::charge(std::uint64_t cost) {
  // The comparison must come before the subtraction, because the unsigned counter would otherwise
  // wrap to a huge allowance.
  if (remaining_work_ < cost) return fail(ArbitraryError::work_limit_exceeded());
  remaining_work_ -= cost;
  return {};
}

Arbitrary<BigInteger> ArbitraryBudget::parse_integer(std::string_view text) {
  // The price depends on the raw length, sign and leading zeros included, and even empty text pays
  // 1 before it is rejected.
  QUORVATRINE_TRY(charge(std::max<std::uint64_t>(text.size(), 1)));
  return lifted(parse_decimal(text, bits_));
}

Arbitrary<BigRational> ArbitraryBudget::rational(BigInteger numerator, BigInteger denominator) {
  QUORVATRINE_TRY(charge(1));
  return lifted(reduced_rational(std::move(numerator), std::move(denominator), bits_));
}

Arbitrary<BigRational> ArbitraryBudget::rational_of(const BigInteger& numerator, const BigInteger& denominator) {
  QUORVATRINE_TRY(charge(1));
  // reduced_rational takes its integers by value, so testing here avoids copying operands that it
  // would refuse anyway.
  if (wider(numerator, bits_) || wider(denominator, bits_)) return fail(ArbitraryError::arithmetic(PrecisionError::Capacity));
  return lifted(reduced_rational(numerator, denominator, bits_));
}

Arbitrary<BigRational> ArbitraryBudget::add(const BigRational& a, const BigRational& b) {
  QUORVATRINE_TRY(charge(1));
  return lifted(add_rationals(a, b, Mode::Add, bits_));
}

Arbitrary<BigRational> ArbitraryBudget::subtract(const BigRational& a, const BigRational& b) {
  QUORVATRINE_TRY(charge(1));
  return lifted(add_rationals(a, b, Mode::Subtract, bits_));
}

Arbitrary<BigRational> ArbitraryBudget::multiply(const BigRational& a, const BigRational& b) {
  QUORVATRINE_TRY(charge(1));
  // multiply_rationals takes bare integers and computes gcds before its first width test, so
  // operands must be checked before the call.
  auto checked = check_operand_bits(a, b, bits_);
  if (!checked) return fail(ArbitraryError::arithmetic(checked.error()));
  return lifted(multiply_rationals(a.numerator, a.denominator, b.numerator, b.denominator, bits_));
}

Arbitrary<BigRational> ArbitraryBudget::divide(const BigRational& a, const BigRational& b) {
  QUORVATRINE_TRY(charge(1));
  auto checked = check_operand_bits(a, b, bits_);
  if (!checked) return fail(ArbitraryError::arithmetic(checked.error()));
  // The divisor's numerator becomes a denominator in the call below, where b is passed upside
  // down. check_operand_bits looks only at denominators for zero, so this case needs its own test.
  if (b.is_zero()) return fail(ArbitraryError::arithmetic(PrecisionError::DivisionByZero));
  return lifted(multiply_rationals(a.numerator, a.denominator, b.denominator, b.numerator, bits_));
}

Arbitrary<std::strong_ordering> ArbitraryBudget::compare(const BigRational& a, const BigRational& b) {
  QUORVATRINE_TRY(charge(1));
  // One unit covers the comparison even when the kernel has to rebuild both operands.
  return lifted(compare_rationals(a, b, bits_));
}

Arbitrary<BigInteger> ArbitraryBudget::gcd(const BigInteger& a, const BigInteger& b) {
  QUORVATRINE_TRY(charge(1));
  return lifted(gcd_integers(a, b, bits_));
}

Arbitrary<Quotient> ArbitraryBudget::div_rem(const BigInteger& a, const BigInteger& b) {
  // A zero divisor still costs the unit, because the kernel looks at b only after the charge.
  QUORVATRINE_TRY(charge(1));
  return lifted(div_rem_integers(a, b, bits_));
}

}  // namespace quorvatrine::arbitrary_precision
