// The argument readers of the "laws" module and the one failure type its
// operations carry.
//
// A LawFailure is the message text the module answers: a fixed message of
// the module, the message of a companion error, or an integer-parse message.
// Integers travel as canonical decimal strings (exactly as they print back);
// counts, orders and powers as JSON integers of at most 2^64 - 1, judged on
// the number's text as the request wrote it.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::laws {

class LawFailure {
 public:
  explicit LawFailure(std::string message) : message_(std::move(message)) {}
  // Any error with a message of its own (the companions' errors).
  template <class E>
    requires requires(const E& error) {
      { error.message() } -> std::convertible_to<std::string>;
    }
  LawFailure(const E& error) : message_(error.message()) {}

  [[nodiscard]] const std::string& message() const { return message_; }
  friend bool operator==(const LawFailure&, const LawFailure&) = default;

 private:
  std::string message_;
};

template <class T>
using LawResult = Result<T, LawFailure>;

using IntegerList = std::vector<i128>;
using IntegerRows = std::vector<IntegerList>;

// An observed linear system as the request gives it; shapes are checked by
// the companion that uses it.
struct LawModel {
  IntegerRows matrix;
  IntegerList output;
  IntegerList initial;
};

// A law under the name of its source.
struct NamedLaw {
  std::string source;
  IntegerList taps;
};

LawResult<i128> read_canonical_integer(const json::Value& value);
LawResult<IntegerList> read_integer_list(const json::Value& value);
LawResult<IntegerList> read_integer_row(const json::Value& value);
LawResult<IntegerRows> read_integer_rows(const json::Value& value);
LawResult<std::uint64_t> read_nonnegative(const json::Value& value);
LawResult<std::uint64_t> read_power(const json::Value& value);
LawResult<std::vector<std::uint64_t>> read_powers(const json::Value& value);
LawResult<LawModel> read_model(const json::Value& value);
// The same readers into existing storage, which they reuse: a list is
// refilled, rows are refilled one by one. After a failure the contents are
// partly read.
LawResult<void> read_integer_list_into(const json::Value& value, IntegerList& list);
LawResult<void> read_integer_rows_into(const json::Value& value, IntegerRows& rows);
LawResult<void> read_model_into(const json::Value& value, LawModel& model);
LawResult<NamedLaw> read_named_law(const json::Member& entry);
// The byte of two hexadecimal digits, the first the high four bits; the
// text has been checked to be lowercase hexadecimal.
std::uint8_t decode_hex_byte(char high, char low);

// The canonical decimal text of each entry, as answers write laws and terms.
json::Value integer_texts(std::span<const i128> values);

}  // namespace quorvatrine::laws
