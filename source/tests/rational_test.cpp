/*
 * Checks 64-bit rationals, which must hold reduced parts with a positive denominator and report an
 * error instead of wrapping. Fixed cases cover construction, text and the behaviour at the 64-bit
 * limits. Two larger tests run the same operands through GMP rationals and demand the same value
 * when its reduced parts fit 64 bits, and Overflow when they do not. Division by zero is kept away
 * from GMP and must give InvalidDomain.
 */
#include "rational.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "error.hpp"
#include "exact.hpp"
#include "rational_oracle.hpp"
#include "support/debug.hpp"

namespace quorvatrine {
namespace {

constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();

using quorvatrine::testing::q64;

TEST(Error, MessagesAndDebugTexts) {
  EXPECT_EQ(Error::DimensionMismatch.message(), "dimension mismatch");
  EXPECT_EQ(Error::InvalidDomain.message(), "invalid mathematical domain");
  EXPECT_EQ(Error::Overflow.message(), "arithmetic overflow");
  EXPECT_EQ(debug_text(Error::DimensionMismatch), "DimensionMismatch");
  EXPECT_EQ(debug_text(Error::InvalidDomain), "InvalidDomain");
  EXPECT_EQ(debug_text(Error::Overflow), "Overflow");
}

TEST(Rational, CreateReducesAndRefusesBadDenominators) {
  Rational half = q64(2, 4);
  EXPECT_EQ(half.numerator(), 1);
  EXPECT_EQ(half.denominator(), 2);
  // Zero has a single form, 0/1, so equality can compare parts.
  EXPECT_EQ(q64(0, 3), Rational::ZERO);
  EXPECT_EQ(q64(-6, 4), q64(-3, 2));
  // A negative denominator is refused, not moved into the numerator.
  EXPECT_EQ(Rational::create(1, -2).error(), Error::InvalidDomain);
  EXPECT_EQ(Rational::create(1, 0).error(), Error::InvalidDomain);
  EXPECT_EQ(Rational::create(0, 0).error(), Error::InvalidDomain);
  // The most negative numerator is accepted and reduced in 128 bits.
  EXPECT_EQ(q64(I64_MIN, 2).numerator(), I64_MIN / 2);
  // 2^63 and 2^63 - 1 are consecutive and share no factor, so nothing cancels and both extreme
  // parts must be kept.
  EXPECT_EQ(q64(I64_MIN, I64_MAX).denominator(), I64_MAX);
  EXPECT_EQ(q64(I64_MIN, 1).numerator(), I64_MIN);
  EXPECT_EQ(Rational(), Rational::ZERO);
}

TEST(Rational, ArithmeticAndText) {
  Rational a = q64(1, 2);
  Rational b = q64(1, 3);
  Rational sum = *a.checked_add(b);
  EXPECT_GT(a, b);
  EXPECT_EQ(*a.checked_sub(b), q64(1, 6));
  EXPECT_EQ(*a.checked_mul(b), q64(1, 6));
  EXPECT_EQ(*a.checked_div(b), q64(3, 2));
  EXPECT_EQ(*a.checked_neg(), q64(-1, 2));
  // The sum is 3/6 + 2/6 = 5/6; the text always shows the denominator, so whole numbers print as
  // 2/1 and 0/1.
  EXPECT_EQ(to_string(a) + " + " + to_string(b) + " = " + to_string(sum), "1/2 + 1/3 = 5/6");
  EXPECT_EQ(to_string(q64(2)), "2/1");
  EXPECT_EQ(to_string(Rational::ZERO), "0/1");
  EXPECT_EQ(to_string(q64(-1, 2)), "-1/2");
  // The magnitude 2^63 does not fit a signed 64-bit integer, so this text cannot come from
  // negating the numerator in 64 bits.
  EXPECT_EQ(to_string(q64(I64_MIN)), "-9223372036854775808/1");
  EXPECT_EQ(std::max(a, b), a);
  EXPECT_EQ(std::min(a, b), b);
  EXPECT_EQ(debug_text(a), "Rational { numerator: 1, denominator: 2 }");
  EXPECT_EQ(debug_text(q64(-3, 4)), "Rational { numerator: -3, denominator: 4 }");
}

TEST(Rational, FailuresAtTheLimits) {
  struct Case {
    const char* name;
    Result<Rational, Error> result;
    Error expected;
  };
  Rational tiny = q64(1, 10000000000);
  // Each of the Overflow cases has a reduced result that is too large. The square of 1/10^10 has
  // denominator 10^20, above 2^63 - 1, and one over the most negative value would need denominator
  // 2^63. In the last case the denominators are consecutive, so they share no factor and their
  // product of nearly 2^126 remains.
  const Case cases[] = {
      {"divide by zero", q64(1, 2).checked_div(Rational::ZERO), Error::InvalidDomain},
      {"zero by zero", Rational::ZERO.checked_div(Rational::ZERO), Error::InvalidDomain},
      {"negate most negative", Rational::from_integer(I64_MIN).checked_neg(), Error::Overflow},
      {"square of 1/10^10", tiny.checked_mul(tiny), Error::Overflow},
      {"one over most negative", Rational::ONE.checked_div(q64(I64_MIN)), Error::Overflow},
      {"max plus one", q64(I64_MAX).checked_add(Rational::ONE), Error::Overflow},
      {"min minus one", q64(I64_MIN).checked_sub(Rational::ONE), Error::Overflow},
      {"denominators multiply out", q64(1, I64_MAX).checked_add(q64(1, I64_MAX - 1)), Error::Overflow},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.name;
    EXPECT_EQ(c.result.error(), c.expected) << c.name;
  }
  // Only the reduced result must fit: these intermediates exceed 64 bits.
  EXPECT_EQ(*q64(I64_MIN).checked_div(q64(I64_MIN)), Rational::ONE);
  // I64_MAX is not a multiple of 3, so neither operand reduces by itself; the factors cancel only
  // across the product.
  EXPECT_EQ(*q64(I64_MAX, 3).checked_mul(q64(3, I64_MAX)), Rational::ONE);
  EXPECT_EQ(*q64(I64_MIN).checked_add(q64(I64_MAX)), q64(-1));
  EXPECT_EQ(*q64(1, I64_MAX).checked_sub(q64(1, I64_MAX)), Rational::ZERO);
  // -2 / -2^63 reduces to 1/2^62, with the sign ending up in the numerator.
  EXPECT_EQ(*q64(-2).checked_div(q64(I64_MIN)), q64(1, std::int64_t{1} << 62));
}

// Every operation equals the GMP value when that fits 64 bits and is Overflow
// exactly when it does not.
TEST(Rational, AgreesWithGmpOnRandomOperands) {
  oracle::Operands random(0x5eed0111);
  for (int round = 0; round < 20000; ++round) {
    // A width of 12 keeps parts below 2^11, where every result fits. Width 33 allows parts up to
    // nearly 2^32, whose products can pass 2^63, and width 64 reaches the limits themselves.
    int bits = round % 3 == 0 ? 64 : round % 3 == 1 ? 33 : 12;
    Rational a = random.rational(bits);
    Rational b = random.rational(bits);
    mpq_class x = oracle::to_mpq(a);
    mpq_class y = oracle::to_mpq(b);

    // A failed ASSERT returns from this lambda only, so the other operations of the round are
    // still checked.
    auto expect = [&](const char* op, const Result<Rational, Error>& got, const mpq_class& exact) {
      auto fits = oracle::to_rational(exact);
      if (fits) {
        ASSERT_TRUE(got.ok()) << op << " " << to_string(a) << " " << to_string(b);
        EXPECT_EQ(*got, *fits) << op;
      } else {
        ASSERT_FALSE(got.ok()) << op << " " << to_string(a) << " " << to_string(b);
        EXPECT_EQ(got.error(), Error::Overflow) << op;
      }
    };
    expect("add", a.checked_add(b), x + y);
    expect("sub", a.checked_sub(b), x - y);
    expect("mul", a.checked_mul(b), x * y);
    expect("neg", a.checked_neg(), -x);
    // GMP raises a fatal division by zero, so x / y must not be evaluated when b is zero.
    if (b == Rational::ZERO) {
      EXPECT_EQ(a.checked_div(b).error(), Error::InvalidDomain);
    } else {
      expect("div", a.checked_div(b), x / y);
    }
    // cmp promises only the sign of its result, hence the comparisons with 0.
    int order = cmp(x, y);
    EXPECT_EQ(a < b, order < 0);
    EXPECT_EQ(a == b, order == 0);
  }
}

// The exact value of x op y, or Overflow exactly when its reduced parts do
// not both fit 64 bits; division by zero is InvalidDomain.
void expect_exact(char op, Rational a, Rational b) {
  mpq_class x = oracle::to_mpq(a);
  mpq_class y = oracle::to_mpq(b);
  Result<Rational, Error> got = op == '+'   ? a.checked_add(b)
                                : op == '-' ? a.checked_sub(b)
                                : op == '*' ? a.checked_mul(b)
                                            : a.checked_div(b);
  // Called only when an assertion fails, because GoogleTest evaluates the streamed message just
  // then; passing cases build no strings.
  auto operands = [&] { return to_string(a) + " " + op + " " + to_string(b); };
  // This has to return before the exact quotient is formed, since GMP cannot divide by zero.
  if (op == '/' && b == Rational::ZERO) {
    ASSERT_FALSE(got.ok()) << operands();
    ASSERT_EQ(got.error(), Error::InvalidDomain) << operands();
    return;
  }
  // gmpxx operators yield a different expression type for each operation, so each branch is
  // converted to mpq_class to give the conditional one common type.
  mpq_class exact = op == '+'   ? mpq_class(x + y)
                    : op == '-' ? mpq_class(x - y)
                    : op == '*' ? mpq_class(x * y)
                                : mpq_class(x / y);
  auto fits = oracle::to_rational(exact);
  if (!fits) {
    // Reading *got is valid here because the message is evaluated only if got unexpectedly holds a
    // value.
    ASSERT_FALSE(got.ok()) << operands() << " gave " << to_string(*got);
    ASSERT_EQ(got.error(), Error::Overflow) << operands();
    return;
  }
  ASSERT_TRUE(got.ok()) << operands() << " failed";
  ASSERT_EQ(*got, *fits) << operands();
}

// Parts at the 64-bit limits crossed with one another, where results just
// fit or just overflow; then random operands that share a denominator or
// have denominator 1, the paths that skip the gcd of the denominators.
TEST(Rational, AgreesWithGmpOnEdgesAndSharedDenominators) {
  constexpr std::int64_t P62 = std::int64_t{1} << 62;
  // The values sit where results cross the limit by little: 2^62 + 2^62 is one above I64_MAX,
  // -2^62 - 1 - 2^62 is one below I64_MIN, and the square of 2^32 + 1 is slightly above 2^64.
  const std::int64_t numerators[] = {0,   1,       -1,      2,       -3,          I64_MIN,    I64_MIN + 1,
                                     P62, -P62 - 1, I64_MAX, I64_MAX - 1, (1LL << 32) + 1};
  const std::int64_t denominators[] = {1, 2, 3, 6, (1LL << 32) + 1, P62, I64_MAX - 1, I64_MAX};
  std::vector<Rational> values;
  for (std::int64_t n : numerators) {
    for (std::int64_t d : denominators) values.push_back(q64(n, d));
  }
  // 12 numerators and 8 denominators give 96 values, some equal after reduction, so this checks 96
  // · 96 · 4 = 36864 operations, in both operand orders.
  for (Rational a : values) {
    for (Rational b : values) {
      for (char op : {'+', '-', '*', '/'}) expect_exact(op, a, b);
    }
  }

  oracle::Operands random(0x5eed0222);
  for (int round = 0; round < 20000; ++round) {
    int bits = round % 3 == 0 ? 64 : round % 3 == 1 ? 33 : 12;
    Rational a = random.rational(bits);
    Rational b = random.rational(bits);
    // Even rounds take a's denominator, though create may still reduce it: numerator 2 over 4
    // becomes 1/2. Odd rounds use denominator 1 for both operands. As the width changes with round
    // % 3, six rounds cover each pairing of width and kind.
    Rational shared = *Rational::create(b.numerator(), round % 2 == 0 ? a.denominator() : 1);
    if (round % 2 == 1) a = Rational::from_integer(a.numerator());
    for (char op : {'+', '-', '*', '/'}) expect_exact(op, a, shared);
  }
}

}  // namespace
}  // namespace quorvatrine
