/*
 * Tests exact rationals with 128-bit parts: creation, arithmetic, ordering, text, matrices, dot
 * products and the running accumulator. Results are held against hand-worked tables and against
 * GMP, which has no size limit. Arithmetic is tested in two ways: an answer must equal GMP's, and
 * an overflow must occur exactly where Definition, a step-by-step model in GMP integers, finds an
 * intermediate that does not fit in signed 128 bits. Both go through apply, which maps an Op to
 * the checked call. Errors are part of the contract, so the tables pin which one is returned as
 * well as when.
 */
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "accumulate.hpp"
#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

constexpr i128 P126 = static_cast<i128>(1) << 126;

using quorvatrine::testing::q;

TEST(Rational128Create, ReducesAndRefusesNonPositiveDenominators) {
  struct Case {
    i128 n, d;
    bool ok;
    i128 want_n, want_d;
  };
  // Reduction can bring an extreme numerator back into the middle of the range: −2^127 over 2
  // becomes −2^126 over 1. Over 1 it has nothing to cancel and is kept as it is. Zero takes the
  // denominator 1, which makes it equal to ZERO below.
  const Case cases[] = {
      {2, 4, true, 1, 2},
      {-3, 6, true, -1, 2},
      {0, 5, true, 0, 1},
      {I128_MIN, 2, true, -P126, 1},
      {I128_MIN, 1, true, I128_MIN, 1},
      {I128_MAX, I128_MAX, true, 1, 1},
      {1, 0, false, 0, 0},
      {1, -2, false, 0, 0},
      {0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    auto value = Rational128::create(c.n, c.d);
    // Fatal on a mismatch, because the branches below read the value or the error according to
    // c.ok.
    ASSERT_EQ(value.ok(), c.ok) << int128::to_decimal(c.n) << "/" << int128::to_decimal(c.d);
    if (c.ok) {
      EXPECT_EQ(value->numerator(), c.want_n);
      EXPECT_EQ(value->denominator(), c.want_d);
    } else {
      EXPECT_EQ(value.error(), WideError::NonPositiveDenominator);
    }
  }
  EXPECT_EQ(Rational128::create(0, 5).value(), Rational128::ZERO);
  EXPECT_EQ(Rational128{}, Rational128::ZERO);
}

// The order matters: tests cast trial % 4 to an Op and index a table of operator signs by it.
enum class Op { Add, Sub, Mul, Div };

Result<Rational128, WideError> apply(Op op, const Rational128& a, const Rational128& b) {
  switch (op) {
    case Op::Add:
      return a.checked_add(b);
    case Op::Sub:
      return a.checked_sub(b);
    case Op::Mul:
      return a.checked_mul(b);
    case Op::Div:
      return a.checked_div(b);
  }
  // Reached only by a value that names none of the four operations.
  return fail(WideError::InvalidDomain);
}

TEST(Rational128Arithmetic, ExactResultsAndWhichStepOverflows) {
  const Rational128 max = Rational128::from_integer(I128_MAX);
  const Rational128 min = Rational128::from_integer(I128_MIN);
  struct Case {
    const char* name;
    Op op;
    Rational128 a, b;
    Result<Rational128, WideError> want;
  };
  // Products cancel crosswise before multiplying: 6/35 · 14/15 loses 3 from 6 and 15 and 7 from 14
  // and 35, leaving 2/5 · 2/5 = 4/25. Range is uneven around zero, so −2^126 divided by 1/2 fits
  // as −2^127 while 2^126 divided by 1/2 does not. Some rows fail in an intermediate step although
  // the final value would fit.
  const Case cases[] = {
      {"1/6 - 1/10", Op::Sub, q(1, 6), q(1, 10), q(1, 15)},
      {"1/15 + 1/15", Op::Add, q(1, 15), q(1, 15), q(2, 15)},
      {"1/2 - 1/2", Op::Sub, q(1, 2), q(1, 2), Rational128::ZERO},
      {"max + 1", Op::Add, max, Rational128::ONE, fail(WideError::Overflow)},
      // The exact sum 2^126 fits, the intermediate numerator 2^127 does not.
      {"(2^127-1)/2 + 1/2", Op::Add, q(I128_MAX, 2), q(1, 2), fail(WideError::Overflow)},
      {"0 + min", Op::Add, Rational128::ZERO, min, min},
      {"min - 0", Op::Sub, min, Rational128::ZERO, min},
      // A zero minuend still goes through the kernel and negates.
      {"0 - min", Op::Sub, Rational128::ZERO, min, fail(WideError::Overflow)},
      {"0 - 3/4", Op::Sub, Rational128::ZERO, q(3, 4), q(-3, 4)},
      {"min * 0", Op::Mul, min, Rational128::ZERO, Rational128::ZERO},
      {"min * -1", Op::Mul, min, q(-1), fail(WideError::Overflow)},
      {"2^126 * 1/2^100", Op::Mul, q(P126), q(1, static_cast<i128>(1) << 100), q(static_cast<i128>(1) << 26)},
      {"6/35 * 14/15", Op::Mul, q(6, 35), q(14, 15), q(4, 25)},
      {"1/2^64 * 1/2^64", Op::Mul, q(1, static_cast<i128>(1) << 64), q(1, static_cast<i128>(1) << 64),
       fail(WideError::Overflow)},
      {"1/2^64 + 1/(2^64-1)", Op::Add, q(1, static_cast<i128>(1) << 64), q(1, (static_cast<i128>(1) << 64) - 1),
       fail(WideError::Overflow)},
      {"3/4 / 0", Op::Div, q(3, 4), Rational128::ZERO, fail(WideError::DivisionByZero)},
      {"0 / 0", Op::Div, Rational128::ZERO, Rational128::ZERO, fail(WideError::DivisionByZero)},
      {"0 / 5", Op::Div, Rational128::ZERO, q(5), Rational128::ZERO},
      {"min / -1", Op::Div, min, q(-1), fail(WideError::Overflow)},
      {"min / 1", Op::Div, min, Rational128::ONE, min},
      {"-2^126 / 1/2", Op::Div, q(-P126), q(1, 2), min},
      {"2^126 / 1/2", Op::Div, q(P126), q(1, 2), fail(WideError::Overflow)},
      {"1 / 2^126 / 4", Op::Div, q(1, P126), q(4), fail(WideError::Overflow)},
      {"-4/9 / 2/3", Op::Div, q(-4, 9), q(2, 3), q(-2, 3)},
      {"4/9 / -2/3", Op::Div, q(4, 9), q(-2, 3), q(-2, 3)},
  };
  for (const Case& c : cases) {
    auto got = apply(c.op, c.a, c.b);
    ASSERT_EQ(got.ok(), c.want.ok()) << c.name;
    if (got.ok()) {
      EXPECT_EQ(*got, *c.want) << c.name;
    } else {
      EXPECT_EQ(got.error(), c.want.error()) << c.name;
    }
  }
  auto sum = q(1, 6).checked_sub(q(1, 10))->checked_add(q(1, 15));
  EXPECT_EQ(to_string(*sum), "2/15");
  EXPECT_EQ(min.checked_neg().error(), WideError::Overflow);
  // The largest value negates to one above the smallest, so this direction fits while negating the
  // smallest does not.
  EXPECT_EQ(*max.checked_neg(), Rational128::from_integer(I128_MIN + 1));
  EXPECT_EQ(*q(-3, 4).checked_neg(), q(3, 4));
}

TEST(Rational128Order, DecidesCloseValuesWhoseCrossProductsOverflow) {
  // With P = 2^126 these are 1 + 1/P and 1 + 1/(P + 2), so left is greater by a tiny margin. The
  // cross products would need about 252 bits.
  const Rational128 left = q(P126 + 1, P126);
  const Rational128 right = q(P126 + 3, P126 + 2);
  EXPECT_EQ(left.cmp(right), std::strong_ordering::greater);
  EXPECT_EQ(right.cmp(left), std::strong_ordering::less);
  EXPECT_EQ(left.cmp(left), std::strong_ordering::equal);
  // Negating both sides must reverse the order.
  EXPECT_EQ(left.checked_neg()->cmp(*right.checked_neg()), std::strong_ordering::less);
  EXPECT_TRUE(*right.checked_neg() > *left.checked_neg());
  EXPECT_EQ(left.partial_cmp(right), std::partial_ordering::greater);
  EXPECT_LT(Rational128::ZERO, q(1, I128_MAX));
  EXPECT_GT(Rational128::ZERO, q(-1, I128_MAX));
  EXPECT_GT(Rational128::ZERO, Rational128::from_integer(I128_MIN));
  EXPECT_EQ(std::max(q(1, 3), q(1, 2)), q(1, 2));
}

// Random values of every bit length, sometimes close to one another so that
// the cross products overflow and the continued fractions decide.
class RandomRationals {
 public:
  explicit RandomRationals(std::uint64_t seed) : engine_(seed) {}

  i128 integer(bool positive) {
    u128 bits = (static_cast<u128>(engine_()) << 64) | engine_();
    // The shift is 1 to 127, so the result is below 2^127 and fits i128 without becoming negative.
    // Varying it spreads the draws over all bit lengths.
    bits >>= 1 + engine_() % 127;
    i128 value = static_cast<i128>(bits);
    // Negation cannot overflow, since the magnitude is at most 2^127 − 1; the smallest i128 is
    // therefore never drawn.
    if (!positive && engine_() % 2 == 0) value = -value;
    return value;
  }
  Rational128 value() {
    i128 d = integer(true);
    // A zero draw for the denominator is raised to 1, which create accepts.
    return Rational128::create(integer(false), d < 1 ? 1 : d).value();
  }
  // A value whose numerator and denominator differ from x's by a little.
  Rational128 near(const Rational128& x) {
    // Halving both parts roughly keeps a large fraction's value and leaves room for the small
    // offsets without overflow.
    i128 n = x.numerator() / 2 + static_cast<i128>(engine_() % 7) - 3;
    i128 d = x.denominator() / 2 + static_cast<i128>(engine_() % 7);
    return Rational128::create(n, d < 1 ? 1 : d).value();
  }
  std::uint64_t next() { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

TEST(Rational128Order, AgreesWithGmpOnRandomPairs) {
  RandomRationals random(20240611);
  for (int trial = 0; trial < 20000; ++trial) {
    Rational128 a = random.value();
    Rational128 b = trial % 2 == 0 ? random.value() : random.near(a);
    int want = mpq_cmp(oracle::Q(a).get(), oracle::Q(b).get());
    std::strong_ordering got = a.cmp(b);
    // mpq_cmp promises only the sign of its result, so signs and equality are compared, not the
    // numbers.
    ASSERT_EQ(got < 0, want < 0) << debug_text(a) << " vs " << debug_text(b);
    ASSERT_EQ(got == 0, want == 0) << debug_text(a) << " vs " << debug_text(b);
  }
}

TEST(Rational128Arithmetic, AgreesWithGmpWheneverItAnswers) {
  RandomRationals random(77);
  // Counts real answers. Without the check at the end, a library that reported overflow for every
  // nonzero case could still pass most trials.
  int answered = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    Rational128 a = random.value();
    Rational128 b = random.value();
    Op op = static_cast<Op>(trial % 4);
    auto got = apply(op, a, b);
    oracle::Q want;
    switch (op) {
      case Op::Add:
        mpq_add(want.get(), oracle::Q(a).get(), oracle::Q(b).get());
        break;
      case Op::Sub:
        mpq_sub(want.get(), oracle::Q(a).get(), oracle::Q(b).get());
        break;
      case Op::Mul:
        mpq_mul(want.get(), oracle::Q(a).get(), oracle::Q(b).get());
        break;
      case Op::Div:
        if (b.is_zero()) {
          ASSERT_EQ(got.error(), WideError::DivisionByZero);
          continue;
        }
        mpq_div(want.get(), oracle::Q(a).get(), oracle::Q(b).get());
        break;
    }
    // Overflow is tolerated even when the final value fits, because an intermediate may not. With
    // all parts below 2^60 that excuse is gone: cross products stay below 2^120 and their sum
    // below 2^121.
    bool representable = oracle::fits_i128(mpq_numref(want.get())) && oracle::fits_i128(mpq_denref(want.get()));
    if (got.ok()) {
      ++answered;
      ASSERT_TRUE(oracle::Q(*got) == want) << debug_text(a) << " op " << trial % 4 << " " << debug_text(b);
    } else {
      ASSERT_EQ(got.error(), WideError::Overflow);
      // Small operands never overflow.
      ASSERT_FALSE(representable && int128::magnitude(a.numerator()) < (u128{1} << 60) &&
                   a.denominator() < (i128{1} << 60) && int128::magnitude(b.numerator()) < (u128{1} << 60) &&
                   b.denominator() < (i128{1} << 60));
    }
  }
  EXPECT_GT(answered, 1000);
}

// Parts at and around the 64-bit limits, where the kernels switch between
// 64-bit and 128-bit arithmetic: every sum, difference, product and quotient
// agrees with GMP, and only operands with a part beyond 64 bits may overflow.
TEST(Rational128Arithmetic, AgreesWithGmpAtTheSixtyFourBitLimits) {
  constexpr i128 P63 = static_cast<i128>(1) << 63;
  const i128 numerators[] = {-P63 - 1, -P63, -P63 + 1, -(P63 / 2), -6, -1, 0, 1, 3, (i128{1} << 32) + 1, P63 / 2,
                             P63 - 2, P63 - 1, P63, (i128{1} << 64) + 3};
  const i128 denominators[] = {1, 2, 3, 6, (i128{1} << 32) + 1, P63 / 2, P63 - 1, P63, (i128{1} << 64) + 3};
  std::vector<Rational128> values;
  for (i128 n : numerators) {
    for (i128 d : denominators) values.push_back(q(n, d));
  }
  // Looks at the reduced parts, not the ones passed to q: 2^63 over 2 is stored as 2^62 over 1 and
  // is not wide.
  auto wide = [&](const Rational128& x) { return x.numerator() < -P63 || x.numerator() >= P63 || x.denominator() >= P63; };
  // The 15 numerators and 9 denominators give 135 values, so 135² pairs go through four operations
  // each.
  for (const Rational128& a : values) {
    for (const Rational128& b : values) {
      for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) {
        auto got = apply(op, a, b);
        if (op == Op::Div && b.is_zero()) {
          ASSERT_EQ(got.error(), WideError::DivisionByZero);
          continue;
        }
        if (!got) {
          ASSERT_EQ(got.error(), WideError::Overflow);
          // When neither operand is wide, a cross product is at most 2^126 in size. The two added
          // in a sum are each at most 2^63 · (2^63 − 1), strictly less, so their total stays below
          // 2^127 and no step can overflow.
          ASSERT_TRUE(wide(a) || wide(b)) << debug_text(a) << " op " << static_cast<int>(op) << " " << debug_text(b);
          continue;
        }
        oracle::Q want;
        oracle::Q x(a), y(b);
        switch (op) {
          case Op::Add: mpq_add(want.get(), x.get(), y.get()); break;
          case Op::Sub: mpq_sub(want.get(), x.get(), y.get()); break;
          case Op::Mul: mpq_mul(want.get(), x.get(), y.get()); break;
          case Op::Div: mpq_div(want.get(), x.get(), y.get()); break;
        }
        ASSERT_TRUE(oracle::Q(*got) == want) << debug_text(a) << " op " << static_cast<int>(op) << " " << debug_text(b);
      }
    }
  }
}

// The checked operations as defined, on GMP integers: every intermediate
// value the kernels form is tested against signed 128 bits, so the test
// knows which operands must fail however the library gets there. The value
// of an operation that must not fail comes from GMP's rationals.
class Definition {
 public:
  // The GMP integer is built from two 64-bit halves, since its constructor takes an unsigned long
  // and not a 128-bit value. Working from the magnitude covers the smallest i128, whose negation
  // has no i128 form. This relies on unsigned long being 64 bits wide.
  static mpz_class integer(i128 v) {
    u128 m = int128::magnitude(v);
    mpz_class z(static_cast<unsigned long>(m >> 64));
    z <<= 64;
    z += static_cast<unsigned long>(m);
    return v < 0 ? mpz_class(-z) : z;
  }
  // Sets both parts as stored and does not reduce them here, so that a result left unreduced by
  // the library can still be told apart.
  static testing::GmpRational exact(const Rational128& x) {
    testing::GmpRational q;
    mpq_set_num(q.get(), integer(x.numerator()).get_mpz_t());
    mpq_set_den(q.get(), integer(x.denominator()).get_mpz_t());
    return q;
  }

  // The error the definition gives for x op y, or nothing.
  static std::optional<WideError> failure(Op op, const Rational128& x, const Rational128& y) {
    const mpz_class a = integer(x.numerator()), b = integer(x.denominator());
    const mpz_class c = integer(y.numerator()), d = integer(y.denominator());
    switch (op) {
      case Op::Add:
        // Adding zero returns the other operand untouched, so even the smallest value passes.
        if (x.is_zero() || y.is_zero()) return std::nullopt;
        return sum_failure(a, b, c, d, false);
      case Op::Sub:
        // Only a zero subtrahend takes the shortcut. A zero minuend goes on to sum_failure, where
        // 0 − (−2^127) = 2^127 does not fit.
        if (y.is_zero()) return std::nullopt;
        return sum_failure(a, b, c, d, true);
      case Op::Mul: {
        if (x.is_zero() || y.is_zero()) return std::nullopt;
        // For two integers there is nothing to cancel and the denominator stays 1, so the product
        // is the one value to test.
        if (b == 1 && d == 1) return overflow_unless(fits(a * c));
        // Cancelling each numerator against the other denominator first keeps the products small.
        // For 2^126 · 1/2^100 the first gcd is 2^100, which leaves 2^26 over 1.
        mpz_class g1 = gcd(a, d), g2 = gcd(c, b);
        return overflow_unless(fits((a / g1) * (c / g2)) && fits((b / g2) * (d / g1)));
      }
      case Op::Div: {
        if (y.is_zero()) return WideError::DivisionByZero;
        if (x.is_zero()) return std::nullopt;
        // Division multiplies by the reciprocal, so the numerators cancel against each other and
        // so do the denominators. The zero tests above must come first: c ends up in the
        // denominator, and a zero has no sign to work out.
        mpz_class g1 = gcd(a, c), g2 = gcd(b, d);
        mpz_class numerator = (abs(a) / g1) * (d / g2), denominator = (b / g2) * (abs(c) / g1);
        // The sign has to be applied before the range test, because a magnitude of 2^127 fits only
        // when negative.
        bool negative = (a < 0) != (c < 0);
        return overflow_unless(fits(negative ? mpz_class(-numerator) : numerator) && fits(denominator));
      }
    }
    return std::nullopt;
  }

 private:
  static bool fits(const mpz_class& v) { return oracle::fits_i128(v.get_mpz_t()); }
  static std::optional<WideError> overflow_unless(bool fine) {
    return fine ? std::nullopt : std::optional<WideError>(WideError::Overflow);
  }
  // Models a/b ± c/d over the least common denominator, testing each value in the order it is
  // formed. For 1/6 − 1/10, g1 = 2, p = 5, q = 3 and t = 2; the denominator is 6/2 · 10/gcd(2, 2)
  // = 3 · 5 = 15, giving 1/15.
  static std::optional<WideError> sum_failure(const mpz_class& a, const mpz_class& b, const mpz_class& c,
                                              const mpz_class& d, bool subtract) {
    if (b == 1 && d == 1) return overflow_unless(fits(subtract ? mpz_class(a - c) : mpz_class(a + c)));
    mpz_class g1 = gcd(b, d);
    mpz_class p = a * (d / g1), q = c * (b / g1);
    // Either scaled numerator can leave the range alone, even when their difference would be small
    // again.
    if (!fits(p) || !fits(q)) return WideError::Overflow;
    mpz_class t = subtract ? mpz_class(p - q) : mpz_class(p + q);
    // For (2^127 − 1)/2 + 1/2 this sum is 2^127, so the operation fails although the value 2^126
    // would fit.
    if (!fits(t)) return WideError::Overflow;
    // Any factor still shared by t and the common denominator divides g1, so this one gcd
    // completes the reduction. The reduced numerator is no larger than t and needs no test of its
    // own.
    return overflow_unless(fits((b / g1) * (d / gcd(t, g1))));
  }
};

// A fatal failure leaves this helper only; the loops that call it carry on with the next operands.
void expect_definition(Op op, const Rational128& a, const Rational128& b) {
  static const char* const names[] = {" + ", " - ", " * ", " / "};
  auto got = apply(op, a, b);
  auto failure = Definition::failure(op, a, b);
  // Wrapped in a lambda so that the text is built only when an assertion fails.
  auto operands = [&] { return debug_text(a) + names[static_cast<int>(op)] + debug_text(b); };
  if (failure) {
    ASSERT_FALSE(got.ok()) << operands() << " gave " << debug_text(*got);
    ASSERT_EQ(got.error(), *failure) << operands();
    return;
  }
  ASSERT_TRUE(got.ok()) << operands() << " failed with " << debug_text(got.error());
  testing::GmpRational x = Definition::exact(a), y = Definition::exact(b);
  testing::GmpRational want = op == Op::Add ? x + y : op == Op::Sub ? x - y : op == Op::Mul ? x * y : x / y;
  // GMP's value is canonical, so equal parts also show the answer reduced.
  ASSERT_TRUE(Definition::exact(*got) == want) << operands() << " gave " << debug_text(*got) << ", not " << want;
}

// Parts on both sides of 2^63, 2^64 and 2^127, where the kernels change
// paths and where intermediates begin to overflow, crossed with one another;
// then random operands of every size, with shared and unit denominators.
TEST(Rational128Arithmetic, FailsExactlyWhereTheStepwiseDefinitionDoes) {
  constexpr i128 P63 = static_cast<i128>(1) << 63;
  constexpr i128 P64 = static_cast<i128>(1) << 64;
  const i128 numerators[] = {0, 1, -1, -6, P63 - 1, P63, -P63, -P63 - 1, P64 - 1, -P64, P64 + 1,
                             P126, I128_MAX - 1, I128_MAX, I128_MIN, I128_MIN + 1};
  const i128 denominators[] = {1, 2, 3, P63 - 1, P63, P63 + 1, P64 - 1, P64, P126 + 1, I128_MAX};
  std::vector<Rational128> values;
  for (i128 n : numerators) {
    for (i128 d : denominators) values.push_back(q(n, d));
  }
  // 16 numerators and 10 denominators make 160 values, and all 160² ordered pairs are tried
  // because subtraction and division are not symmetric.
  for (const Rational128& a : values) {
    for (const Rational128& b : values) {
      for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) expect_definition(op, a, b);
    }
  }

  // Each part below 2^bits for a bits drawn per operand, so that small,
  // 64-bit and wide parts meet in every combination.
  std::mt19937_64 engine(0x51ab);
  auto part = [&](int bits) {
    int length = static_cast<int>(engine() % (bits + 1));
    u128 magnitude = (static_cast<u128>(engine()) << 64) | engine();
    // Keeps the top length bits, so the part is below 2^length and, with at most 127 bits, fits
    // i128. Length 0 is handled apart because shifting by the full 128 bits is undefined.
    return length == 0 ? i128{0} : static_cast<i128>(magnitude >> (128 - length));
  };
  auto value = [&] {
    static constexpr int sizes[] = {20, 62, 63, 64, 65, 126, 127};
    int bits = sizes[engine() % std::size(sizes)];
    i128 n = part(bits);
    i128 d = part(bits);
    return q(engine() % 2 == 0 ? n : -n, d < 1 ? 1 : d);
  };
  for (int trial = 0; trial < 15000; ++trial) {
    Rational128 a = value();
    Rational128 b = value();
    // Independent draws seldom share a denominator or are both integers, so a third of the trials
    // force one of those paths. Another sixth sets b to zero, and the remaining half keep the
    // draws. In case 0 q reduces again, so b may end up with a divisor of a's denominator.
    switch (engine() % 6) {
      case 0: b = q(b.numerator(), a.denominator()); break;
      case 1: a = Rational128::from_integer(a.numerator()); b = Rational128::from_integer(b.numerator()); break;
      case 2: b = Rational128::ZERO; break;
      default: break;
    }
    for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div}) expect_definition(op, a, b);
  }
}

TEST(Rational128Text, PrintsBareIntegersAndReducedFractions) {
  // A denominator of 1 is left out of the plain text but shown in the debug text below.
  EXPECT_EQ(to_string(q(5)), "5");
  EXPECT_EQ(to_string(q(-6)), "-6");
  EXPECT_EQ(to_string(Rational128::ZERO), "0");
  EXPECT_EQ(to_string(q(41521, 41580)), "41521/41580");
  EXPECT_EQ(to_string(q(1, 8)), "1/8");
  EXPECT_EQ(debug_text(q(3, 4)), "Rational128(Rational128 { n: 3, d: 4 })");
  EXPECT_EQ(debug_text(q(-5)), "Rational128(Rational128 { n: -5, d: 1 })");
}

TEST(WideErrorText, MessagesAndDebugNamesInDeclaredOrder) {
  const std::pair<WideError, const char*> cases[] = {
      {WideError::NonPositiveDenominator, "denominator must be positive"},
      {WideError::DivisionByZero, "division by zero"},
      {WideError::Overflow, "wide arithmetic capacity exceeded"},
      {WideError::DimensionMismatch, "dimension mismatch"},
      {WideError::InvalidDomain, "invalid mathematical domain"},
      {WideError::InvalidScaling, "invalid exact scaling relation"},
  };
  const char* names[] = {"NonPositiveDenominator", "DivisionByZero", "Overflow",
                         "DimensionMismatch",      "InvalidDomain",  "InvalidScaling"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Ties the numeric kind to the row order of the table, so reordering the declared errors would
    // fail here.
    EXPECT_EQ(static_cast<std::size_t>(cases[i].first.kind()), i);
    EXPECT_EQ(cases[i].first.message(), cases[i].second);
    EXPECT_EQ(debug_text(cases[i].first), names[i]);
  }
}

TEST(Rational128Matrix, ChecksShapeAndReadsLogicalEntries) {
  std::vector<Rational128> five(5);
  EXPECT_EQ(Rational128Matrix::create(2, 3, five).error(), WideError::DimensionMismatch);
  // The element count 2 · SIZE_MAX overflows size_t and is reported as such, not as a mismatch
  // with the empty data.
  EXPECT_EQ(Rational128Matrix::create(SIZE_MAX, 2, {}).error(), WideError::Overflow);
  EXPECT_TRUE(Rational128Matrix::create(0, 3, {}).ok());

  const std::vector<Rational128> entries = {q(1), q(2), q(3), q(4), q(5), q(6)};
  auto view = Rational128Matrix::create(2, 3, entries).value();
  auto transposed = view.transposed();
  EXPECT_EQ(transposed.rows(), 3u);
  EXPECT_EQ(transposed.cols(), 2u);
  // Entries are stored row by row, so (1, 0) is at index 1 · 3 + 0 = 3, which holds 4. The
  // transposed view reaches the same entry as (0, 1).
  EXPECT_EQ(*view.get(1, 0), q(4));
  EXPECT_EQ(*transposed.get(0, 1), q(4));
  EXPECT_EQ(*transposed.get(2, 1), q(6));
  EXPECT_FALSE(view.get(2, 0));
  // Bounds follow the logical shape: column 2 exists in the original but not in its transpose.
  EXPECT_FALSE(transposed.get(0, 2));
  // Where get returns an empty result, at throws on an index out of range.
  EXPECT_THROW((void)view.at(0, 3), InternalFault);

  struct Case {
    std::size_t rows, cols;
    std::vector<Rational128> data;
    bool symmetric;
  };
  // A matrix that is not square is never symmetric, even with equal entries, while the empty one
  // is symmetric because it has nothing to compare.
  const Case cases[] = {
      {2, 2, {q(0), q(2), q(2), q(0)}, true},
      {2, 2, {q(1), q(2), q(3), q(4)}, false},
      {1, 2, {q(1), q(1)}, false},
      {0, 0, {}, true},
      {3, 3, {q(1), q(2), q(3), q(2), q(5), q(6), q(3), q(6), q(9)}, true},
  };
  for (const Case& c : cases) {
    auto m = Rational128Matrix::create(c.rows, c.cols, c.data).value();
    EXPECT_EQ(m.is_symmetric(), c.symmetric) << c.rows << "x" << c.cols;
    EXPECT_EQ(m.transposed().is_symmetric(), c.symmetric);
  }
}

TEST(Rational128Matrix, QuadraticFormIsExactAndChecksItsShape) {
  const std::vector<Rational128> a = {q(2), q(0), q(0), q(0)};
  auto m = Rational128Matrix::create(2, 2, a).value();
  const std::vector<Rational128> x = {q(2), q(1)};
  // Only the top left entry is nonzero, so the form is 2 · 2² = 8.
  EXPECT_EQ(*m.quadratic(x), q(8));
  const std::vector<Rational128> three = {q(1), q(1), q(1)};
  EXPECT_EQ(m.quadratic(three).error(), WideError::DimensionMismatch);
  EXPECT_EQ(*Rational128Matrix::create(0, 0, {}).value().quadratic({}), Rational128::ZERO);

  // Asymmetric matrix through its transpose: xᵀAx is the same.
  const std::vector<Rational128> b = {q(1, 2), q(3), q(-1), q(2, 3)};
  auto mb = Rational128Matrix::create(2, 2, b).value();
  const std::vector<Rational128> y = {q(1, 3), q(-2)};
  EXPECT_EQ(*mb.quadratic(y), *mb.transposed().quadratic(y));
  // The terms are 1/2 · 1/9 = 1/18, (3 − 1) · 1/3 · (−2) = −4/3 and 2/3 · 4 = 8/3, which add up to
  // 25/18.
  EXPECT_EQ(*mb.quadratic(y), q(25, 18));

  const std::vector<Rational128> big = {q(I128_MAX), q(0), q(0), q(0)};
  EXPECT_EQ(Rational128Matrix::create(2, 2, big).value().quadratic(x).error(), WideError::Overflow);
}

TEST(CheckedDot, SumsOverTheShorterSliceAndReportsOverflow) {
  const std::vector<Rational128> x = {q(1), q(2), q(3)};
  const std::vector<Rational128> y = {q(4), q(5)};
  // The sum stops with the shorter slice: 1 · 4 + 2 · 5 = 14, and the third entry of x is ignored.
  EXPECT_EQ(*checked_dot(x, y), q(14));
  EXPECT_EQ(*checked_dot(y, x), q(14));
  EXPECT_EQ(*checked_dot({}, {}), Rational128::ZERO);
  // A zero factor never forms its product, so the huge entry is harmless.
  const std::vector<Rational128> huge = {q(I128_MAX), q(1)};
  const std::vector<Rational128> zero_first = {q(0), q(1)};
  EXPECT_EQ(*checked_dot(huge, zero_first), q(1));
  const std::vector<Rational128> twos = {q(2), q(1)};
  EXPECT_EQ(checked_dot(huge, twos).error(), WideError::Overflow);
  const std::vector<Rational128> ones = {q(1), q(1)};
  const std::vector<Rational128> sum_overflows = {q(I128_MAX), q(1)};
  // Both products fit here; adding 1 to the largest value is the step that overflows.
  EXPECT_EQ(checked_dot(sum_overflows, ones).error(), WideError::Overflow);
}

TEST(Rational128Accumulator, KeepsTheLeastCommonDenominator) {
  Rational128Accumulator sum;
  ASSERT_TRUE(sum.add(q(1, 6)).ok());
  ASSERT_TRUE(sum.sub(q(1, 10)).ok());
  ASSERT_TRUE(sum.add(q(1, 15)).ok());
  // The denominators 6, 10 and 15 have 30 as their least common multiple, so the sum is held as
  // 5/30 − 3/30 + 2/30 = 4/30. finish reduces that to 2/15 in its answer and leaves the stored
  // denominator alone, so it can be called again.
  EXPECT_EQ(sum.denominator(), 30);
  EXPECT_EQ(*sum.finish(), q(2, 15));
  EXPECT_EQ(*sum.finish(), q(2, 15));
  EXPECT_EQ(sum.denominator(), 30);

  // A failed step leaves the sum as it was.
  ASSERT_TRUE(sum.add(q(I128_MAX / 30)).ok());
  Rational128 before = *sum.finish();
  // The first large term just fits: 2^127 − 1 leaves 7 when divided by 30, so the scaled numerator
  // becomes 4 + (2^127 − 8) = 2^127 − 4. Adding the same term again goes past the limit.
  EXPECT_EQ(sum.add(q(I128_MAX / 30)).error(), WideError::Overflow);
  EXPECT_EQ(*sum.finish(), before);
  // 2^127 − 1 is prime, so the new common denominator would be 30 times that and cannot fit.
  EXPECT_EQ(sum.add(q(1, I128_MAX)).error(), WideError::Overflow);
  EXPECT_EQ(sum.denominator(), 30);
}

TEST(Rational128Accumulator, FixedDenominatorRefusesTermsThatDoNotDivideIt) {
  EXPECT_EQ(Rational128Accumulator::with_fixed_denominator(0).error(), WideError::NonPositiveDenominator);
  auto sum = Rational128Accumulator::with_fixed_denominator(12).value();
  ASSERT_TRUE(sum.add(q(1, 4)).ok());
  ASSERT_TRUE(sum.sub(q(1, 6)).ok());
  // 5 does not divide 12, so the term is refused instead of widening the denominator. The sum
  // stays at 3/12 − 2/12 = 1/12.
  EXPECT_EQ(sum.add(q(1, 5)).error(), WideError::InvalidScaling);
  EXPECT_EQ(sum.denominator(), 12);
  EXPECT_EQ(*sum.finish(), q(1, 12));
}

}  // namespace
}  // namespace quorvatrine
