#include "json.hpp"

#include <algorithm>
#include <cstring>

namespace quorvatrine::json {
namespace {

const Value& missing_value() {
  static const Value missing;
  return missing;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the JSON number that starts at `at`, or 0 when none does:
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
std::size_t number_length(std::string_view text, std::size_t at) {
  std::size_t i = at;
  auto digits = [&] {
    std::size_t first = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > first;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return 0;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return 0;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return 0;
  }
  return i - at;
}

// Length of the well-formed UTF-8 sequence that starts at `at`, or 0 for an
// overlong form, an encoded surrogate, a code point above U+10FFFF, a stray
// continuation byte or a truncated sequence.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) -> unsigned {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0x100u;
  };
  auto continuation = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
    unsigned b = byte(k);
    return b >= low && b <= high;
  };
  unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead == 0xE0) return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
  if (lead == 0xED) return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
  if (lead >= 0xE1 && lead <= 0xEF) return continuation(1) && continuation(2) ? 3 : 0;
  if (lead == 0xF0) return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
  if (lead == 0xF4) return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
  return 0;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Recursive descent whose depth is bounded by MAX_DEPTH: each container
// checks its level before it reads its contents.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Value, ParseError> document() {
    Value value;
    skip_space();
    if (!parse_value(value, 0)) return fail(error_);
    skip_space();
    if (at_ != text_.size()) return fail(ParseError::Syntax);
    return value;
  }

 private:
  bool refuse(ParseError error) {
    error_ = error;
    return false;
  }
  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  bool next_is(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return refuse(ParseError::Syntax);
    at_ += word.size();
    return true;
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
      case 't':
        out = Value(true);
        return literal("true");
      case 'f':
        out = Value(false);
        return literal("false");
      case 'n':
        out = Value();
        return literal("null");
      default: {
        std::size_t length = number_length(text_, at_);
        if (length == 0) return refuse(ParseError::Syntax);
        out = Value::number(std::string(text_.substr(at_, length)));
        at_ += length;
        return true;
      }
    }
  }

  bool parse_array(Value& out, std::size_t depth) {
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
    std::vector<Member> members;
    skip_space();
    if (next_is('}')) {
      ++at_;
      out = Value(Object());
      return true;
    }
    while (true) {
      skip_space();
      if (!next_is('"')) return refuse(ParseError::Syntax);
      Member& member = members.emplace_back();
      if (!parse_string(member.key)) return false;
      skip_space();
      if (!next_is(':')) return refuse(ParseError::Syntax);
      ++at_;
      skip_space();
      if (!parse_value(member.value, depth)) return false;
      skip_space();
      if (next_is(',')) {
        ++at_;
        continue;
      }
      if (!next_is('}')) return refuse(ParseError::Syntax);
      ++at_;
      out = Value(Object::from_members(std::move(members)));
      return true;
    }
  }

  // Reads four hexadecimal digits of a \u escape.
  bool hex4(char32_t& code) {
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
      code = code * 16 + digit;
    }
    return true;
  }

  // After the backslash: one escape, appended to `out` as UTF-8.
  bool parse_escape(std::string& out) {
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
    append_utf8(out, code);
    return true;
  }

  bool parse_string(std::string& out) {
    ++at_;
    while (true) {
      std::size_t run = at_;
      while (at_ < text_.size()) {
        auto c = static_cast<unsigned char>(text_[at_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        std::size_t length = utf8_length(text_, at_);
        if (length == 0) return refuse(ParseError::InvalidUtf8);
        at_ += length;
      }
      out.append(text_.substr(run, at_ - run));
      if (at_ >= text_.size() || static_cast<unsigned char>(text_[at_]) < 0x20) return refuse(ParseError::Syntax);
      if (text_[at_++] == '"') return true;
      if (!parse_escape(out)) return false;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  ParseError error_ = ParseError::Syntax;
};

bool write_string(std::string_view text, Sink& sink) {
  static constexpr char HEX[] = "0123456789abcdef";
  if (!sink.write("\"")) return false;
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c != '"' && c != '\\' && c >= 0x20) continue;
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

}  // namespace

Object::Object(std::initializer_list<Member> members) : members_(from_members(members).members_) {}

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, std::string_view k) { return std::string_view(m.key) < k; });
  return it != members_.end() && it->key == key ? &it->value : nullptr;
}

const Value& Object::get(std::string_view key) const {
  const Value* value = find(key);
  return value ? *value : missing_value();
}

Object& Object::set(std::string key, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, const std::string& k) { return m.key < k; });
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    members_.insert(it, Member{std::move(key), std::move(value)});
  }
  return *this;
}

std::vector<Member>::const_iterator Object::begin() const { return members_.begin(); }
std::vector<Member>::const_iterator Object::end() const { return members_.end(); }

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

Object Object::from_members(std::vector<Member> members) {
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (kept > 0 && members[kept - 1].key == members[i].key) {
      members[kept - 1] = std::move(members[i]);
    } else {
      if (kept != i) members[kept] = std::move(members[i]);
      ++kept;
    }
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  Object object;
  object.members_ = std::move(members);
  return object;
}

Value Value::number(std::string text) {
  ensure(!text.empty() && number_length(text, 0) == text.size(), "number text is not a JSON number");
  Value value;
  value.data_ = Number{std::move(text)};
  return value;
}

const std::string* Value::number_text() const {
  const Number* number = std::get_if<Number>(&data_);
  return number ? &number->text : nullptr;
}

const Value& Value::get(std::string_view key) const {
  const Object* object = as_object();
  return object ? object->get(key) : missing_value();
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

Result<Value, ParseError> parse(std::string_view text) { return Parser(text).document(); }

bool BufferSink::write(std::string_view piece) {
  if (piece.size() > storage_.size() - used_) return false;
  std::memcpy(storage_.data() + used_, piece.data(), piece.size());
  used_ += piece.size();
  return true;
}

bool write(const Value& value, Sink& sink) {
  switch (value.type()) {
    case Type::Null: return sink.write("null");
    case Type::Boolean: return sink.write(*value.as_boolean() ? "true" : "false");
    case Type::Number: return sink.write(*value.number_text());
    case Type::String: return write_string(*value.as_string(), sink);
    case Type::Array: {
      if (!sink.write("[")) return false;
      bool first = true;
      for (const Value& item : *value.as_array()) {
        if (!first && !sink.write(",")) return false;
        first = false;
        if (!write(item, sink)) return false;
      }
      return sink.write("]");
    }
    case Type::Object: {
      if (!sink.write("{")) return false;
      bool first = true;
      for (const Member& member : *value.as_object()) {
        if (!first && !sink.write(",")) return false;
        first = false;
        if (!write_string(member.key, sink) || !sink.write(":") || !write(member.value, sink)) return false;
      }
      return sink.write("}");
    }
  }
  throw InternalFault("unknown JSON value type");
}

std::string to_text(const Value& value) {
  StringSink sink;
  write(value, sink);
  return std::move(sink.text);
}

}  // namespace quorvatrine::json
