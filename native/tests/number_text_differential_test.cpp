// Number texts both ways against plain references: 128-bit decimals written
// one digit at a time with a 128-bit division each and read with a division
// per digit, fractions joined from those texts, and the exact-rational
// reader comparing against such a text. On boundary and random values and
// texts, writer and reader must give the same text, value or failure.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core_ops/readers.hpp"
#include "rational.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

using int128::ParseFailure;

// Expected answers come from slow conversions written here, and each test gives the same input to
// them and to the library. Digits are written by reference_decimal and read by
// reference_magnitude; the signed, fraction and exact-rational references are layered on those
// two, so a change to either shifts every expectation above it. Inputs are neighbours of powers of
// ten and of two plus draws from RandomNumbers, seeded with a constant in each test so that a
// failing input comes back on the next run.
std::string reference_decimal(u128 value) {
  std::string digits;
  // The test sits after the division so that zero gives "0" and not an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

std::string reference_decimal(i128 value) {
  // The magnitude is unsigned, so I128_MIN, whose negation does not fit i128, still gets its
  // digits.
  std::string digits = reference_decimal(int128::magnitude(value));
  return value < 0 ? "-" + digits : digits;
}

// Callers pass the limit and the overflow failure, so one loop serves three ranges. It stops at
// the first failing character, and an empty text here means that only a sign was given.
Result<u128, ParseFailure> reference_magnitude(std::string_view digits, u128 limit, ParseFailure overflow) {
  if (digits.empty()) return fail(ParseFailure::InvalidDigit);
  u128 value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail(ParseFailure::InvalidDigit);
    u128 digit = static_cast<u128>(c - '0');
    // Checked before multiplying, so value never wraps. With limit 127 and digit 8, (127 - 8) / 10
    // is 11, so 12 is refused; with digit 7 the bound is 12 and 127 passes.
    if (value > (limit - digit) / 10) return fail(overflow);
    value = value * 10 + digit;
  }
  return value;
}

Result<i128, ParseFailure> reference_i128(std::string_view text) {
  if (text.empty()) return fail(ParseFailure::Empty);
  bool negative = text.front() == '-';
  // One sign at most is removed. In "--1" the second minus stays and fails as an invalid digit.
  if (negative || text.front() == '+') text.remove_prefix(1);
  if (negative) {
    u128 magnitude = QUORVATRINE_TRY(reference_magnitude(text, int128::magnitude(I128_MIN), ParseFailure::NegativeOverflow));
    // Negating in unsigned arithmetic lets 2^127 become I128_MIN; negating it as i128 would
    // overflow.
    return static_cast<i128>(static_cast<u128>(0) - magnitude);
  }
  u128 magnitude = QUORVATRINE_TRY(reference_magnitude(text, static_cast<u128>(I128_MAX), ParseFailure::PositiveOverflow));
  return static_cast<i128>(magnitude);
}

Result<u128, ParseFailure> reference_u128(std::string_view text) {
  if (text.empty()) return fail(ParseFailure::Empty);
  // A minus is left in place and fails as an invalid digit, so even "-0" is refused here.
  if (text.front() == '+') text.remove_prefix(1);
  return reference_magnitude(text, U128_MAX, ParseFailure::PositiveOverflow);
}

std::string reference_text(const Rational128& value) {
  std::string text = reference_decimal(value.numerator());
  return value.is_integer() ? text : text + "/" + reference_decimal(value.denominator());
}

// The exact-rational reader as it was: the same reads, then the fraction's
// text made with the references and compared.
Result<Rational128, OperationError> reference_exact_rational(const json::Value& value) {
  if (const std::string* number = value.number_text()) {
    std::string_view digits = *number;
    if (digits.starts_with('-')) digits.remove_prefix(1);
    bool plain = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    auto integer = reference_i128(*number);
    // The bound is 2^53 - 1. A number beyond it falls through to the general message at the end
    // and gives no overflow failure.
    if (plain && integer.ok() && int128::magnitude(*integer) <= 9007199254740991u) {
      return Rational128::from_integer(*integer);
    }
  } else if (const std::string* text = value.as_string()) {
    std::string_view numerator_text = *text;
    std::string_view denominator_text = "1";
    // Only the first slash splits. A second one stays in the denominator text and fails there as
    // an invalid digit.
    if (std::size_t slash = numerator_text.find('/'); slash != std::string_view::npos) {
      denominator_text = numerator_text.substr(slash + 1);
      numerator_text = numerator_text.substr(0, slash);
    }
    i128 numerator = QUORVATRINE_TRY_AS(IntegerTextError::from, reference_i128(numerator_text));
    i128 denominator = QUORVATRINE_TRY_AS(IntegerTextError::from, reference_i128(denominator_text));
    Rational128 fraction = QUORVATRINE_TRY(Rational128::create(numerator, denominator));
    // Accepts just the canonical spelling: "2/4" reduces to "1/2" and "4/1" to "4", so both differ
    // from their input, as do "+7" and "007".
    if (reference_text(fraction) != *text) return fail(InvalidInput::expected_reduced_rational());
    return fraction;
  }
  return message_failure("expected safe integer or reduced rational string");
}

template <class T, class E>
void expect_same(const Result<T, E>& got, const Result<T, E>& expected, const std::string& input) {
  ASSERT_EQ(got.ok(), expected.ok()) << input;
  if (expected.ok()) {
    EXPECT_TRUE(*got == *expected) << input;
  } else {
    EXPECT_EQ(got.error(), expected.error()) << input;
  }
}

// All draws share one engine, so adding or reordering a draw changes every later value of that
// test.
class RandomNumbers {
 public:
  explicit RandomNumbers(unsigned seed) : random_(seed) {}

  // Any bit length from 0 to 128 equally often.
  u128 magnitude() {
    u128 bits = static_cast<u128>(random_()) << 64 | random_();
    int length = pick(129);
    // Length 0 is handled apart because shifting a 128-bit value by 128 is undefined.
    return length == 0 ? 0 : bits >> (128 - length);
  }
  i128 signed_value() {
    auto value = static_cast<i128>(magnitude() >> 1);
    // The halved magnitude is at most 2^127 - 1, so subtracting the extra 1 can reach I128_MIN
    // without overflow.
    return pick(2) ? value : -value - pick(2);
  }

  // Decimal texts around the limits: signs, leading zeros, extra digits and
  // a stray byte anywhere.
  std::string text() {
    std::string digits = reference_decimal(magnitude());
    if (pick(4) == 0) digits.insert(0, static_cast<std::size_t>(pick(4)), '0');
    if (pick(4) == 0) digits += std::to_string(pick(1000));
    // The position may equal the size, which puts the stray byte at the end.
    if (pick(5) == 0) digits.insert(static_cast<std::size_t>(pick(static_cast<int>(digits.size()) + 1)), 1, " x/+-:"[pick(6)]);
    // Clearing comes last, so a lone sign or a wholly empty text is also produced.
    if (pick(8) == 0) digits.clear();
    static const char* const signs[] = {"", "", "", "-", "+", "--", "+-"};
    return signs[pick(7)] + digits;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::mt19937_64 random_;
};

std::vector<u128> boundary_magnitudes() {
  std::vector<u128> values{0, 1, U128_MAX, U128_MAX - 1, static_cast<u128>(I128_MAX), int128::magnitude(I128_MIN)};
  for (u128 power = 1;; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1});
    // Leaves after 10^38 has been added, since the next multiplication by ten would wrap.
    if (power > U128_MAX / 10) break;
  }
  for (int bits : {32, 63, 64, 65, 127}) {
    u128 power = static_cast<u128>(1) << bits;
    values.insert(values.end(), {power - 1, power, power + 1});
  }
  return values;
}

TEST(NumberTextDifferential, DecimalTextsOfBoundaryAndRandomValues) {
  std::vector<u128> values = boundary_magnitudes();
  RandomNumbers random(1);
  for (int i = 0; i < 20000; ++i) values.push_back(random.magnitude());
  for (u128 value : values) {
    ASSERT_EQ(int128::to_decimal(value), reference_decimal(value));
    // The same bits are tried as signed and then negated in unsigned arithmetic, which is defined
    // even for 2^127.
    for (i128 signed_value : {static_cast<i128>(value), static_cast<i128>(static_cast<u128>(0) - value)}) {
      ASSERT_EQ(int128::to_decimal(signed_value), reference_decimal(signed_value));
    }
  }
}

TEST(NumberTextDifferential, ReadsTheSameValueOrFailure) {
  std::vector<std::string> texts{"", "+", "-", "-0", "+0", "00", "-+1"};
  for (u128 value : boundary_magnitudes()) {
    // The "0" and "-00" prefixes check that leading zeros do not bring on an overflow.
    for (const char* sign : {"", "-", "+", "0", "-00"}) texts.push_back(sign + reference_decimal(value));
  }
  RandomNumbers random(2);
  for (int i = 0; i < 40000; ++i) texts.push_back(random.text());
  for (const std::string& text : texts) {
    expect_same(int128::parse_i128(text), reference_i128(text), text);
    expect_same(int128::parse_u128(text), reference_u128(text), text);
  }
}

TEST(NumberTextDifferential, FractionTexts) {
  RandomNumbers random(3);
  for (int i = 0; i < 20000; ++i) {
    i128 denominator = static_cast<i128>(random.magnitude() >> 1);
    auto wide = Rational128::create(random.signed_value(), denominator == 0 ? 1 : denominator);
    ASSERT_TRUE(wide.ok());
    ASSERT_EQ(to_string(*wide), reference_text(*wide));

    auto numerator = static_cast<std::int64_t>(random.signed_value() >> 64);
    // Shifting by 65 leaves 63 bits, so the cast stays non-negative, and max lifts zero to a valid
    // denominator.
    auto narrow = Rational::create(numerator, std::max<std::int64_t>(1, static_cast<std::int64_t>(random.magnitude() >> 65)));
    ASSERT_TRUE(narrow.ok());
    // Unlike Rational128, this type writes its denominator even for whole values, as in "3/1".
    ASSERT_EQ(to_string(*narrow), reference_decimal(i128{narrow->numerator()}) + "/" +
                                      reference_decimal(i128{narrow->denominator()}));
  }
}

// "accepted n/d", or the message and kind of the failure.
std::string outcome_of(const Result<Rational128, OperationError>& result) {
  if (result.ok()) return "accepted " + reference_text(*result);
  const OperationError& error = result.error();
  return error.message() + (error.kind() ? " [" + std::string(kind_text(*error.kind())) + "]" : "");
}

TEST(NumberTextDifferential, ExactRationalsAreReadAlike) {
  RandomNumbers random(4);
  std::vector<json::Value> values;
  for (int i = 0; i < 20000; ++i) {
    std::string numerator = random.text();
    std::string text = random.pick(3) ? numerator + "/" + random.text() : numerator;
    if (random.pick(4) == 0) text.append("/").append(random.text());
    values.push_back(json::Value(text));
    // A text that is also valid JSON is added as the value it parses to, which brings in plain
    // numbers.
    if (auto parsed = json::parse(numerator); parsed.ok()) values.push_back(*parsed);
    // Canonical texts, and the same fraction unreduced.
    i128 denominator = static_cast<i128>(random.magnitude() >> 65) + 1;
    // The shift by 2 keeps the numerator within 2^125, so tripling it below still fits i128.
    auto fraction = Rational128::create(random.signed_value() >> 2, denominator);
    ASSERT_TRUE(fraction.ok());
    values.push_back(json::Value(reference_text(*fraction)));
    values.push_back(json::Value(reference_decimal(fraction->numerator() * 3) + "/" +
                                 reference_decimal(fraction->denominator() * 3)));
  }
  for (const json::Value& value : values) {
    std::string shown = json::to_text(value);
    ASSERT_EQ(outcome_of(core_ops::parse_exact_rational(value)), outcome_of(reference_exact_rational(value))) << shown;
  }
}

}  // namespace
}  // namespace quorvatrine
