/*
 * Turns JSON arguments into the integers, lists, rows and models the law operations work on, and
 * writes integers back as decimal text. List, row and model readers are built on
 * read_canonical_integer, so one bad entry fails the whole value with that entry's message. The
 * "_into" variants do the work, and the plain ones call them on fresh storage. Counts and powers
 * take a separate path through read_nonnegative, which expects JSON numbers instead of strings.
 */
#include "laws/readers.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "core_ops/errors.hpp"

namespace quorvatrine::laws {
namespace {

const char* const EXPECTED_ARRAY = "expected an array";
const char* const EXPECTED_NONNEGATIVE = "expected a nonnegative integer";

template <class T, class Read>
LawResult<std::vector<T>> read_each(const json::Value& value, Read read) {
  const json::Array* items = value.as_array();
  if (!items) return fail(LawFailure(EXPECTED_ARRAY));
  std::vector<T> out;
  out.reserve(items->size());
  for (const json::Value& item : *items) out.push_back(QUORVATRINE_TRY(read(item)));
  return out;
}

unsigned hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  ensure(c >= 'a' && c <= 'f', "hexadecimal digit outside the checked text");
  return static_cast<unsigned>(c - 'a' + 10);
}

}  // namespace

LawResult<i128> read_canonical_integer(const json::Value& value) {
  const std::string* text = value.as_string();
  if (!text) return fail(LawFailure("expected decimal strings"));
  // The text is a sign and digits once it parses. It is the value's
  // canonical text exactly when the sign is no "+", the digits have no
  // leading zero, and a "-" stands before a nonzero value.
  std::string_view digits(*text);
  // At most one sign is removed: "-5" leaves "5", while "--5" leaves "-5", which fails the digit
  // test and goes to the general parse.
  const bool minus = !digits.empty() && digits.front() == '-';
  if (minus || (!digits.empty() && digits.front() == '+')) digits.remove_prefix(1);
  i128 parsed = 0;
  // The emptiness test must come first, as front() needs a character. Eighteen nines stay below
  // 2^63, about 9.22 * 10^18, so the loop cannot overflow.
  if (!digits.empty() && digits.size() <= 18 && text->front() != '+' &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // At most 18 digits fit 64 bits: read them directly, as the general
    // parse would.
    std::int64_t magnitude = 0;
    for (char c : digits) magnitude = magnitude * 10 + (c - '0');
    parsed = minus ? -magnitude : magnitude;
  } else {
    auto general = int128::parse_i128(*text);
    if (!general) return fail(IntegerTextError::from(general.error()));
    parsed = *general;
  }
  // Refuses "007" and "-0", which would print back as "7" and "0". A lone "0" passes because the
  // leading-zero test needs more than one digit.
  if (text->front() == '+' || (digits.size() > 1 && digits.front() == '0') || (minus && parsed == 0)) {
    return fail(LawFailure("noncanonical integer"));
  }
  return parsed;
}

LawResult<void> read_integer_list_into(const json::Value& value, IntegerList& list) {
  const json::Array* items = value.as_array();
  if (!items) return fail(LawFailure(EXPECTED_ARRAY));
  // Clearing keeps the capacity, so bank_laws can refill one model for source after source without
  // allocating again for lists that fit.
  list.clear();
  list.reserve(items->size());
  for (const json::Value& item : *items) list.push_back(QUORVATRINE_TRY(read_canonical_integer(item)));
  return {};
}

LawResult<void> read_integer_rows_into(const json::Value& value, IntegerRows& rows) {
  const json::Array* items = value.as_array();
  if (!items) return fail(LawFailure(EXPECTED_ARRAY));
  // Resizing keeps the rows that remain along with their storage: going from 3 rows to 2 drops the
  // last and refills the first two in place.
  rows.resize(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) QUORVATRINE_TRY(read_integer_list_into((*items)[i], rows[i]));
  return {};
}

LawResult<IntegerList> read_integer_list(const json::Value& value) {
  IntegerList list;
  QUORVATRINE_TRY(read_integer_list_into(value, list));
  return list;
}

LawResult<IntegerList> read_integer_row(const json::Value& value) { return read_integer_list(value); }

LawResult<IntegerRows> read_integer_rows(const json::Value& value) {
  IntegerRows rows;
  QUORVATRINE_TRY(read_integer_rows_into(value, rows));
  return rows;
}

LawResult<std::uint64_t> read_nonnegative(const json::Value& value) {
  const std::string* text = value.number_text();
  if (!text || text->empty()) return fail(LawFailure(EXPECTED_NONNEGATIVE));
  // Only plain digits pass, so "-1", "1.0" and "1e3" are refused even where the value would be a
  // whole number.
  for (char c : *text) {
    if (c < '0' || c > '9') return fail(LawFailure(EXPECTED_NONNEGATIVE));
  }
  // Parsing in 128 bits lets the range test see a value too large for the result:
  // 18446744073709551616, which is 2^64, is refused instead of wrapping to 0.
  auto parsed = int128::parse_u128(*text);
  if (!parsed || *parsed > UINT64_MAX) return fail(LawFailure(EXPECTED_NONNEGATIVE));
  return static_cast<std::uint64_t>(*parsed);
}

LawResult<std::uint64_t> read_power(const json::Value& value) { return read_nonnegative(value); }

LawResult<std::vector<std::uint64_t>> read_powers(const json::Value& value) {
  return read_each<std::uint64_t>(value, read_power);
}

// Fields are read in the order matrix, output, initial, and the first failure decides the message.
LawResult<void> read_model_into(const json::Value& value, LawModel& model) {
  QUORVATRINE_TRY(read_integer_rows_into(value["matrix"], model.matrix));
  QUORVATRINE_TRY(read_integer_list_into(value["output"], model.output));
  return read_integer_list_into(value["initial"], model.initial);
}

LawResult<LawModel> read_model(const json::Value& value) {
  LawModel model;
  QUORVATRINE_TRY(read_model_into(value, model));
  return model;
}

LawResult<NamedLaw> read_named_law(const json::Member& entry) {
  // The taps are read before the record is built: leaving a half-built
  // record from inside its initialiser would skip destroying its key.
  IntegerList taps = QUORVATRINE_TRY(read_integer_list(entry.value));
  return NamedLaw{entry.key, std::move(taps)};
}

// For example, 'a' and '3' give 10 << 4 | 3 = 163. An uppercase digit trips the check in
// hex_digit.
std::uint8_t decode_hex_byte(char high, char low) {
  return static_cast<std::uint8_t>(hex_digit(high) << 4 | hex_digit(low));
}

json::Value integer_texts(std::span<const i128> values) {
  json::Array texts;
  texts.reserve(values.size());
  for (i128 value : values) {
    if (int128::fits_64(value)) {
      // The same canonical text, without 128-bit divisions.
      char digits[24];
      // The longest 64-bit text, "-9223372036854775808", has 20 characters, so the buffer always
      // suffices and the error code needs no test.
      char* end = std::to_chars(std::begin(digits), std::end(digits), static_cast<std::int64_t>(value)).ptr;
      texts.emplace_back(std::string(digits, end));
    } else {
      texts.emplace_back(int128::to_decimal(value));
    }
  }
  return texts;
}

}  // namespace quorvatrine::laws
