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
// The arrays and objects of a parsed tree keep their elements in one arena
// of the document instead of a heap block each; the arena goes with the
// outermost container, and a tree whose texts all fit within their strings
// is released without visiting its values. A copy of any part of a tree is
// a tree of its own on the heap, like a tree that code builds.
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
#include <memory>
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

namespace detail {

// Storage handed out in order from a few large heap chunks and given back
// all at once, when the last container that holds it is destroyed. A tree
// and its arena are used by one thread at a time, so the count of users
// needs no atomics.
class Arena {
 public:
  // `expected` is a guess of the bytes the tree needs; more chunks follow
  // when it is short.
  static Arena* create(std::size_t expected);

  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `bytes` fresh bytes aligned for any element type of the tree.
  void* take(std::size_t bytes) {
    if (is_large(bytes)) return take_large(bytes);
    bytes = (bytes + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    if (bytes > static_cast<std::size_t>(end_ - next_)) return take_beyond_window(bytes);
    void* block = next_;
    next_ += bytes;
    return block;
  }
  // Ends the use of a block that `take(bytes)` answered. A large block goes
  // back to the heap at once, so that a container that grows does not leave
  // its earlier buffers behind; the others stay until the arena goes.
  void give_back(void* block, std::size_t bytes) noexcept {
    if (is_large(bytes)) give_back_large(block);
  }

  void retain() noexcept { ++users_; }
  void release() noexcept {
    if (--users_ == 0) destroy();
  }

  // Whether some text of the tree keeps its bytes on the heap, not within
  // its string. Until one does, destroying the values of the tree would
  // free nothing, and they are left to go with the arena.
  void note_heap_text() noexcept { heap_text_ = true; }
  [[nodiscard]] bool has_heap_text() const noexcept { return heap_text_; }

 private:
  static constexpr std::size_t ALIGNMENT = alignof(std::max_align_t);
  // Blocks of this size or more once rounded up to the alignment, the
  // buffers of long arrays and wide objects, each have a heap block of
  // their own.
  static constexpr std::size_t LARGE_BLOCK = std::size_t{1} << 12;
  // `take` and `give_back` both ask this of the size the caller named, so
  // a block goes back the way it came; the test is of the rounded size,
  // written so that it cannot wrap.
  static constexpr bool is_large(std::size_t bytes) noexcept { return bytes > LARGE_BLOCK - ALIGNMENT; }
  struct Chunk;
  struct Large;

  Arena() = default;
  // Takes from the rest of the current chunk or from a new one.
  void* take_beyond_window(std::size_t bytes);
  void* take_from_new_chunk(std::size_t bytes);
  void* take_large(std::size_t bytes);
  void give_back_large(void* block) noexcept;
  // Kept out of line: a caller that cannot see the count stays clear of
  // the release.
  [[gnu::noinline]] void destroy() noexcept;

  char* next_ = nullptr;
  // Blocks are taken below `end_`; in a large chunk it trails the chunk's
  // end, `chunk_end_`, and moves on a window at a time.
  char* end_ = nullptr;
  char* chunk_end_ = nullptr;
  Chunk* chunks_ = nullptr;  // the newest first
  Large* large_ = nullptr;    // the large blocks still in use, the newest first
  std::size_t next_chunk_ = 0;
  std::size_t window_ = 0;  // the bytes the next window prepares
  std::size_t users_ = 0;
  bool heap_text_ = false;
};

}  // namespace detail

// Where the elements of an array or object live: a heap block of their
// own, or, in a parsed tree, the document's arena. The outermost container
// of the tree and every copy of its allocator keep the arena alive; the
// containers nested in it only borrow the arena, since no part of a parsed
// tree can be moved out of it and they go no later than it does. A copied
// container always takes heap storage.
//
// GCC 12 takes an allocator copied out of a variant whose other
// alternative was just destroyed for freed memory; the warning is false.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
template <class T>
class Allocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  Allocator() noexcept = default;
  Allocator(detail::Arena* arena, bool keeps_alive) noexcept
      : tagged_(reinterpret_cast<std::uintptr_t>(arena) | (keeps_alive ? KEEPS_ALIVE : 0)) {
    retain();
  }
  Allocator(const Allocator& other) noexcept : tagged_(other.tagged_) { retain(); }
  template <class U>
  Allocator(const Allocator<U>& other) noexcept : tagged_(other.tagged()) {
    retain();
  }
  Allocator& operator=(const Allocator& other) noexcept {
    other.retain();
    release();
    tagged_ = other.tagged_;
    return *this;
  }
  ~Allocator() { release(); }

  [[nodiscard]] T* allocate(std::size_t n) {
    if (detail::Arena* storage = arena()) return static_cast<T*>(storage->take(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* block, std::size_t n) noexcept {
    if (detail::Arena* storage = arena()) {
      storage->give_back(block, n * sizeof(T));
    } else {
      std::allocator<T>().deallocate(block, n);
    }
  }
  // Values of an arena that holds no heap text own nothing to free.
  template <class U>
  void destroy(U* element) noexcept {
    detail::Arena* storage = arena();
    if (!storage || storage->has_heap_text()) element->~U();
  }
  [[nodiscard]] Allocator select_on_container_copy_construction() const noexcept { return Allocator(); }

  [[nodiscard]] detail::Arena* arena() const noexcept { return reinterpret_cast<detail::Arena*>(tagged_ & ~KEEPS_ALIVE); }
  [[nodiscard]] std::uintptr_t tagged() const noexcept { return tagged_; }
  friend bool operator==(const Allocator& a, const Allocator& b) noexcept { return a.arena() == b.arena(); }

 private:
  // The low bit of the arena's address, which its alignment leaves free.
  static constexpr std::uintptr_t KEEPS_ALIVE = 1;

  void retain() const noexcept {
    if (tagged_ & KEEPS_ALIVE) arena()->retain();
  }
  void release() const noexcept {
    if (tagged_ & KEEPS_ALIVE) arena()->release();
  }

  std::uintptr_t tagged_ = 0;  // none: the heap
};
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

using Array = std::vector<Value, Allocator<Value>>;

// Members kept sorted by key bytes, each key at most once.
class Object {
 public:
  using Members = std::vector<Member, Allocator<Member>>;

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
  // A key above every present one is appended without a search.
  Object& set(std::string key, Value value);
  // Room for `count` members in all, so that as many appended keys move
  // nothing.
  void reserve(std::size_t count);

  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] bool empty() const;
  [[nodiscard]] Members::const_iterator begin() const;
  [[nodiscard]] Members::const_iterator end() const;

  friend bool operator==(const Object& a, const Object& b);

 private:
  friend class Parser;
  // Orders `members` by key, keeping the last of equal keys.
  static void order(Members& members);

  Members members_;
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

  // Only the parser can make one: it builds values in place in a tree.
  class Key {
    friend class Parser;
    Key() = default;
  };
  // An empty alternative `I`, made with `parts`, for the parser to fill in.
  template <std::size_t I, class... Parts>
  Value(Key, std::in_place_index_t<I> alternative, Parts&&... parts)
      : data_(alternative, std::forward<Parts>(parts)...) {}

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
