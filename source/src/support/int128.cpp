#include "support/int128.hpp"

#include <algorithm>

namespace quorvatrine::int128 {
namespace {

// Accumulates the digits of `digits` (no sign) towards `limit` in magnitude;
// the first byte that is no digit, or the first digit that would pass the
// limit, decides the failure.
Result<u128, ParseFailure> parse_magnitude(std::string_view digits, u128 limit, ParseFailure overflow) {
  if (digits.empty()) return fail(ParseFailure::InvalidDigit);
  // Nineteen digits always fit 64 bits: no test of the limit, which is at
  // least 2^127, is needed before then.
  std::size_t fast = digits.size() < 19 ? digits.size() : 19;
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < fast; ++i) {
    auto digit = static_cast<unsigned>(digits[i] - '0');
    if (digit > 9) return fail(ParseFailure::InvalidDigit);
    head = head * 10 + digit;
  }
  u128 value = head;
  const u128 tenth = limit / 10;
  const auto last_digit = static_cast<unsigned>(limit % 10);
  for (std::size_t i = fast; i < digits.size(); ++i) {
    auto digit = static_cast<unsigned>(digits[i] - '0');
    if (digit > 9) return fail(ParseFailure::InvalidDigit);
    // value * 10 + digit <= limit, tested without overflow.
    if (value > tenth || (value == tenth && digit > last_digit)) return fail(overflow);
    value = value * 10 + digit;
  }
  return value;
}

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of `value` before `end`, two at a time, padded with
// zeros to at least `width` digits; answers where they start.
char* digits_ending_at(char* end, std::uint64_t value, int width) {
  char* p = end;
  while (value >= 100) {
    auto pair = static_cast<unsigned>(value % 100) * 2;
    value /= 100;
    *--p = DIGIT_PAIRS[pair + 1];
    *--p = DIGIT_PAIRS[pair];
  }
  if (value >= 10) {
    auto pair = static_cast<unsigned>(value) * 2;
    *--p = DIGIT_PAIRS[pair + 1];
    *--p = DIGIT_PAIRS[pair];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  while (end - p < width) *--p = '0';
  return p;
}

}  // namespace

Result<i128, ParseFailure> parse_i128(std::string_view text) {
  if (text.empty()) return fail(ParseFailure::Empty);
  bool negative = text.front() == '-';
  if (negative || text.front() == '+') text.remove_prefix(1);
  if (negative) {
    u128 magnitude =
        QUORVATRINE_TRY(parse_magnitude(text, int128::magnitude(I128_MIN), ParseFailure::NegativeOverflow));
    return static_cast<i128>(static_cast<u128>(0) - magnitude);
  }
  u128 magnitude = QUORVATRINE_TRY(parse_magnitude(text, static_cast<u128>(I128_MAX), ParseFailure::PositiveOverflow));
  return static_cast<i128>(magnitude);
}

Result<u128, ParseFailure> parse_u128(std::string_view text) {
  if (text.empty()) return fail(ParseFailure::Empty);
  if (text.front() == '+') text.remove_prefix(1);
  return parse_magnitude(text, U128_MAX, ParseFailure::PositiveOverflow);
}

char* decimal_ending_at(char* end, u128 value) {
  // Below 2^64 in 64-bit steps; above, 10^19 splits off nineteen digits at
  // a time with one 128-bit division each.
  constexpr std::uint64_t NINETEEN_DIGITS = 10000000000000000000u;
  char* p = end;
  while (value > UINT64_MAX) {
    auto low = static_cast<std::uint64_t>(value % NINETEEN_DIGITS);
    value /= NINETEEN_DIGITS;
    p = digits_ending_at(p, low, 19);
  }
  return digits_ending_at(p, static_cast<std::uint64_t>(value), 1);
}

char* decimal_ending_at(char* end, i128 value) {
  char* p = decimal_ending_at(end, magnitude(value));
  if (value < 0) *--p = '-';
  return p;
}

std::string to_decimal(u128 value) {
  char buffer[DECIMAL_CAPACITY];
  char* end = buffer + sizeof buffer;
  return std::string(decimal_ending_at(end, value), end);
}

std::string to_decimal(i128 value) {
  char buffer[DECIMAL_CAPACITY];
  char* end = buffer + sizeof buffer;
  return std::string(decimal_ending_at(end, value), end);
}

}  // namespace quorvatrine::int128
