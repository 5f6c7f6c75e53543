/*
 * Turns JSON arguments into checked numbers, lists and matrices, and turns results back into JSON.
 * Two scalar readers do the basic work, one for exact rationals and one for bounded counts, and
 * the list, matrix and 64-bit readers are built on them. The small item functions fix the limits
 * so that the scalar readers fit the one-argument form the list templates call. Errors pass up by
 * early return, so the order of the checks decides which one a caller sees. No state is kept
 * between calls.
 */
#include "core_ops/readers.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::core_ops {
namespace {

// 2^53 − 1, the largest magnitude a JSON number can carry exactly everywhere.
constexpr i128 MAX_SAFE_INTEGER = 9007199254740991;

// The empty test is needed because all_of is true for an empty range. It also refuses a lone "-"
// once safe_integer has removed the sign.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A JSON number written as an optional "-" and digits, of magnitude at most
// 2^53 − 1.
std::optional<i128> safe_integer(const std::string& text) {
  // The view without its sign serves the digit check only; the value is parsed from the full text
  // so that the sign counts. Fractions and exponents such as 1.5 or 1e3 stop at the digit check.
  std::string_view digits = text;
  if (digits.starts_with('-')) digits.remove_prefix(1);
  if (!all_digits(digits)) return std::nullopt;
  auto value = int128::parse_i128(text);
  // The parse can still fail on a digit string too long for 128 bits, so that is tested before the
  // magnitude. 9007199254740991 passes with either sign, and 9007199254740992 does not.
  if (!value || int128::magnitude(*value) > static_cast<u128>(MAX_SAFE_INTEGER)) return std::nullopt;
  return *value;
}

// Parses one side of a rational string. No 2^53 limit applies here, so larger integers can be
// passed as strings, up to what 128 bits hold.
Result<i128, OperationError> integer_text(std::string_view text) {
  i128 value = QUORVATRINE_TRY_AS(IntegerTextError::from, int128::parse_i128(text));
  return value;
}

}  // namespace

Result<Rational128, OperationError> parse_exact_rational(const json::Value& value) {
  if (const std::string* number = value.number_text()) {
    // A number that is not a safe integer falls through to the message at the end; it is not
    // retried as a string.
    if (auto integer = safe_integer(*number)) return Rational128::from_integer(*integer);
  } else if (const std::string* text = value.as_string()) {
    std::string_view numerator_text = *text;
    std::string_view denominator_text = "1";
    if (std::size_t slash = numerator_text.find('/'); slash != std::string_view::npos) {
      // The denominator must be cut out first, because the next line shortens the view it is taken
      // from.
      denominator_text = numerator_text.substr(slash + 1);
      numerator_text = numerator_text.substr(0, slash);
    }
    i128 numerator = QUORVATRINE_TRY(integer_text(numerator_text));
    i128 denominator = QUORVATRINE_TRY(integer_text(denominator_text));
    Rational128 fraction = QUORVATRINE_TRY(Rational128::create(numerator, denominator));
    // The fraction is written out again and must match the input character for character, so each
    // value has one accepted spelling. "3/1" is refused because its canonical text is "3", and
    // "2/4" is refused because it is not reduced.
    std::array<char, RATIONAL128_TEXT_CAPACITY> canonical;
    if (text_in(canonical, fraction) != *text) return fail(InvalidInput::expected_reduced_rational());
    return fraction;
  }
  return message_failure("expected safe integer or reduced rational string");
}

Result<std::uint64_t, OperationError> parse_bounded_nonnegative(const json::Value& value, std::uint64_t limit) {
  const std::string* number = value.number_text();
  std::optional<u128> parsed;
  if (number && all_digits(*number)) {
    // The digits are parsed in 128 bits so that values just above 64 bits are still seen exactly.
    // With a limit of 256, the number 300 fails as exceeding 256, while 18446744073709551616
    // leaves nothing parsed and fails as not a nonnegative integer.
    if (auto digits = int128::parse_u128(*number); digits && *digits <= UINT64_MAX) parsed = *digits;
  }
  if (!parsed) return message_failure("expected nonnegative integer");
  if (*parsed > limit) return message_failure("integer exceeds " + int128::to_decimal(u128{limit}));
  return static_cast<std::uint64_t>(*parsed);
}

// The returned pointer refers to the array inside the argument, so the JSON value must outlive its
// use.
Result<const json::Array*, OperationError> expect_list(const json::Value& value, std::size_t limit) {
  const json::Array* items = value.as_array();
  if (!items) return message_failure("expected list");
  if (items->size() > limit) return message_failure("list exceeds " + int128::to_decimal(u128{limit}) + " entries");
  return items;
}

Result<std::vector<Rational128>, OperationError> parse_rational_list(const json::Value& value, std::size_t limit) {
  std::vector<Rational128> values = QUORVATRINE_TRY(parse_list(value, limit, read_rational_item));
  if (values.empty()) return message_failure("empty vector");
  return values;
}

Result<Rational, OperationError> parse_narrow_rational(const json::Value& value) {
  Rational128 wide = QUORVATRINE_TRY(parse_exact_rational(value));
  // The range is tested after the wide reader has accepted the text, and it makes the casts below
  // lossless. The string "9223372036854775808" is a valid wide rational but fails here, being one
  // above the signed 64-bit maximum.
  if (!int128::fits_64(wide.numerator()) || !int128::fits_64(wide.denominator())) {
    return fail(IntegerConversionError{});
  }
  Rational narrow = QUORVATRINE_TRY(
      Rational::create(static_cast<std::int64_t>(wide.numerator()), static_cast<std::int64_t>(wide.denominator())));
  return narrow;
}

Result<std::vector<Rational>, OperationError> parse_narrow_rational_list(const json::Value& value) {
  const json::Array* items = QUORVATRINE_TRY(expect_list(value, MAX_NARROW_LIST));
  if (items->empty()) return message_failure("empty vector");
  return read_items(*items, read_narrow_rational_item);
}

Result<NodesWithMultiplicities, OperationError> parse_nodes_with_multiplicities(const json::Object& arguments) {
  NodesWithMultiplicities data;
  data.nodes = QUORVATRINE_TRY(parse_rational_list(arguments.get("nodes"), MAX_ORDER));
  data.multiplicities = QUORVATRINE_TRY(parse_list(arguments.get("multiplicities"), MAX_ORDER, read_multiplicity_item));
  // At most 24 terms of at most 24 each: the sum cannot overflow.
  for (std::uint64_t multiplicity : data.multiplicities) data.conditions += multiplicity;
  // The 24 in the message is written out by hand and must change together with MAX_ORDER.
  // Multiplicities 10, 10 and 5 pass one by one but are refused here with a sum of 25.
  if (data.conditions > MAX_ORDER) return message_failure("sum of multiplicities exceeds 24");
  return data;
}

Result<ParsedCells, OperationError> parse_polynomial_cells(const json::Value& value) {
  ParsedCells parsed;
  parsed.knots = QUORVATRINE_TRY(parse_rational_list(value.get("knots"), MAX_KNOTS));
  parsed.cells = QUORVATRINE_TRY(parse_list(value.get("cells"), MAX_CELLS, read_rational_list_item));
  // The views are made last because each span points into the storage of one inner vector.
  // Resizing a cell afterwards could leave its view dangling.
  parsed.cell_views.assign(parsed.cells.begin(), parsed.cells.end());
  return parsed;
}

Result<ParsedMatrix, OperationError> parse_rational_matrix(const json::Value& value) {
  const json::Array* rows = QUORVATRINE_TRY(expect_list(value, MAX_ORDER));
  if (rows->empty()) return fail(InvalidInput::empty_matrix());
  // The first row sets the width for the whole matrix. It is measured here without reading its
  // entries, then read with the others in the loop.
  const json::Array* first = QUORVATRINE_TRY(expect_list(rows->front(), MAX_ORDER));
  if (first->empty()) return fail(InvalidInput::empty_row());

  ParsedMatrix matrix;
  matrix.rows = rows->size();
  matrix.cols = first->size();
  matrix.entries.reserve(matrix.rows * matrix.cols);
  for (const json::Value& row : *rows) {
    const json::Array* items = QUORVATRINE_TRY(expect_list(row, MAX_ORDER));
    // The width is at least 1 by now, so an empty row after the first is reported as ragged, not
    // as empty.
    if (items->size() != matrix.cols) return fail(InvalidInput::ragged_matrix());
    std::vector<Rational128> entries = QUORVATRINE_TRY(read_items(*items, read_rational_item));
    matrix.entries.insert(matrix.entries.end(), entries.begin(), entries.end());
  }
  return matrix;
}

Result<Rational128, OperationError> read_rational_item(const json::Value& value) { return parse_exact_rational(value); }

Result<std::vector<Rational128>, OperationError> read_rational_list_item(const json::Value& value) {
  return parse_rational_list(value, MAX_ORDER);
}

Result<Rational, OperationError> read_narrow_rational_item(const json::Value& value) {
  return parse_narrow_rational(value);
}

// Only the general ceiling is checked here. A caller indexing a shorter list must compare the
// result with that list's own length.
Result<std::size_t, OperationError> read_index_item(const json::Value& value) {
  std::uint64_t index = QUORVATRINE_TRY(parse_bounded_nonnegative(value, MAX_ORDER - 1));
  return static_cast<std::size_t>(index);
}

Result<std::uint64_t, OperationError> read_multiplicity_item(const json::Value& value) {
  return parse_bounded_nonnegative(value, MAX_ORDER);
}

Result<Rational128Matrix, WideError> matrix_view(const ParsedMatrix& matrix) {
  return Rational128Matrix::create(matrix.rows, matrix.cols, matrix.entries);
}

json::Value rational_text(const Rational128& value) { return json::Value(to_string(value)); }

json::Array rational_texts(std::span<const Rational128> values) {
  json::Array texts;
  texts.reserve(values.size());
  for (const Rational128& value : values) texts.push_back(rational_text(value));
  return texts;
}

std::string narrow_rational_text(Rational value) {
  if (value.denominator() == 1) return std::to_string(value.numerator());
  return to_string(value);
}

json::Array narrow_rational_texts(std::span<const Rational> values) {
  json::Array texts;
  texts.reserve(values.size());
  for (Rational value : values) texts.push_back(json::Value(narrow_rational_text(value)));
  return texts;
}

json::Array index_list(std::span<const std::size_t> indices) { return json::Array(indices.begin(), indices.end()); }

json::Array matrix_rows_text(std::span<const Rational128> entries, std::size_t width, std::size_t first_row,
                             std::size_t end_row) {
  json::Array rows;
  for (std::size_t row = first_row; row < end_row; ++row) {
    std::optional<std::size_t> begin = sizes::product(row, width);
    // An overflow in the product carries through as an empty end, so one check covers both steps.
    // Row 2 at width 3 spans entries 6 up to 9 and needs at least 9 entries; the second check
    // keeps subspan within its bounds.
    std::optional<std::size_t> end = begin ? sizes::sum(*begin, width) : std::nullopt;
    ensure(end.has_value(), "matrix row index overflows");
    ensure(*end <= entries.size(), "matrix row beyond its entries");
    rows.push_back(rational_texts(entries.subspan(*begin, width)));
  }
  return rows;
}

}  // namespace quorvatrine::core_ops
