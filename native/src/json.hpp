// The native program's JSON layer: a value tree, a strict reader and a
// compact writer.
//
// A Value is null, a boolean, a number, a string, an array or an object.
// Numbers keep the decimal text they were written with ("1.50", "-0" and
// "1e400" unchanged) and never pass through floating point; each request
// module parses the text itself. An object keeps its members sorted by the
// bytes of their keys, and setting an existing key overwrites its value.
//
// `parse` accepts exactly one JSON text in strict UTF-8: only space, tab,
// line feed and carriage return around tokens, containers nested at most
// MAX_DEPTH levels (the outermost container is level 1), escapes resolved
// (a lone surrogate escape is refused), and, for a key given twice in one
// object, its last value. Its recursion is bounded by MAX_DEPTH and its
// time is linear in the input apart from ordering object keys.
//
// `write` renders compactly: no white space, object members sorted by key
// bytes, each number as the text it holds, and in strings only the
// quotation mark, the backslash and codes below 32 escaped; every other byte
// is written unchanged.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"

namespace quorvatrine::json {

// Deepest nesting of arrays and objects that `parse` accepts.
inline constexpr std::size_t MAX_DEPTH = 127;

class Value;
struct Member;
// Builds each value in place, past the checks of the public constructors.
class Parser;

using Array = std::vector<Value>;

// Members kept sorted by key bytes, each key at most once.
class Object {
 public:
  Object() = default;
  // A member of a braced list, Object{{"rank", 2}, ...}.
  struct Entry;
  // Later members replace earlier ones with the same key.
  Object(std::initializer_list<Entry> entries);

  // The value under `key`, or nullptr.
  [[nodiscard]] const Value* find(std::string_view key) const;
  // The value under `key`; a missing member reads as null.
  [[nodiscard]] const Value& get(std::string_view key) const;
  const Value& operator[](std::string_view key) const { return get(key); }

  // Inserts `value` under `key`, replacing a present value; answers *this.
  Object& set(std::string key, Value value);

  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] bool empty() const;
  [[nodiscard]] std::vector<Member>::const_iterator begin() const;
  [[nodiscard]] std::vector<Member>::const_iterator end() const;

  friend bool operator==(const Object& a, const Object& b);

  // Orders `members` by key, keeping the last of equal keys.
  static Object from_members(std::vector<Member> members);

 private:
  std::vector<Member> members_;
};

// A number's exact decimal text.
struct Number {
  std::string text;
  friend bool operator==(const Number&, const Number&) = default;
};

enum class Type : std::uint8_t { Null, Boolean, Number, String, Array, Object };

class Value {
 public:
  // The constructors are defined below Member, where every alternative is
  // complete.
  Value();
  Value(std::nullptr_t);
  // Only a real bool: pointers and numbers must not turn into booleans.
  template <std::same_as<bool> B>
  Value(B flag);
  // Integer counts and indices, written in decimal.
  template <debug::Integer I>
  Value(I count);
  Value(std::string text);
  Value(std::string_view text);
  Value(const char* text);
  Value(Array items);
  Value(Object members);

  // A number given by its decimal text; text that is not a JSON number is an
  // internal fault, so a built result is always valid JSON.
  static Value number(std::string text);

  [[nodiscard]] Type type() const { return static_cast<Type>(data_.index()); }
  [[nodiscard]] bool is_null() const { return type() == Type::Null; }
  [[nodiscard]] bool is_boolean() const { return type() == Type::Boolean; }
  [[nodiscard]] bool is_number() const { return type() == Type::Number; }
  [[nodiscard]] bool is_string() const { return type() == Type::String; }
  [[nodiscard]] bool is_array() const { return type() == Type::Array; }
  [[nodiscard]] bool is_object() const { return type() == Type::Object; }

  // Typed views: nullptr when the value has another type.
  [[nodiscard]] const bool* as_boolean() const { return std::get_if<bool>(&data_); }
  [[nodiscard]] const std::string* as_string() const { return std::get_if<std::string>(&data_); }
  [[nodiscard]] const Array* as_array() const { return std::get_if<Array>(&data_); }
  [[nodiscard]] const Object* as_object() const { return std::get_if<Object>(&data_); }
  // The stored decimal text of a number.
  [[nodiscard]] const std::string* number_text() const;

  // Member lookup on an object; null when missing or when this is no object.
  [[nodiscard]] const Value& get(std::string_view key) const;
  const Value& operator[](std::string_view key) const { return get(key); }

  friend bool operator==(const Value& a, const Value& b);

 private:
  friend class Parser;
  template <class I>
  static std::string integer_text(I count) {
    if constexpr (std::is_signed_v<I>) {
      return int128::to_decimal(static_cast<i128>(count));
    } else {
      return int128::to_decimal(static_cast<u128>(count));
    }
  }

  // Alternatives in the order of Type.
  std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

// The elements of a braced list are const; its parts are mutable so that
// the Object moves them out instead of copying whole trees.
struct Object::Entry {
  mutable std::string key;
  mutable Value value;
};

inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
template <std::same_as<bool> B>
Value::Value(B flag) : data_(flag) {}
template <debug::Integer I>
Value::Value(I count) : data_(Number{integer_text(count)}) {}
inline Value::Value(std::string text) : data_(std::move(text)) {}
inline Value::Value(std::string_view text) : data_(std::string(text)) {}
inline Value::Value(const char* text) : data_(std::string(text)) {}
inline Value::Value(Array items) : data_(std::move(items)) {}
inline Value::Value(Object members) : data_(std::move(members)) {}

// Why a text is not accepted; the request front end does not report it.
//   Syntax         not JSON, or something after the value
//   InvalidUtf8    a byte sequence that is not strict UTF-8
//   InvalidEscape  an unknown escape or one that yields no character
//   TooDeep        nesting beyond MAX_DEPTH
// Its debug text is the variant name.
QUORVATRINE_FIELDLESS_ERROR(ParseError,
                            (Syntax, "invalid JSON syntax"),
                            (InvalidUtf8, "invalid UTF-8"),
                            (InvalidEscape, "invalid string escape"),
                            (TooDeep, "JSON nesting too deep"));

Result<Value, ParseError> parse(std::string_view text);

// Where compact text goes. `write` answers whether the sink took the whole
// piece; a sink that refuses a piece takes none of it.
//
// A sink may lend `write` a window of storage: pieces that fit it are copied
// there inline, and only the others reach the sink's `overflow`.
class Sink {
 public:
  virtual ~Sink() = default;

  [[gnu::always_inline]] bool write(std::string_view piece) {
    if (piece.size() > static_cast<std::size_t>(window_end_ - window_next_)) return overflow(piece);
    if (!piece.empty()) std::memcpy(window_next_, piece.data(), piece.size());
    window_next_ += piece.size();
    return true;
  }

 protected:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  void set_window(char* next, char* end) {
    window_next_ = next;
    window_end_ = end;
  }
  [[nodiscard]] const char* window_next() const { return window_next_; }

 private:
  // A piece longer than what is left of the window.
  virtual bool overflow(std::string_view piece) = 0;

  char* window_next_ = nullptr;
  char* window_end_ = nullptr;
};

class StringSink final : public Sink {
 public:
  std::string text;

 private:
  bool overflow(std::string_view piece) override {
    text.append(piece);
    return true;
  }
};

// Fills caller storage and refuses the first piece that does not fit.
class BufferSink final : public Sink {
 public:
  explicit BufferSink(std::span<char> storage) : start_(storage.data()) {
    set_window(storage.data(), storage.data() + storage.size());
  }
  [[nodiscard]] std::string_view text() const {
    return {start_, static_cast<std::size_t>(window_next() - start_)};
  }

 private:
  bool overflow(std::string_view) override { return false; }

  const char* start_;
};

// Writes the compact text of `value`; stops at the first refused piece and
// answers whether the sink took everything.
bool write(const Value& value, Sink& sink);

// The compact text of `value`.
std::string to_text(const Value& value);

}  // namespace quorvatrine::json
