#include "core_ops/laurent_ops.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_ops/readers.hpp"
#include "laurent.hpp"
#include "support/int128.hpp"

namespace quorvatrine::core_ops {
namespace {

// Exponents (cutoff and lower bounds) lie in [-MAX_EXPONENT, MAX_EXPONENT]
// and a series stores at most MAX_COEFFICIENTS coefficients.
constexpr std::int64_t MAX_EXPONENT = 128;
constexpr std::size_t MAX_COEFFICIENTS = 128;
// Every result within those limits runs from exponent -256 at the lowest to
// the cutoff, so this many slots always suffice.
constexpr std::size_t RESULT_SLOTS = 512;

// The value of a JSON number written as an optional "-" and decimal digits.
std::optional<i128> json_integer(const json::Value& value) {
  const std::string* text = value.number_text();
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  if (digits.starts_with('-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  auto parsed = int128::parse_i128(*text);
  if (!parsed) return std::nullopt;
  return *parsed;
}

Result<std::int64_t, OperationError> parse_exponent(const json::Value& value) {
  std::optional<i128> exponent = json_integer(value);
  if (!exponent || *exponent < -MAX_EXPONENT || *exponent > MAX_EXPONENT) {
    return message_failure("expected exponent in [-128,128]");
  }
  return static_cast<std::int64_t>(*exponent);
}

// Reads a series object into `coefficients`, which the answered view
// borrows: the coefficients first, then lower, exact and the optional
// known_below, which must agree with the built series when present.
Result<laurent::Laurent, OperationError> parse_series(const json::Value& value,
                                                      std::vector<Rational128>& coefficients) {
  coefficients = QUORVATRINE_TRY(parse_list(value.get("coefficients"), MAX_COEFFICIENTS, read_rational_item));
  std::int64_t lower = QUORVATRINE_TRY(parse_exponent(value.get("lower")));
  const bool* exact = value.get("exact").as_boolean();
  if (!exact) return message_failure("supply exact for each series");
  laurent::Laurent series = *exact ? QUORVATRINE_TRY(laurent::Laurent::exact(lower, coefficients))
                                   : QUORVATRINE_TRY(laurent::Laurent::truncated(lower, coefficients));

  const json::Object* object = value.as_object();
  if (const json::Value* claimed = object ? object->find("known_below") : nullptr) {
    std::optional<std::int64_t> known = series.known_below();
    bool agrees = known ? json_integer(*claimed) == std::optional<i128>(*known) : claimed->is_null();
    if (!agrees) return message_failure("known_below conflicts with the supplied Laurent series");
  }
  return series;
}

}  // namespace

OperationResult laurent(const json::Object& arguments) {
  std::int64_t cutoff = QUORVATRINE_TRY(parse_exponent(arguments.get("cutoff")));
  std::vector<Rational128> left_coefficients;
  laurent::Laurent left = QUORVATRINE_TRY(parse_series(arguments.get("left"), left_coefficients));
  std::vector<Rational128> buffer(RESULT_SLOTS);

  const std::string* operation = arguments.get("operation").as_string();
  if (!operation) return message_failure("missing operation");

  std::optional<laurent::Laurent> result;
  if (*operation == "invert") {
    if (!arguments.get("right").is_null()) return message_failure("inversion takes one series");
    result = QUORVATRINE_TRY(laurent::invert_into(left, cutoff, buffer));
  } else {
    std::vector<Rational128> right_coefficients;
    laurent::Laurent right = QUORVATRINE_TRY(parse_series(arguments.get("right"), right_coefficients));
    if (*operation == "subtract") {
      result = QUORVATRINE_TRY(laurent::subtract_into(left, right, cutoff, buffer));
    } else if (*operation == "multiply") {
      result = QUORVATRINE_TRY(laurent::multiply_into(left, right, cutoff, buffer));
    } else if (*operation == "add") {
      result = QUORVATRINE_TRY(laurent::add_into(left, right, cutoff, buffer));
    } else {
      return message_failure("unknown Laurent operation");
    }
  }

  std::optional<std::int64_t> known = result->known_below();
  return json::Value(json::Object{
      {"coefficients", rational_texts(result->coefficients())},
      {"exact", result->is_exact()},
      {"known_below", known ? json::Value(*known) : json::Value()},
      {"lower", result->lower()},
  });
}

}  // namespace quorvatrine::core_ops
