// The JSON reader and writer against plain byte-at-a-time references: on
// every request of the fuzz corpus and on random and mutated texts they
// must give the same tree or the same error, and write the same bytes,
// also when a buffer refuses a piece part of the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "json.hpp"
#include "utf8.hpp"

namespace quorvatrine::json {
namespace {

// The reference reader: recursive descent one byte at a time, building the
// tree through the public interface; an object takes its members by `set`,
// so a later key replaces an earlier one.
class ReferenceParser {
 public:
  // Only a view is kept, so the text must outlive the parser. The position is never reset, so one
  // parser reads one document.
  explicit ReferenceParser(std::string_view text) : text_(text) {}

  Result<Value, ParseError> document() {
    Value value;
    skip_space();
    // Depth counts the open containers: the outermost value starts at 0, and parse_value adds 1
    // when it enters an array or object.
    if (!parse_value(value, 0)) return fail(error_);
    skip_space();
    if (at_ != text_.size()) return fail(ParseError::Syntax);
    return value;
  }

 private:
  // Returns false so that a caller can record the error and leave in one statement. Callers pass a
  // false on without refusing again, so the first error found is the one reported.
  bool refuse(ParseError error) {
    error_ = error;
    return false;
  }
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  bool next_is(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool literal(std::string_view word) {
    // substr stops at the end of the text, so a cut word such as "tru" compares unequal without a
    // separate length check.
    if (text_.substr(at_, word.size()) != word) return refuse(ParseError::Syntax);
    at_ += word.size();
    return true;
  }

  // Measures the number at the current position without moving it. 0 means there is none, and so
  // does a malformed fraction or exponent: "-12E+3" gives 6, while "1." and "2E+" give 0.
  std::size_t number_length() const {
    std::size_t i = at_;
    auto digits = [&] {
      std::size_t first = i;
      while (i < text_.size() && is_digit(text_[i])) ++i;
      return i > first;
    };
    if (i < text_.size() && text_[i] == '-') ++i;
    // A leading zero ends the integer part. For "01" the length is therefore 1, and the caller
    // refuses the leftover digit as unexpected.
    if (i < text_.size() && text_[i] == '0') {
      ++i;
    } else if (!digits()) {
      return 0;
    }
    if (i < text_.size() && text_[i] == '.') {
      ++i;
      if (!digits()) return 0;
    }
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
      ++i;
      if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
      if (!digits()) return 0;
    }
    return i - at_;
  }

  bool parse_value(Value& out, std::size_t depth) {
    if (at_ >= text_.size()) return refuse(ParseError::Syntax);
    switch (text_[at_]) {
      case '[': return parse_array(out, depth + 1);
      case '{': return parse_object(out, depth + 1);
      case '"': {
        std::string text;
        if (!parse_string(text)) return false;
        out = Value(std::move(text));
        return true;
      }
      // The value is stored before the word is checked; that does no harm, because a failed parse
      // is returned as an error and the tree is dropped.
      case 't': out = Value(true); return literal("true");
      case 'f': out = Value(false); return literal("false");
      case 'n': out = Value(); return literal("null");
      default: {
        std::size_t length = number_length();
        if (length == 0) return refuse(ParseError::Syntax);
        // The number keeps its source text and is never converted, so 1.50 and 1e400 reach the
        // tree unchanged and can be compared and written back exactly.
        out = Value::number(std::string(text_.substr(at_, length)));
        at_ += length;
        return true;
      }
    }
  }

  bool parse_array(Value& out, std::size_t depth) {
    // Tested before anything inside the container is looked at, so a bracket that goes too deep is
    // reported as TooDeep even if its content is malformed as well.
    if (depth > MAX_DEPTH) return refuse(ParseError::TooDeep);
    ++at_;
    Array items;
    skip_space();
    if (next_is(']')) {
      ++at_;
      out = Value(std::move(items));
      return true;
    }
    while (true) {
      skip_space();
      // The element is parsed directly into its slot. The reference stays valid because nested
      // arrays fill their own item lists and this one grows only after the call returns. After a
      // comma the loop comes back here, so in "[1,]" the closing bracket is refused as no value.
      if (!parse_value(items.emplace_back(), depth)) return false;
      skip_space();
      if (next_is(',')) {
        ++at_;
        continue;
      }
      if (!next_is(']')) return refuse(ParseError::Syntax);
      ++at_;
      out = Value(std::move(items));
      return true;
    }
  }

  bool parse_object(Value& out, std::size_t depth) {
    if (depth > MAX_DEPTH) return refuse(ParseError::TooDeep);
    ++at_;
    Object members;
    skip_space();
    if (next_is('}')) {
      ++at_;
      out = Value(std::move(members));
      return true;
    }
    while (true) {
      skip_space();
      // A key is required after the opening brace and after each comma alike, so {"a":1,} is
      // refused here.
      if (!next_is('"')) return refuse(ParseError::Syntax);
      std::string key;
      if (!parse_string(key)) return false;
      skip_space();
      if (!next_is(':')) return refuse(ParseError::Syntax);
      ++at_;
      skip_space();
      Value value;
      if (!parse_value(value, depth)) return false;
      members.set(std::move(key), std::move(value));
      skip_space();
      if (next_is(',')) {
        ++at_;
        continue;
      }
      if (!next_is('}')) return refuse(ParseError::Syntax);
      ++at_;
      out = Value(std::move(members));
      return true;
    }
  }

  // Returns the length of the UTF-8 sequence at the current position, or 0 if it is not valid.
  // Only the second byte ever has a narrowed range, which depends on the lead byte.
  std::size_t utf8_length() const {
    auto byte = [&](std::size_t k) -> unsigned {
      // Past the end this yields 0x100, a value outside the continuation ranges, so a sequence cut
      // off by the end of the text fails without its own bounds check.
      return at_ + k < text_.size() ? static_cast<unsigned char>(text_[at_ + k]) : 0x100u;
    };
    auto continuation = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
      return byte(k) >= low && byte(k) <= high;
    };
    unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    // After E0 a second byte below A0 would encode a code point under U+0800, which fits in two
    // bytes, and such overlong forms are invalid.
    if (lead == 0xE0) return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    // After ED a second byte above 9F would encode the surrogates D800 to DFFF. This test and the
    // one for E0 must come before the general range below, which includes both leads.
    if (lead == 0xED) return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF) return continuation(1) && continuation(2) ? 3 : 0;
    // The same limits apply to four bytes: F0 needs at least 90 to reach U+10000, and F4 allows at
    // most 8F so as not to pass U+10FFFF.
    if (lead == 0xF0) return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead == 0xF4) return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
  }

  bool hex4(char32_t& code) {
    // The subtraction cannot wrap, since the position never exceeds the size. Fewer than four
    // remaining bytes count as an invalid escape, even where the text simply ends.
    if (text_.size() - at_ < 4) return refuse(ParseError::InvalidEscape);
    code = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text_[at_++];
      unsigned digit;
      if (is_digit(c)) {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return refuse(ParseError::InvalidEscape);
      }
      // For "00e9" the value goes 0, 0, 14 and then 14 * 16 + 9 = 233.
      code = code * 16 + digit;
    }
    return true;
  }

  bool parse_escape(std::string& out) {
    // The caller has already consumed the backslash. A text that ends right after it is a syntax
    // error, whereas an unknown letter is an invalid escape; the reader under test has to make the
    // same distinction.
    if (at_ >= text_.size()) return refuse(ParseError::Syntax);
    char c = text_[at_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return refuse(ParseError::InvalidEscape);
    }
    char32_t code;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return refuse(ParseError::InvalidEscape);
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (text_.substr(at_, 2) != "\\u") return refuse(ParseError::InvalidEscape);
      at_ += 2;
      char32_t low;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return refuse(ParseError::InvalidEscape);
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    ::quorvatrine::testing::append_utf8(out, code);
    return true;
  }

  bool parse_string(std::string& out) {
    ++at_;
    while (true) {
      while (at_ < text_.size()) {
        auto c = static_cast<unsigned char>(text_[at_]);
        // The inner loop stops at a quote, a backslash or a raw control code, all of them single
        // bytes, and otherwise copies whole UTF-8 sequences. 0x7F is not among the stops and is
        // taken as plain text.
        if (c == '"' || c == '\\' || c < 0x20) break;
        std::size_t length = utf8_length();
        if (length == 0) return refuse(ParseError::InvalidUtf8);
        out.append(text_.substr(at_, length));
        at_ += length;
      }
      if (at_ >= text_.size() || static_cast<unsigned char>(text_[at_]) < 0x20) return refuse(ParseError::Syntax);
      // Steps over the byte that ended the run, which can only be a quote or a backslash here. The
      // quote closes the string; the backslash leaves the position at the escape letter, where
      // parse_escape expects it.
      if (text_[at_++] == '"') return true;
      if (!parse_escape(out)) return false;
    }
  }

  std::string_view text_;
  // Index of the next unread byte, at most the size of the text. The substr calls rely on that,
  // since a larger index would make them throw.
  std::size_t at_ = 0;
  ParseError error_ = ParseError::Syntax;
};

// The reference writer: one byte at a time, in the same pieces as the
// writer under test, into any sink.
bool reference_write_string(std::string_view text, Sink& sink) {
  static constexpr char HEX[] = "0123456789abcdef";
  if (!sink.write("\"")) return false;
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // taken for control codes.
    auto c = static_cast<unsigned char>(text[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
    // The plain run goes out as a piece of its own before each escape, even when it is empty. For
    // a"b the pieces are the opening quote, a, \", b and the closing quote. How the text is
    // divided matters, because a full buffer refuses a piece as a whole.
    if (!sink.write(text.substr(run, i - run))) return false;
    run = i + 1;
    const char control[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
    std::string_view escape;
    switch (c) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\b': escape = "\\b"; break;
      case '\t': escape = "\\t"; break;
      case '\n': escape = "\\n"; break;
      case '\f': escape = "\\f"; break;
      case '\r': escape = "\\r"; break;
      default: escape = std::string_view(control, sizeof control); break;
    }
    if (!sink.write(escape)) return false;
  }
  return sink.write(text.substr(run)) && sink.write("\"");
}

bool reference_write(const Value& value, Sink& sink) {
  switch (value.type()) {
    case Type::Null: return sink.write("null");
    case Type::Boolean: return sink.write(*value.as_boolean() ? "true" : "false");
    case Type::Number: return sink.write(*value.number_text());
    case Type::String: return reference_write_string(*value.as_string(), sink);
    case Type::Array: {
      if (!sink.write("[")) return false;
      bool first = true;
      for (const Value& item : *value.as_array()) {
        // The comma is a separate piece written before each element but the first. As soon as the
        // sink refuses a piece, false is passed up and nothing more is written.
        if (!first && !sink.write(",")) return false;
        first = false;
        if (!reference_write(item, sink)) return false;
      }
      return sink.write("]");
    }
    case Type::Object: {
      if (!sink.write("{")) return false;
      bool first = true;
      for (const Member& member : *value.as_object()) {
        if (!first && !sink.write(",")) return false;
        first = false;
        if (!reference_write_string(member.key, sink) || !sink.write(":") || !reference_write(member.value, sink)) {
          return false;
        }
      }
      return sink.write("}");
    }
  }
  return false;
}

std::string reference_text(const Value& value) {
  StringSink sink;
  reference_write(value, sink);
  // The text is a member of a local object, so returning it without the move would copy it.
  return std::move(sink.text);
}

std::string printable(std::string_view text) {
  std::string out;
  // Shows at most the first 200 bytes, so that a failure on a very large text stays readable.
  // Bytes outside printable ASCII appear in hex, such as \xc3.
  for (char c : text.substr(0, 200)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      static constexpr char HEX[] = "0123456789abcdef";
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    }
  }
  return out;
}

// Both readers on `text`: the same error, or equal trees that both writers
// render alike.
void expect_agreement(std::string_view text) {
  auto expected = ReferenceParser(text).document();
  auto parsed = parse(text);
  // Both outcomes must agree before either side is accessed. An ASSERT leaves only this helper, so
  // a loop calling it goes on with its next text.
  ASSERT_EQ(parsed.ok(), expected.ok()) << printable(text);
  if (!expected.ok()) {
    ASSERT_EQ(parsed.error(), expected.error()) << printable(text);
    return;
  }
  ASSERT_TRUE(*parsed == *expected) << printable(text);
  ASSERT_EQ(to_text(*parsed), reference_text(*expected)) << printable(text);
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(JsonDifferential, AgreesOnTheRequestCorpus) {
  const std::filesystem::path corpus = std::filesystem::path(REPOSITORY_ROOT) / "native/fuzz/corpus/request";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    expect_agreement(file_bytes(entry.path()));
    ++files;
  }
  // An empty directory would otherwise let the test pass without having compared anything.
  EXPECT_GT(files, 0u);
}

// Texts built from the pieces that each part of the grammar turns on, then
// mutated byte by byte.
class RandomTexts {
 public:
  explicit RandomTexts(unsigned seed) : random_(seed) {}

  std::string value(int depth) {
    // The first five choices are scalars and strings that do not recurse. Below depth 6 they are
    // the only ones left, which ends the recursion.
    switch (pick(depth > 6 ? 5 : 8)) {
      case 0: return pick_of({"null", "true", "false"});
      case 1:
      case 2: return pick_of({"0", "-0", "7", "-12", "1.50", "0.0e-0", "-12E+3", "1e400", "123456789012345678901234567890",
                              "9007199254740993", "01", "1.", ".5", "+1", "-", "1e", "2E+", "NaN"});
      case 3:
      case 4: return "\"" + string_body() + "\"";
      case 5: {
        std::string text = "[" + space();
        for (int n = pick(5); n > 0; --n) text += value(depth + 1) + space() + (n > 1 ? "," + space() : "");
        return text + "]";
      }
      case 6: {
        std::string text = "{" + space();
        for (int n = pick(5); n > 0; --n) {
          text += "\"" + pick_of({"a", "b", "matrix", "", "k\\u0041", "\xC3\xA9"}) + "\"" + space() + ":" + space() +
                  value(depth + 1) + (n > 1 ? "," + space() : "");
        }
        return text + "}";
      }
      // The opening and closing brackets are counted independently, 1 to 3 on each side, so many
      // of these texts are unbalanced and must be refused by both readers alike.
      default: return std::string(pick(3) + 1, '[') + value(depth + 3) + std::string(pick(3) + 1, ']');
    }
  }

  // An object of up to 40 members whose keys, drawn from few names,
  // repeat and come in any order: small ones and large ones are put in
  // order differently.
  std::string wide_object() {
    std::string text = "{";
    // Up to 40 members draw from 24 names, so from 25 members on at least one key has to repeat.
    for (int n = pick(41); n > 0; --n) {
      text += "\"w" + std::to_string(pick(24)) + "\":" + std::to_string(pick(1000)) + (n > 1 ? "," : "");
    }
    return text + "}";
  }

  std::string deep(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += pick(2) ? "[" : "{\"k\":";
    std::string closing;
    // Walks the opening text backwards so that the innermost container is closed first. A bracket
    // asks for ] and a colon for }, and the key k contains neither: for [{"k": the closing part is
    // }].
    for (std::size_t i = text.size(); i > 0; --i) {
      if (text[i - 1] == '[') closing += ']';
      if (text[i - 1] == ':') closing += '}';
    }
    return text + "0" + closing;
  }

  void mutate(std::string& text) {
    // Makes up to three edits and stops once the text is empty, because there is no position left
    // to pick.
    for (int n = pick(4); n > 0 && !text.empty(); --n) {
      std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
      switch (pick(4)) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte()); break;
        case 2: text[at] = byte(); break;
        default: text.resize(at); break;
      }
    }
  }

 private:
  // Draws from 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string pick_of(std::initializer_list<const char*> choices) { return *(choices.begin() + pick(static_cast<int>(choices.size()))); }
  // Form feed and vertical tab are not JSON whitespace, so some of these gaps make the text
  // invalid on purpose.
  std::string space() { return pick(4) == 0 ? pick_of({" ", "\t", "\r\n", "  ", "\f", "\v"}) : ""; }

  // Runs of plain text long and short, so that marks fall on every offset
  // of an eight-byte word, with escapes, control codes and UTF-8 of every
  // length, valid or not.
  std::string string_body() {
    std::string text;
    for (int n = pick(6); n > 0; --n) {
      text += std::string(static_cast<std::size_t>(pick(20)), static_cast<char>('a' + pick(26)));
      text += pick_of({"", "\\\"", "\\\\", "\\/", "\\b", "\\n", "\\u0000", "\\u001f", "\\u00e9", "\\ud83d\\ude00", "\\ud800",
                       "\\ude00", "\\ud83dx", "\\x", "\\u12g4", "\\u12", "\x01", "\x1f", "\x7f", "\xC3\xA9", "\xE2\x82\xAC",
                       "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
                       "\xFF", "\xC3", "\xE2\x82"});
    }
    return text;
  }

  char byte() {
    // The last character is a separate literal because a hex escape takes in as many hex digits as
    // follow it, and the a would have become part of \xff.
    static const char bytes[] = "\"\\u{}[],:0123456789eE+-. \t\n\x01\x1f\x7f\x80\xbf\xc3\xed\xf0\xf4\xff" "a";
    // The subtraction leaves out the terminating zero of the literal.
    return bytes[pick(sizeof bytes - 1)];
  }

  std::mt19937 random_;
};

TEST(JsonDifferential, AgreesOnRandomAndMutatedTexts) {
  RandomTexts texts(20240611);
  for (int i = 0; i < 20000; ++i) {
    std::string text = texts.value(0);
    expect_agreement(text);
    texts.mutate(text);
    expect_agreement(text);
  }
  for (int i = 0; i < 2000; ++i) expect_agreement(texts.wide_object());
  // 200 lies well past the other three depths, which are neighbours, so an off-by-one in either
  // reader's depth count would show as a disagreement. The line with two copies has one level
  // fewer in each, because the outer array adds it back, and its second copy shows whether the
  // count falls again after the first is closed.
  for (std::size_t levels : {126, 127, 128, 200}) {
    expect_agreement(texts.deep(levels));
    expect_agreement("[" + texts.deep(levels - 1) + "," + texts.deep(levels - 1) + "]");
  }
}

// A buffer that refuses a piece keeps the same bytes under both writers.
// Trees of hundreds of kilobytes and more: blocks of every size, from the
// arena's first chunk handed out piecemeal, from later chunks and above
// either, and such texts cut short.
TEST(JsonDifferential, AgreesOnLargeTexts) {
  RandomTexts texts(20261227);
  for (std::size_t values : {500, 5000, 40000}) {
    std::string text = "[";
    for (std::size_t i = 0; i < values; ++i) {
      if (i > 0) text += ',';
      text += texts.value(2);
    }
    text += "]";
    expect_agreement(text);
    // Without the final bracket the whole array has been read before the error can be found,
    // unless an earlier element was already refused.
    expect_agreement(text.substr(0, text.size() - 1));
  }
  for (std::size_t items : {20000, 200000}) {
    std::string text = "{\"long\":[";
    for (std::size_t i = 0; i < items; ++i) text += i ? ",\"ab\"" : "\"ab\"";
    // The short array after the long one checks that reading goes on correctly once a very large
    // block has been filled.
    expect_agreement(text + "],\"short\":[1,2]}");
  }
}

TEST(JsonDifferential, WritersStopAtTheSamePiece) {
  RandomTexts texts(7);
  // A second generator draws the capacities, so those draws do not shift the sequence of texts.
  std::mt19937 random(11);
  std::size_t trees = 0;
  while (trees < 2000) {
    auto parsed = parse(texts.value(0));
    // A refused text has no tree to write, so it is skipped without being counted, and the loop
    // runs until 2000 trees have been compared.
    if (!parsed.ok()) continue;
    ++trees;
    std::string whole = reference_text(*parsed);
    // The range goes from no room at all to one byte more than needed, so it includes the exact
    // fit.
    std::size_t capacity = std::uniform_int_distribution<std::size_t>(0, whole.size() + 1)(random);
    std::vector<char> expected_storage(capacity), storage(capacity);
    BufferSink expected(expected_storage), sink(storage);
    bool expected_fits = reference_write(*parsed, expected);
    ASSERT_EQ(write(*parsed, sink), expected_fits) << printable(whole) << " in " << capacity;
    // Agreeing on the refusal is not enough: the bytes kept up to that point must match too, which
    // holds only if both writers divide the text into pieces in a way that stops at the same
    // place.
    ASSERT_EQ(sink.text(), expected.text()) << printable(whole) << " in " << capacity;
  }
}

}  // namespace
}  // namespace quorvatrine::json
