/*
 * Checks two output forms by recursive descent: a compact one-line JSON response and an indented
 * canonical document. Both grammars read through a Cursor, which holds the position, reads strings
 * and integers, and keeps the first problem found. Apart from take(), a parse step that returns
 * false has recorded a problem, and its callers pass the false straight up without retrying. The
 * compact side ends in a verdict on the members of the response, while the canonical side also
 * gathers depth, value count and integer ranges to compare with a caller's limits.
 */
#include "output_forms.hpp"

#include <array>
#include <cstdint>

namespace quorvatrine::testing {
namespace {

// Deeper values are reported instead of checked, which bounds the recursion.
constexpr std::size_t CHECK_DEPTH = 512;

// Compared exactly with the decoded kind text, so a kind missing here makes native_line_problem
// report its line as unknown.
constexpr std::array<std::string_view, 6> KINDS{"invalid_input",        "capacity_input",
                                                 "capacity_arithmetic",  "capacity_elimination",
                                                 "capacity_independent_rank", "certificate_rejected"};

// A cursor over the bytes with the first problem found.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  bool at_end() const { return at_ >= bytes_.size(); }
  // The end reads as 0, the same as a real zero byte, so code that must tell them apart asks
  // at_end() first, as string() does.
  unsigned char peek() const { return at_end() ? 0 : static_cast<unsigned char>(bytes_[at_]); }
  std::size_t position() const { return at_; }
  // Consumes `expected` whole or leaves the position alone, and records no problem, so callers can
  // use it to test alternatives. Near the end substr yields a shorter piece, which cannot match.
  bool take(std::string_view expected) {
    if (bytes_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }
  void skip() {
    if (!at_end()) ++at_;
  }

  // Returns false so that a caller can record a problem and give up in one return statement. A
  // later call does not replace the first problem.
  bool fail(std::string what) {
    if (!problem) problem = what + " at byte " + std::to_string(at_);
    return false;
  }

  // One strict UTF-8 sequence: no overlong forms, no surrogates, nothing
  // above U+10FFFF.
  bool utf8(std::string& out) {
    unsigned lead = peek();
    // Continuation bytes (80 to BF), C0, C1 and everything from F5 up cannot start a sequence and
    // get length 0.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                            : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || bytes_.size() - at_ < length) return fail("invalid UTF-8");
    for (std::size_t i = 1; i < length; ++i) {
      unsigned byte = static_cast<unsigned char>(bytes_[at_ + i]);
      unsigned low = 0x80, high = 0xBF;
      // Only the second byte has a narrower range after these leads. E0 and F0 would otherwise
      // admit overlong forms, ED surrogates and F4 codes above U+10FFFF: ED A0 80 would decode to
      // U+D800, and fails here because A0 exceeds 9F.
      if (i == 1 && lead == 0xE0) low = 0xA0;
      if (i == 1 && lead == 0xED) high = 0x9F;
      if (i == 1 && lead == 0xF0) low = 0x90;
      if (i == 1 && lead == 0xF4) high = 0x8F;
      if (byte < low || byte > high) return fail("invalid UTF-8");
    }
    out.append(bytes_.substr(at_, length));
    at_ += length;
    return true;
  }

  // A quoted string escaped exactly as both programs write strings; the
  // decoded bytes go to `out`.
  bool string(std::string& out) {
    if (!take("\"")) return fail("expected a string");
    static constexpr std::string_view SHORT = "btnfr";
    // Parallel to SHORT: the index of an escape letter there is the index of its control code
    // here, so both must keep the same order.
    static constexpr std::string_view SHORT_CODES = "\b\t\n\f\r";
    for (;;) {
      if (at_end()) return fail("unterminated string");
      unsigned char byte = peek();
      if (byte == '"') {
        skip();
        return true;
      }
      if (byte < 0x20) return fail("raw control byte in a string");
      if (byte != '\\') {
        if (!utf8(out)) return false;
        continue;
      }
      skip();
      unsigned char escape = peek();
      skip();
      if (escape == '"' || escape == '\\') {
        out += static_cast<char>(escape);
      } else if (std::size_t at = SHORT.find(static_cast<char>(escape)); at != std::string_view::npos) {
        out += SHORT_CODES[at];
      } else if (escape == 'u') {
        static constexpr std::string_view HEX = "0123456789abcdef";
        if (!take("00")) return fail("unicode escape beyond the control bytes");
        std::size_t high = HEX.find(static_cast<char>(peek()));
        skip();
        std::size_t low = HEX.find(static_cast<char>(peek()));
        skip();
        if (high > 1 || low == std::string_view::npos) return fail("unicode escape beyond the control bytes");
        char code = static_cast<char>(high * 16 + low);
        if (SHORT_CODES.find(code) != std::string_view::npos) return fail("unicode escape for a short escape");
        out += code;
      } else {
        return fail("escape that is not written");
      }
    }
  }

  // -?(0|[1-9][0-9]*) with its magnitude, saturated above 2^64.
  bool integer(bool& negative, std::uint64_t& magnitude, bool& saturated) {
    negative = take("-");
    magnitude = 0;
    saturated = false;
    if (peek() < '0' || peek() > '9') return fail("expected a value");
    if (take("0")) {
      if (peek() >= '0' && peek() <= '9') return fail("leading zero");
      return true;
    }
    while (peek() >= '0' && peek() <= '9') {
      unsigned digit = peek() - '0';
      // Tests before multiplying, so the product cannot wrap. 18446744073709551615 is still held
      // exactly; with a last digit of 6 the limit becomes 1844674407370955160, the magnitude so
      // far is one more, and the flag is set. It then stays set for the remaining digits.
      if (magnitude > (UINT64_MAX - digit) / 10) saturated = true;
      magnitude = saturated ? UINT64_MAX : magnitude * 10 + digit;
      skip();
    }
    return true;
  }

  std::optional<std::string> problem;

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// ---- the compact form ----

bool compact_value(Cursor& in, std::size_t depth);

bool digits(Cursor& in) {
  if (in.peek() < '0' || in.peek() > '9') return in.fail("expected a digit");
  while (in.peek() >= '0' && in.peek() <= '9') in.skip();
  return true;
}

// A JSON number: the stored text of a request number is written back as it
// was read, so fractions and exponents occur.
bool compact_number(Cursor& in) {
  // Sign, magnitude and saturation are read and dropped: only the spelling matters here, so "-0"
  // and integers of any length pass.
  bool negative = false, saturated = false;
  std::uint64_t magnitude = 0;
  if (!in.integer(negative, magnitude, saturated)) return false;
  if (in.take(".") && !digits(in)) return false;
  if (in.peek() == 'e' || in.peek() == 'E') {
    in.skip();
    if (in.peek() == '+' || in.peek() == '-') in.skip();
    if (!digits(in)) return false;
  }
  return true;
}

// Skips the opening bracket unchecked, so the caller must have peeked at it. The closing bracket
// is accepted only right after the opening one or after an entry; in "[1,]" the comma leads to
// another entry, which fails on the bracket.
template <class Entry>
bool compact_container(Cursor& in, char closing, Entry entry) {
  in.skip();
  if (in.take(std::string_view(&closing, 1))) return true;
  for (;;) {
    if (!entry()) return false;
    if (in.take(std::string_view(&closing, 1))) return true;
    if (!in.take(",")) return in.fail("expected a comma or the end of a container");
  }
}

bool compact_value(Cursor& in, std::size_t depth) {
  if (depth > CHECK_DEPTH) return in.fail("nesting too deep to check");
  std::string text;
  switch (in.peek()) {
    case 'n': return in.take("null") || in.fail("expected a value");
    case 't': return in.take("true") || in.fail("expected a value");
    case 'f': return in.take("false") || in.fail("expected a value");
    case '"': return in.string(text);
    case '[': return compact_container(in, ']', [&] { return compact_value(in, depth + 1); });
    case '{': {
      std::optional<std::string> previous;
      return compact_container(in, '}', [&] {
        std::string key;
        if (!in.string(key)) return false;
        // Compares decoded keys, and std::string orders them by unsigned byte. The strict
        // comparison also rejects duplicates.
        if (previous && !(*previous < key)) return in.fail("object keys not in strictly ascending order");
        previous = std::move(key);
        if (!in.take(":")) return in.fail("expected a colon");
        return compact_value(in, depth + 1);
      });
    }
    default: return compact_number(in);
  }
}

// ---- the canonical form ----

constexpr std::uint64_t MAX_SAFE = 9007199254740991;

// Reads one document and gathers its shape on the way. The cursor and the counts carry over
// between calls, so read() is meant for one call per object.
class Canonical {
 public:
  explicit Canonical(std::string_view bytes) : in_(bytes) {}

  CanonicalShape read() {
    if (value(0) && !in_.take("\n")) in_.fail("expected the final line feed");
    if (!in_.problem && !in_.at_end()) in_.fail("bytes after the final line feed");
    // After a problem the other fields cover only the part read before it.
    shape_.problem = in_.problem;
    return shape_;
  }

 private:
  bool indent(std::size_t level) {
    for (std::size_t i = 0; i < 2 * level; ++i)
      if (!in_.take(" ")) return in_.fail("expected an indentation of " + std::to_string(2 * level));
    return true;
  }

  // Expects "\n" before the first entry and ",\n" before each later one, with entries one level
  // deeper than the brackets. When no ",\n" follows an entry, the loop ends and the closing
  // bracket must stand on its own line at the container's level.
  template <class Entry>
  bool container(std::size_t level, char closing, Entry entry) {
    in_.skip();
    if (in_.take(std::string_view(&closing, 1))) return true;
    for (bool first = true;; first = false) {
      if (!in_.take(first ? "\n" : ",\n")) {
        if (first) return in_.fail("expected a line feed after an opening bracket");
        break;
      }
      if (!indent(level + 1) || !entry()) return false;
    }
    if (!in_.take("\n")) return in_.fail("expected a comma or a line feed after an entry");
    if (!indent(level)) return false;
    return in_.take(std::string_view(&closing, 1)) || in_.fail("expected the closing bracket");
  }

  bool value(std::size_t level) {
    if (level > CHECK_DEPTH) return in_.fail("nesting too deep to check");
    // Counts values but not keys: a document holding [1, [2]] has 4 nodes and depth 2.
    ++shape_.nodes;
    if (level > shape_.depth) shape_.depth = level;
    std::string text;
    switch (in_.peek()) {
      case 'n': return in_.take("null") || in_.fail("expected a value");
      case '"': return in_.string(text);
      case '[': return container(level, ']', [&] { return value(level + 1); });
      case '{': {
        std::optional<std::string> previous;
        return container(level, '}', [&] {
          std::string key;
          if (!in_.string(key)) return false;
          if (previous && !(*previous < key)) return in_.fail("object keys not in strictly ascending order");
          previous = std::move(key);
          if (!in_.take(": ")) return in_.fail("expected a colon and one space");
          return value(level + 1);
        });
      }
      // "true" and "false" also end up here and fail, since this form has no booleans. A fraction
      // or exponent is left unread and fails in the caller, which expects a separator or line
      // feed.
      default: {
        bool negative = false, saturated = false;
        std::uint64_t magnitude = 0;
        if (!in_.integer(negative, magnitude, saturated)) return false;
        if (negative && magnitude == 0) return in_.fail("negative zero");
        if (saturated || magnitude > MAX_SAFE) shape_.safe_integers = false;
        // Negative values reach one further than INT64_MAX: -9223372036854775808 still fits.
        // Positive values may use the whole unsigned range, so only saturation rules them out.
        if (saturated || (negative && magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1))
          shape_.representable_integers = false;
        return true;
      }
    }
  }

  Cursor in_;
  CanonicalShape shape_;
};

}  // namespace

// The size limit counts the final line feed. That byte is cut off before parsing, and another line
// feed is rejected by the grammar, which allows none between tokens or raw in a string.
std::optional<std::string> native_line_problem(std::string_view line) {
  if (line.size() > NATIVE_LINE_LIMIT) return "line longer than " + std::to_string(NATIVE_LINE_LIMIT) + " bytes";
  if (line.empty() || line.back() != '\n') return std::string("no final line feed");
  std::string_view object = line.substr(0, line.size() - 1);
  Cursor in(object);
  if (in.peek() != '{') return std::string("response is not an object");
  std::string first_key, second_key, kind_text;
  std::size_t members = 0;
  bool read = compact_container(in, '}', [&] {
    std::string key;
    if (!in.string(key)) return false;
    if (members == 1 && !(first_key < key)) return in.fail("object keys not in strictly ascending order");
    if (!in.take(":")) return in.fail("expected a colon");
    std::size_t start = in.position();
    // A string is read directly rather than through compact_value, which would discard the decoded
    // text needed for the kind.
    bool text_member = in.peek() == '"';
    std::string text;
    if (text_member ? !in.string(text) : !compact_value(in, 1)) return false;
    (members == 0 ? first_key : second_key) = key;
    if (key == "error" && !text_member) return in.fail("error member is not a string");
    // A kind that is not a string keeps its raw bytes for the message. These cannot equal an entry
    // of KINDS, because no such value starts with the letters used there.
    if (key == "kind") kind_text = text_member ? text : std::string(object.substr(start, in.position() - start));
    if (++members > 2) return in.fail("more than two members");
    return true;
  });
  if (!read) return in.problem;
  if (!in.at_end()) return "bytes after the response object at byte " + std::to_string(in.position());
  // A lone "ok" may hold any value; a lone "error" was already required to be a string.
  if (members == 1 && (first_key == "ok" || first_key == "error")) return std::nullopt;
  if (members == 2 && first_key == "error" && second_key == "kind") {
    for (std::string_view kind : KINDS)
      if (kind_text == kind) return std::nullopt;
    return "unknown kind " + kind_text;
  }
  return "response members are not ok, error or error and kind";
}

CanonicalShape canonical_document(std::string_view bytes) { return Canonical(bytes).read(); }

// All limits are inclusive. Nesting beyond CHECK_DEPTH gives false even when max_depth is larger,
// because the document is then reported as a problem. representable_integers needs no test, as
// safe integers always fit 64 bits.
bool canonical_within(std::string_view bytes, std::size_t max_bytes, std::size_t max_depth, std::size_t max_nodes) {
  CanonicalShape shape = canonical_document(bytes);
  return !shape.problem && shape.safe_integers && bytes.size() <= max_bytes && shape.depth <= max_depth &&
         shape.nodes <= max_nodes;
}

}  // namespace quorvatrine::testing
