// Debug texts: the single-line structural rendering of error and record
// values by their declared names.
//
//   variant without fields      Overflow
//   unnamed fields              Arithmetic(Overflow)
//   named fields                ColumnSpan { row: 1, column: 0 }
//   integers                    -16, 500000
//   lists                       [0, 2], []
//   texts                       "empty matrix"
//
// A type takes part by providing `void debug_write(debug::Writer&, const T&)`
// in its own namespace (found by argument-dependent lookup); its body uses the
// Writer's unit/tuple/record/list helpers, so every type follows one set of
// rules. `debug_text(value)` renders into a string.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/int128.hpp"

namespace quorvatrine::debug {

// Where a debug text goes. `write` answers whether the sink accepted the piece.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool write(std::string_view piece) = 0;
};

class StringSink final : public Sink {
 public:
  bool write(std::string_view piece) override {
    text.append(piece);
    return true;
  }
  std::string text;
};

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

// One named field of a record: the name and a reference to its value.
template <class T>
struct Field {
  std::string_view name;
  const T& value;
};

template <class T>
Field<T> field(std::string_view name, const T& value) {
  return Field<T>{name, value};
}

class Writer {
 public:
  explicit Writer(Sink& sink) : sink_(sink) {}

  // Whether the sink accepted every piece so far.
  [[nodiscard]] bool ok() const { return ok_; }

  void raw(std::string_view piece) {
    if (ok_) ok_ = sink_.write(piece);
  }

  // A variant or record without fields.
  void unit(std::string_view name) { raw(name); }

  // Name(field, field, ...)
  template <class... T>
  void tuple(std::string_view name, const T&... fields) {
    raw(name);
    raw("(");
    bool first = true;
    ((separator(first), value(fields)), ...);
    raw(")");
  }

  // Name { a: x, b: y }
  template <class... T>
  void record(std::string_view name, const Field<T>&... fields) {
    raw(name);
    if constexpr (sizeof...(T) > 0) {
      raw(" { ");
      bool first = true;
      ((separator(first), raw(fields.name), raw(": "), value(fields.value)), ...);
      raw(" }");
    }
  }

  // [a, b, ...]
  template <class T>
  void list(std::span<const T> items) {
    raw("[");
    bool first = true;
    for (const T& item : items) {
      separator(first);
      value(item);
    }
    raw("]");
  }

  // A text between double quotes; the texts shown this way need no escapes.
  void quoted(std::string_view text) {
    raw("\"");
    raw(text);
    raw("\"");
  }

  template <class T>
  void value(const T& item);

 private:
  void separator(bool& first) {
    if (!first) raw(", ");
    first = false;
  }

  Sink& sink_;
  bool ok_ = true;
};

template <Integer T>
void debug_write(Writer& out, T number) {
  if constexpr (std::is_signed_v<T>) {
    out.raw(int128::to_decimal(static_cast<i128>(number)));
  } else {
    out.raw(int128::to_decimal(static_cast<u128>(number)));
  }
}

inline void debug_write(Writer& out, bool flag) { out.raw(flag ? "true" : "false"); }

// Lists of items that have debug texts themselves.
template <class T>
  requires requires(Writer& out, const T& item) { debug_write(out, item); }
void debug_write(Writer& out, std::span<const T> items) {
  out.list(items);
}
template <class T>
  requires requires(Writer& out, const T& item) { debug_write(out, item); }
void debug_write(Writer& out, const std::vector<T>& items) {
  out.list(std::span<const T>(items));
}

// A text field shown between double quotes: debug::field("text", Quoted{text}).
struct Quoted {
  std::string_view text;
};
inline void debug_write(Writer& out, const Quoted& value) { out.quoted(value.text); }

template <class T>
void Writer::value(const T& item) {
  debug_write(*this, item);
}

// Writes the debug text of `value` to `sink`; answers whether the sink took it.
template <class T>
bool write(Sink& sink, const T& value) {
  Writer out(sink);
  out.value(value);
  return out.ok();
}

}  // namespace quorvatrine::debug

namespace quorvatrine {

// The debug text of a value as a string.
template <class T>
std::string debug_text(const T& value) {
  debug::StringSink sink;
  debug::write(sink, value);
  return std::move(sink.text);
}

}  // namespace quorvatrine
