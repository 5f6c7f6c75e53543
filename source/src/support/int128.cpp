#include "support/int128.hpp"

#include <algorithm>

namespace quorvatrine::int128 {
namespace {

// Accumulates the digits of `digits` (no sign) towards `limit` in magnitude.
Result<u128, ParseFailure> parse_magnitude(std::string_view digits, u128 limit, ParseFailure overflow) {
  if (digits.empty()) return fail(ParseFailure::InvalidDigit);
  u128 value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail(ParseFailure::InvalidDigit);
    u128 digit = static_cast<u128>(c - '0');
    if (value > (limit - digit) / 10) return fail(overflow);
    value = value * 10 + digit;
  }
  return value;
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

std::string to_decimal(u128 value) {
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::string(p, end);
}

std::string to_decimal(i128 value) {
  std::string digits = to_decimal(magnitude(value));
  return value < 0 ? "-" + digits : digits;
}

}  // namespace quorvatrine::int128
