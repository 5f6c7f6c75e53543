/*
 * Converts JSON arguments into exact numbers and exact numbers back into JSON. A scalar first
 * passes read_decimal_text, which settles the JSON type and yields text, and then a parser that
 * judges the digits; pairs, lists and matrices are built by handing such a reader to a template
 * that walks the array. Bounded integers skip the text step and take the JSON number directly.
 * Failures already carry their final message, so callers pass them up unchanged until
 * module_answer wraps them. The writers mirror this, nesting number texts in arrays.
 */
#include "profiles/codec.hpp"

#include <string>

#include "arbitrary_precision/budget.hpp"
#include "validated_real/interval.hpp"
#include "validated_real/rectangle.hpp"

namespace quorvatrine::profiles {
namespace {

constexpr std::string_view DECIMAL_MESSAGE = "expected a decimal string or safe JSON integer";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits read left to right into a magnitude that may not pass `limit`; the
// first character that is no digit, or the first digit that passes the
// limit, decides the failure.
template <class Unsigned>
Result<Unsigned, kinds::IntegerText> accumulate(std::string_view digits, Unsigned limit, kinds::IntegerText overflow) {
  // No digits at all is InvalidDigit, not Empty: the parsers test for an empty text before they
  // strip the sign, so a lone "-" arrives here.
  if (digits.empty()) return fail(kinds::IntegerText::InvalidDigit);
  Unsigned value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return fail(kinds::IntegerText::InvalidDigit);
    auto digit = static_cast<Unsigned>(c - '0');
    // Tests value * 10 + digit against the limit without computing it, so the product cannot
    // overflow. With limit 127 and value 12, digit 7 gives (127 - 7) / 10 = 12 and passes, while
    // digit 8 gives 11 and fails. The limit must be at least 9 or limit - digit would wrap; the
    // callers here pass 2^64 - 1 or more.
    if (value > (limit - digit) / 10) return fail(overflow);
    value = value * 10 + digit;
  }
  return value;
}

ParseIntError parse_error(kinds::IntegerText kind) { return ParseIntError{kind}; }

}  // namespace

void debug_write(debug::Writer& out, const ParseIntError& error) {
  out.record("ParseIntError", debug::field("kind", error.kind));
}

void debug_write(debug::Writer& out, const TryFromIntError&) { out.unit("TryFromIntError(())"); }

Result<i128, ParseIntError> parse_i128(std::string_view text) {
  if (text.empty()) return fail(parse_error(kinds::IntegerText::Empty));
  bool negative = text.front() == '-';
  // One sign at most is removed, so "+-5" leaves "-5" and fails on the "-" as an invalid digit.
  // The sign is remembered before the text is shortened.
  if (text.front() == '+' || negative) text.remove_prefix(1);
  if (negative) {
    // The magnitude may reach 2^127, one more than the largest positive value.
    auto magnitude = accumulate<u128>(text, int128::magnitude(I128_MIN), kinds::IntegerText::NegOverflow);
    if (!magnitude) return fail(parse_error(magnitude.error()));
    // The magnitude 2^127 has no positive i128 counterpart, so it is mapped to I128_MIN directly;
    // smaller magnitudes fit and can be negated.
    return *magnitude == int128::magnitude(I128_MIN) ? I128_MIN : -static_cast<i128>(*magnitude);
  }
  auto magnitude = accumulate<u128>(text, static_cast<u128>(I128_MAX), kinds::IntegerText::PosOverflow);
  if (!magnitude) return fail(parse_error(magnitude.error()));
  return static_cast<i128>(*magnitude);
}

Result<u128, ParseIntError> parse_u128(std::string_view text) {
  if (text.empty()) return fail(parse_error(kinds::IntegerText::Empty));
  // Only "+" is stripped: for "-1" the "-" stays in the text and is reported as InvalidDigit, even
  // for "-0".
  if (text.front() == '+') text.remove_prefix(1);
  auto magnitude = accumulate<u128>(text, U128_MAX, kinds::IntegerText::PosOverflow);
  if (!magnitude) return fail(parse_error(magnitude.error()));
  return *magnitude;
}

Read<std::string> read_decimal_text(const json::Value& value) {
  if (const std::string* text = value.as_string()) {
    // Only the length is checked here; whether the string is a number is left to the parser that
    // receives it.
    if (text->size() <= MAX_DECIMAL_TEXT) return *text;
    return fail(std::string(DECIMAL_MESSAGE));
  }
  const std::string* number = value.number_text();
  if (number == nullptr) return fail(std::string(DECIMAL_MESSAGE));
  std::string_view digits = *number;
  bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  // At most 16 digits keeps the accumulation far from overflow.
  if (digits.empty() || digits.size() > 16) return fail(std::string(DECIMAL_MESSAGE));
  std::uint64_t magnitude = 0;
  for (char c : digits) {
    // Refuses number texts with a fraction or an exponent, so 1.0 and 1e3 fail although their
    // values are whole.
    if (!is_digit(c)) return fail(std::string(DECIMAL_MESSAGE));
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // The length check alone is not enough: 9007199254740992 also has 16 digits but is one above the
  // limit.
  if (magnitude > MAX_SAFE_INTEGER) return fail(std::string(DECIMAL_MESSAGE));
  std::string text = std::to_string(magnitude);
  return negative && magnitude != 0 ? "-" + text : text;
}

Read<i128> read_i128(const json::Value& value) {
  std::string text = QUORVATRINE_TRY(read_decimal_text(value));
  return QUORVATRINE_TRY_AS(debug_message, parse_i128(text));
}

Read<u128> read_u128(const json::Value& value) {
  std::string text = QUORVATRINE_TRY(read_decimal_text(value));
  return QUORVATRINE_TRY_AS(debug_message, parse_u128(text));
}

Read<Rational128> parse_rational(std::string_view text) {
  std::size_t slash = text.find('/');
  // Without a slash, find returns npos and substr takes the whole text, so "5" is read as 5 over
  // 1. In "1/2/3" the denominator text is "2/3", which fails on its slash; "3/" leaves an empty
  // denominator, which fails as Empty.
  std::string_view numerator_text = text.substr(0, slash);
  std::string_view denominator_text = slash == std::string_view::npos ? std::string_view("1") : text.substr(slash + 1);
  i128 numerator = QUORVATRINE_TRY_AS(debug_message, parse_i128(numerator_text));
  i128 denominator = QUORVATRINE_TRY_AS(debug_message, parse_i128(denominator_text));
  return QUORVATRINE_TRY_AS(debug_message, Rational128::create(numerator, denominator));
}

Read<Rational128> read_rational(const json::Value& value) {
  std::string text = QUORVATRINE_TRY(read_decimal_text(value));
  return parse_rational(text);
}

Read<const json::Array*> expect_array(const json::Value& value, std::size_t lo, std::size_t hi) {
  const json::Array* items = value.as_array();
  // The null test must come first, since the size tests dereference the pointer. A value that is
  // no array and an array of the wrong length get the same message.
  if (items == nullptr || items->size() < lo || items->size() > hi) {
    return fail("expected an array with " + std::to_string(lo) + "..=" + std::to_string(hi) + " entries");
  }
  return items;
}

Read<std::uint64_t> read_bounded_integer(const json::Value& value, std::uint64_t lo, std::uint64_t hi) {
  auto refused = [&] { return fail("expected an integer in " + std::to_string(lo) + "..=" + std::to_string(hi)); };
  const std::string* number = value.number_text();
  if (number == nullptr) return refused();
  // Digits are gathered in 128 bits under a 64-bit limit, so the later cast loses nothing. The
  // kind of a parse failure is dropped: a sign, a fraction, an overflow and a value out of range
  // all give the same refusal.
  auto parsed = accumulate<u128>(*number, UINT64_MAX, kinds::IntegerText::PosOverflow);
  if (!parsed || *parsed < lo || *parsed > hi) return refused();
  return static_cast<std::uint64_t>(*parsed);
}

Read<std::uint32_t> narrow_u32(u128 value) {
  if (value > UINT32_MAX) return fail(debug_message(TryFromIntError{}));
  return static_cast<std::uint32_t>(value);
}

Read<std::vector<i128>> read_integer_list(const json::Value& value, std::size_t lo, std::size_t hi) {
  return read_list<i128>(value, lo, hi, read_i128);
}

Read<std::vector<Rational128>> read_rational_list(const json::Value& value, std::size_t lo, std::size_t hi) {
  return read_list<Rational128>(value, lo, hi, read_rational);
}

Read<ProfileMatrix<i128>> read_integer_matrix(const json::Value& value) { return read_matrix<i128>(value, read_i128); }

Read<ProfileMatrix<Rational128>> read_rational_matrix(const json::Value& value) {
  return read_matrix<Rational128>(value, read_rational);
}

Read<exact_complex::GaussianRational> read_gaussian(const json::Value& value) {
  auto [re, im] = QUORVATRINE_TRY(read_pair<Rational128>(value, read_rational));
  return exact_complex::GaussianRational{re, im};
}

Read<ProfileMatrix<exact_complex::GaussianRational>> read_gaussian_matrix(const json::Value& value) {
  return read_matrix<exact_complex::GaussianRational>(value, read_gaussian);
}

Read<validated_real::RealInterval> read_interval(const json::Value& value) {
  auto [lower, upper] = QUORVATRINE_TRY(read_pair<Rational128>(value, read_rational));
  return QUORVATRINE_TRY_AS(debug_message, validated_real::RealInterval::create(lower, upper));
}

Read<validated_real::Rectangle> read_rectangle(const json::Value& value) {
  auto [real, imaginary] = QUORVATRINE_TRY(read_pair<validated_real::RealInterval>(value, read_interval));
  return validated_real::Rectangle{real, imaginary};
}

Read<arbitrary_precision::BigRational> read_big_rational(arbitrary_precision::ArbitraryBudget& budget,
                                                         const json::Value& value) {
  std::string text = QUORVATRINE_TRY(read_decimal_text(value));
  // The views below point into text, so text must stay a named local until both parts have been
  // parsed.
  std::string_view whole = text;
  std::size_t slash = whole.find('/');
  std::string_view numerator_text = whole.substr(0, slash);
  std::string_view denominator_text = slash == std::string_view::npos ? std::string_view("1") : whole.substr(slash + 1);
  // The numerator is parsed first, which fixes both the failure reported when both parts are bad
  // and the order in which the budget is spent.
  auto numerator = QUORVATRINE_TRY_AS(debug_message, budget.parse_integer(numerator_text));
  auto denominator = QUORVATRINE_TRY_AS(debug_message, budget.parse_integer(denominator_text));
  return QUORVATRINE_TRY_AS(debug_message, budget.rational(std::move(numerator), std::move(denominator)));
}

Read<arbitrary_precision::BigInteger> read_big_integer_sample(arbitrary_precision::ArbitraryBudget& budget,
                                                              const json::Value& value) {
  std::string text = QUORVATRINE_TRY(read_decimal_text(value));
  return QUORVATRINE_TRY_AS(debug_message, budget.parse_integer(text));
}

json::Value write_rational(const Rational128& value) { return json::Value(to_string(value)); }

json::Value write_rational_pair(const Rational128& first, const Rational128& second) {
  return json::Value(json::Array{write_rational(first), write_rational(second)});
}

json::Value write_interval(const validated_real::RealInterval& interval) {
  return write_rational_pair(interval.lower, interval.upper);
}

json::Value write_gaussian(const exact_complex::GaussianRational& value) {
  return write_rational_pair(value.re, value.im);
}

namespace {

// Row-major entries cut into rows of `cols`, each entry written by `write`.
template <class T>
json::Value rows_of(std::span<const T> entries, std::size_t cols, json::Value (*write)(const T&)) {
  // A zero column count would divide by zero in the reserve and leave the loop below with a step
  // of 0, never ending.
  ensure(cols != 0, "matrix written with no columns");
  json::Array rows;
  rows.reserve(entries.size() / cols);
  for (std::size_t start = 0; start < entries.size(); start += cols) {
    json::Array row;
    row.reserve(cols);
    // The minimum keeps the last row inside the entries when they do not divide evenly: 7 entries
    // with 3 columns give rows of 3, 3 and 1.
    for (const T& entry : entries.subspan(start, std::min(cols, entries.size() - start))) row.push_back(write(entry));
    rows.emplace_back(std::move(row));
  }
  return json::Value(std::move(rows));
}

}  // namespace

json::Value write_matrix(std::span<const Rational128> entries, std::size_t cols) {
  return rows_of(entries, cols, write_rational);
}

json::Value write_gaussian_matrix(std::span<const exact_complex::GaussianRational> entries, std::size_t cols) {
  return rows_of(entries, cols, write_gaussian);
}

// Meant to be wrapped in QUORVATRINE_TRY, so that a false verdict ends the operation before it
// builds an answer.
Result<void, std::string> require_replay(bool verdict) {
  if (!verdict) return fail(std::string("profile replay rejected its constructed result"));
  return {};
}

ModuleAnswer module_answer(Read<json::Value> answer) {
  if (!answer) return ModuleAnswer::error(std::move(answer).error());
  return ModuleAnswer::value(std::move(answer).value());
}

}  // namespace quorvatrine::profiles
