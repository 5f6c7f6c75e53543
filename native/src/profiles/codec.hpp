// Argument readers, answer writers and failure texts of the "profiles"
// operations.
//
// Exact numbers travel as decimal text both ways. A reader answers its value
// or the one message text that ends the operation; readers never trim, never
// take a fraction for an integer and never round. Library errors become
// their debug texts ("Arithmetic(Capacity)"), integer-text failures the
// texts "ParseIntError { kind: InvalidDigit }" and "TryFromIntError(())".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arbitrary_precision/budget.hpp"
#include "exact_complex/gaussian.hpp"
#include "json.hpp"
#include "outcome.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::validated_real {
struct RealInterval;
struct Rectangle;
}  // namespace quorvatrine::validated_real

namespace quorvatrine::profiles {

// A reader's answer: the value, or the message text of the failure.
template <class T>
using Read = Result<T, std::string>;

// The longest decimal text a string argument may carry, in UTF-8 bytes.
inline constexpr std::size_t MAX_DECIMAL_TEXT = 8194;

// The largest magnitude of a JSON integer taken as decimal text (2^53 - 1).
inline constexpr std::uint64_t MAX_SAFE_INTEGER = 9007199254740991;

// The debug text of a library error: the message a failure answers.
template <class E>
std::string debug_message(const E& error) {
  return debug_text(error);
}

namespace kinds {
QUORVATRINE_ENUM(IntegerText, Empty, InvalidDigit, PosOverflow, NegOverflow);
}  // namespace kinds

// Why a decimal text is no integer of the asked type; its debug text is
// "ParseIntError { kind: Empty }" and so on.
struct ParseIntError {
  kinds::IntegerText kind;
  friend bool operator==(const ParseIntError&, const ParseIntError&) = default;
};
void debug_write(debug::Writer& out, const ParseIntError& error);

// A value that does not fit the narrower integer type; "TryFromIntError(())".
struct TryFromIntError {
  friend bool operator==(const TryFromIntError&, const TryFromIntError&) = default;
};
void debug_write(debug::Writer& out, const TryFromIntError& error);

// The whole text as an integer: an optional "+" (for signed also "-"), then
// one or more ASCII digits. Read left to right, the first failing character
// decides, so a text that overflows before a stray character is an overflow.
Result<i128, ParseIntError> parse_i128(std::string_view text);
Result<u128, ParseIntError> parse_u128(std::string_view text);

// A JSON string of at most MAX_DECIMAL_TEXT bytes unchanged, or a JSON
// integer of magnitude at most MAX_SAFE_INTEGER as its decimal text ("-0"
// becomes "0"); else "expected a decimal string or safe JSON integer".
Read<std::string> read_decimal_text(const json::Value& value);

Read<i128> read_i128(const json::Value& value);
Read<u128> read_u128(const json::Value& value);

// p or p/q, split at the first "/", the numerator's failure first, then
// reduced; a denominator below 1 is "NonPositiveDenominator".
Read<Rational128> parse_rational(std::string_view text);
Read<Rational128> read_rational(const json::Value& value);

// The array when it has lo to hi entries; else
// "expected an array with {lo}..={hi} entries".
Read<const json::Array*> expect_array(const json::Value& value, std::size_t lo, std::size_t hi);

// A JSON number in plain unsigned digits that fits 64 bits, from lo to hi;
// else "expected an integer in {lo}..={hi}".
Read<std::uint64_t> read_bounded_integer(const json::Value& value, std::uint64_t lo, std::uint64_t hi);

// `value` as an unsigned 32-bit integer, else "TryFromIntError(())".
Read<std::uint32_t> narrow_u32(u128 value);

// Reads one element of a list or matrix.
template <class T>
using ElementReader = Read<T> (*)(const json::Value&);

// expect_array with lo and hi, then each entry in turn; reading stops at the
// first entry that fails, and its text becomes the message.
template <class T>
Read<std::vector<T>> read_list(const json::Value& value, std::size_t lo, std::size_t hi, ElementReader<T> read) {
  const json::Array* items = QUORVATRINE_TRY(expect_array(value, lo, hi));
  std::vector<T> values;
  values.reserve(items->size());
  for (const json::Value& item : *items) values.push_back(QUORVATRINE_TRY(read(item)));
  return values;
}

Read<std::vector<i128>> read_integer_list(const json::Value& value, std::size_t lo, std::size_t hi);
Read<std::vector<Rational128>> read_rational_list(const json::Value& value, std::size_t lo, std::size_t hi);

// The largest number of rows and of columns of a matrix argument.
inline constexpr std::size_t MAX_MATRIX_ORDER = 12;

// An owned matrix argument, row-major, rows and cols each 1 to 12.
template <class T>
struct ProfileMatrix {
  std::vector<T> entries;
  std::size_t rows = 0;
  std::size_t cols = 0;
};

// An array of 1 to 12 rows; the first row fixes the column count c (1 to
// 12) and every row must have exactly c entries, read left to right. Rows
// are checked and read in order, so an element error of row 1 wins over a
// ragged row 2.
template <class T>
Read<ProfileMatrix<T>> read_matrix(const json::Value& value, ElementReader<T> read) {
  const json::Array* rows = QUORVATRINE_TRY(expect_array(value, 1, MAX_MATRIX_ORDER));
  const json::Array* first = QUORVATRINE_TRY(expect_array(rows->front(), 1, MAX_MATRIX_ORDER));
  ProfileMatrix<T> matrix;
  matrix.rows = rows->size();
  matrix.cols = first->size();
  matrix.entries.reserve(matrix.rows * matrix.cols);
  for (const json::Value& row : *rows) {
    const json::Array* items = QUORVATRINE_TRY(expect_array(row, matrix.cols, matrix.cols));
    for (const json::Value& item : *items) matrix.entries.push_back(QUORVATRINE_TRY(read(item)));
  }
  return matrix;
}

Read<ProfileMatrix<i128>> read_integer_matrix(const json::Value& value);
Read<ProfileMatrix<Rational128>> read_rational_matrix(const json::Value& value);

// An array of exactly two entries read by `read`, first then second.
template <class T>
Read<std::pair<T, T>> read_pair(const json::Value& value, ElementReader<T> read) {
  const json::Array* items = QUORVATRINE_TRY(expect_array(value, 2, 2));
  T first = QUORVATRINE_TRY(read((*items)[0]));
  T second = QUORVATRINE_TRY(read((*items)[1]));
  return std::pair<T, T>(std::move(first), std::move(second));
}

// [re, im], two rationals: "expected an array with 2..=2 entries".
Read<exact_complex::GaussianRational> read_gaussian(const json::Value& value);
Read<ProfileMatrix<exact_complex::GaussianRational>> read_gaussian_matrix(const json::Value& value);

// [lower, upper], two rationals: "expected an array with 2..=2 entries";
// lower above upper is "InvalidDomain".
Read<validated_real::RealInterval> read_interval(const json::Value& value);
// [real, imaginary], two intervals: "expected an array with 2..=2 entries".
Read<validated_real::Rectangle> read_rectangle(const json::Value& value);

// p or p/q of arbitrary-precision integers under the budget: numerator,
// then denominator, parsed by the budget (text length each, at least 1),
// then reduced (one unit). Failures are ArbitraryError debug texts.
Read<arbitrary_precision::BigRational> read_big_rational(arbitrary_precision::ArbitraryBudget& budget,
                                                         const json::Value& value);
// One arbitrary-precision integer under the budget; a "/" is an invalid
// integer.
Read<arbitrary_precision::BigInteger> read_big_integer_sample(arbitrary_precision::ArbitraryBudget& budget,
                                                              const json::Value& value);

// "5", "-3", "0" or "-3/4" as a JSON string.
json::Value write_rational(const Rational128& value);
// [first, second] as rational texts.
json::Value write_rational_pair(const Rational128& first, const Rational128& second);
// [lower, upper] as rational texts.
json::Value write_interval(const validated_real::RealInterval& interval);
// [re, im] as rational texts.
json::Value write_gaussian(const exact_complex::GaussianRational& value);
// Row-major entries cut into rows of `cols` (never 0) rational texts.
json::Value write_matrix(std::span<const Rational128> entries, std::size_t cols);
// Row-major entries cut into rows of `cols` (never 0) [re, im] pairs.
json::Value write_gaussian_matrix(std::span<const exact_complex::GaussianRational> entries, std::size_t cols);

// Turns the library's verdict on what an operation built into a result; a
// false verdict becomes "profile replay rejected its constructed result".
Result<void, std::string> require_replay(bool verdict);

// The operation's answer: the value, or the failure's text unchanged.
ModuleAnswer module_answer(Read<json::Value> answer);

}  // namespace quorvatrine::profiles
