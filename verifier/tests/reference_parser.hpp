// The bounded canonical parse in its first, plain form, kept as an oracle for
// the differential tests of wire::parse: a recursive reader that builds the
// value through the public constructors, then the scan and the comparison of
// the canonical writer's bytes with the input, in the same order of checks.
// It is slow and simple on purpose; only the tests use it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lib.hpp"
#include "utf8.hpp"

namespace quorvatrine::verifier::reference {

// Reads one value by recursive descent. Each reading method returns false on failure and leaves
// position_ where it stopped, so a reader serves one input and is not resumed after an error;
// failure() then tells a spent budget from bad syntax.
class PlainReader {
 public:
  PlainReader(std::string_view input, const wire::Limits& limits)
      : input_(input), remaining_(limits.nodes), max_depth_(limits.depth) {}

  // The outermost value has depth 0, so with a depth limit of 1 the text [1] passes and [[1]]
  // fails at the inner number. Both budgets are tested before any byte is looked at, so a spent
  // budget is reported even where the syntax is also wrong.
  bool value(wire::Value& out, std::size_t depth) {
    if (depth > max_depth_) return exceed(wire::NESTING_BUDGET);
    if (remaining_ == 0) return exceed(wire::NODE_BUDGET);
    --remaining_;
    skip_whitespace();
    if (at_end()) return false;
    switch (peek()) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = wire::Value(std::move(text));
        return true;
      }
      case 'n':
        // substr stops at the end of the input, so a cut-off "nul" compares unequal instead of
        // reading past it.
        if (input_.substr(position_, 4) != "null") return false;
        position_ += 4;
        out = wire::Value();
        return true;
      // Whatever starts none of the forms above lands here, true and false included; number()
      // refuses it unless it begins with a digit or a minus sign.
      default: return number(out);
    }
  }

  bool only_whitespace_left() {
    skip_whitespace();
    return at_end();
  }

  bool read_unsafe_integer() const { return unsafe_integer_; }

  // Meaningful only after value() has returned false. An exceeded budget ends every enclosing call
  // at once, so the stored error is the first one met.
  VerificationError failure() const {
    return exceeded_.value_or(VerificationError(Status::InvalidInput, "expected a supported JSON value"));
  }

 private:
  bool exceed(std::string_view message) {
    exceeded_ = VerificationError(Status::ResourceLimit, message);
    return false;
  }

  bool at_end() const { return position_ >= input_.size(); }
  char peek() const { return input_[position_]; }
  void skip_whitespace() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++position_;
  }

  // True means that an entry starts at position_. False means either the closing bracket was
  // consumed or the list is malformed, and only failed tells the two apart; the assignment inside
  // the negation sets it and yields false together.
  bool next_entry(char closing, bool first, bool& failed) {
    skip_whitespace();
    if (at_end()) return !(failed = true);
    if (peek() == closing) {
      ++position_;
      return false;
    }
    if (first) return true;
    if (peek() != ',') return !(failed = true);
    ++position_;
    skip_whitespace();
    // Refuses a trailing comma as in [1,]. It also ensures that a byte is left, which object()
    // relies on when it peeks for the opening quote.
    if (at_end() || peek() == closing) return !(failed = true);
    return true;
  }

  bool array(wire::Value& out, std::size_t depth) {
    ++position_;
    wire::Value::Array elements;
    bool failed = false;
    for (bool first = true; next_entry(']', first, failed); first = false) {
      wire::Value element;
      if (!value(element, depth + 1)) return false;
      elements.push_back(std::move(element));
    }
    if (failed) return false;
    out = wire::Value(std::move(elements));
    return true;
  }

  // A repeated key fails as soon as it is read, before its value.
  bool object(wire::Value& out, std::size_t depth) {
    ++position_;
    wire::Object members;
    std::set<std::string> keys;
    bool failed = false;
    for (bool first = true; next_entry('}', first, failed); first = false) {
      std::string key;
      if (peek() != '"' || !string(key)) return false;
      if (!keys.insert(key).second) return false;
      skip_whitespace();
      if (at_end() || peek() != ':') return false;
      ++position_;
      wire::Value member;
      if (!value(member, depth + 1)) return false;
      members.insert(key, std::move(member));
    }
    if (failed) return false;
    out = wire::Value(std::move(members));
    return true;
  }

  bool number(wire::Value& out) {
    bool negative = !at_end() && peek() == '-';
    if (negative) ++position_;
    if (at_end() || peek() < '0' || peek() > '9') return false;
    // The magnitude is at most UINT64_MAX before each digit, so ten times it plus nine fits in 128
    // bits. 18446744073709551615 passes, and one more is refused at its last digit.
    unsigned __int128 magnitude = 0;
    if (peek() == '0') {
      ++position_;
      if (!at_end() && peek() >= '0' && peek() <= '9') return false;
    } else {
      while (!at_end() && peek() >= '0' && peek() <= '9') {
        magnitude = magnitude * 10 + static_cast<unsigned>(peek() - '0');
        if (magnitude > UINT64_MAX) return false;
        ++position_;
      }
    }
    // Without this test the integer part of 1.5 would be accepted here and the error would surface
    // later as trailing data or a missing comma.
    if (!at_end() && (peek() == '.' || peek() == 'e' || peek() == 'E')) return false;
    if (negative) {
      // Refuses -0 and everything below INT64_MIN. The magnitude 2^63 itself is allowed but has no
      // positive int64 counterpart to negate, hence its own branch below.
      if (magnitude == 0 || magnitude > static_cast<unsigned __int128>(INT64_MAX) + 1) return false;
      out = magnitude == static_cast<unsigned __int128>(INT64_MAX) + 1
                ? wire::Value(INT64_MIN)
                : wire::Value(-static_cast<std::int64_t>(static_cast<std::uint64_t>(magnitude)));
    } else {
      out = wire::Value(static_cast<std::uint64_t>(magnitude));
    }
    // The flag marks magnitudes above 2^53 - 1, of either sign, and stays set for the rest of the
    // read. It does not make the read fail.
    unsafe_integer_ = unsafe_integer_ || magnitude > 9'007'199'254'740'991u;
    return true;
  }

  bool hex4(unsigned& code) {
    if (input_.size() - position_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = input_[position_++];
      unsigned digit = c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                              : 16;
      // 16 stands for a character that is no hexadecimal digit, since real digits end at 15.
      if (digit == 16) return false;
      code = code * 16 + digit;
    }
    return true;
  }

  // Byte by byte; UTF-8 sequences are checked by the library's own decoder
  // of sequence lengths, which the writer shares.
  bool string(std::string& out) {
    ++position_;
    while (!at_end()) {
      unsigned char byte = static_cast<unsigned char>(peek());
      if (byte == '"') {
        ++position_;
        return true;
      }
      if (byte < 0x20) return false;
      if (byte != '\\') {
        std::size_t length = wire::utf8_sequence(input_.substr(position_));
        if (length == 0) return false;
        out.append(input_.substr(position_, length));
        position_ += length;
        continue;
      }
      if (++position_ == input_.size()) return false;
      char escape = input_[position_++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          // A low surrogate cannot come first; a high one must be followed at once by a second
          // escape holding a low one.
          if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (input_.substr(position_, 2) != "\\u") return false;
            position_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          ::quorvatrine::testing::append_utf8(out, code);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  std::string_view input_;
  std::size_t position_ = 0;
  std::size_t remaining_;
  std::size_t max_depth_;
  std::optional<VerificationError> exceeded_;
  bool unsafe_integer_ = false;
};

// The parse as a sequence of separate passes: read, trailing bytes, scan
// under the default limits, canonical comparison.
inline Result<wire::Value> parse(std::string_view bytes, const wire::Limits& limits) {
  VERIFIER_TRY(require(bytes.size() <= limits.bytes, Status::ResourceLimit, wire::WIRE_BYTE_BUDGET));
  PlainReader reader(bytes, limits);
  wire::Value value;
  if (!reader.value(value, 0)) return reader.failure();
  VERIFIER_TRY(require(reader.only_whitespace_left(), Status::InvalidInput, "unexpected trailing data"));
  VERIFIER_TRY(wire::inspect(value, wire::Limits::DEFAULT));
  wire::Comparison comparison(bytes);
  // Cannot fail for input: raw sequences were checked while reading, and escapes yield no lone
  // surrogates.
  ensure(wire::write_value(comparison, value, 0), "parsed text is not UTF-8");
  // The canonical form ends in one newline. The reader skips trailing whitespace, so a missing or
  // doubled newline gets this far and is refused by the comparison.
  comparison.write("\n");
  // Tested before equality, so an encoding that is too long reports the resource limit even when
  // its bytes also differ.
  VERIFIER_TRY(require(comparison.length() <= wire::MAX_WIRE_BYTES, Status::ResourceLimit, wire::ENCODED_LIMIT));
  VERIFIER_TRY(require(comparison.equal() && comparison.length() == bytes.size(), Status::InvalidInput,
                       "wire input is not canonical JSON"));
  return value;
}

}  // namespace quorvatrine::verifier::reference
