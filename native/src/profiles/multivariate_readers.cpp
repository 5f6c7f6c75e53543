/*
 * Reads single JSON values as exponents, strings and 64-bit integers, checking type or range
 * before narrowing, and turns library errors into text.
 */
#include "profiles/multivariate_readers.hpp"

#include <limits>

namespace quorvatrine::profiles {

Read<std::uint32_t> read_exponent(const json::Value& value) {
  return static_cast<std::uint32_t>(QUORVATRINE_TRY(read_bounded_integer(value, 0, MAX_REQUEST_EXPONENT)));
}

Read<std::string_view> read_string(const json::Value& value) {
  const std::string* text = value.as_string();
  if (text == nullptr) return fail(std::string("expected a string"));
  return std::string_view(*text);
}

Read<std::uint64_t> read_u64_text(const json::Value& value) {
  const u128 wide = QUORVATRINE_TRY(read_u128(value));
  // The check precedes the cast because 18446744073709551616, one above the maximum, would
  // otherwise wrap to 0.
  if (wide > std::numeric_limits<std::uint64_t>::max()) return fail(debug_message(TryFromIntError{}));
  return static_cast<std::uint64_t>(wide);
}

std::string multivariate_error_text(const multivariate::MultivariateError& error) { return debug_text(error); }

}  // namespace quorvatrine::profiles
