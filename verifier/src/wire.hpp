// Canonical JSON, the single byte form of each document the verifier takes
// in or puts out, and the closed policy read through it.
//
// Value is the JSON value the verifier holds: null, integers of the signed
// and unsigned 64-bit ranges, UTF-8 texts, arrays, and objects whose unique
// keys are kept in ascending byte order. It can hold a boolean only so that
// the value scan can refuse it; nothing the verifier reads or writes has one.
//
// The canonical form: two spaces of indentation per level, "key": value,
// keys in byte order, "[]" and "{}" for empty containers, raw UTF-8 with only
// the quotation mark, the backslash and bytes below 0x20 escaped, and exactly
// one final line feed. `parse` accepts an input only when its bytes equal the
// canonical encoding of the value they parse to. The byte budget is tested
// before anything is read, the depth and node budgets before every value,
// and the checks run in a fixed order so that the first failure decides the
// message. Every failure has the phase "replay"; callers re-phase them.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace quorvatrine::verifier::wire {

class Arena;
class Object;

// A JSON value: 24 bytes that hold a null, a boolean, an integer, a text of
// up to 16 bytes, or a view of storage elsewhere (a longer text, the
// elements of an array, an object). Storage is held in one of two ways:
// - a value built from its parts owns its storage, which it copies when it
//   is copied and releases when it is destroyed;
// - a parsed document keeps all of its storage in one arena that its root
//   value owns; the values inside view it and own nothing, so a parsed
//   document is released at once, and copying any part of it makes a value
//   that owns its storage.
// The values inside a document are reached only as const references, so a
// viewing value never outlives the root that owns its arena.
class Value {
 public:
  using Array = std::vector<Value>;
  enum class Kind : std::uint8_t { Null, Boolean, Integer, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  template <std::integral T>
    requires(sizeof(T) <= 8 && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t>)
  Value(T integer) : Value(static_cast<__int128>(integer)) {}
  Value(std::string_view text);
  Value(const std::string& text) : Value(std::string_view(text)) {}
  Value(const char* text) : Value(std::string_view(text)) {}
  Value(Array elements);
  Value(Object members);
  static Value boolean(bool value) {
    Value result;
    result.kind_ = Kind::Boolean;
    result.flags_ = value ? SET : 0;
    return result;
  }

  Value(const Value& other);
  Value(Value&& other) noexcept
      : storage_(other.storage_), size_(other.size_), kind_(other.kind_), flags_(other.flags_) {
    other.forget();
  }
  Value& operator=(const Value& other) { return *this = Value(other); }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      if ((flags_ & (OWNS | ROOT)) != 0) release();
      storage_ = other.storage_;
      size_ = other.size_;
      kind_ = other.kind_;
      flags_ = other.flags_;
      other.forget();
    }
    return *this;
  }
  ~Value() {
    if ((flags_ & (OWNS | ROOT)) != 0) release();
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  std::optional<bool> as_boolean() const {
    if (kind_ != Kind::Boolean) return std::nullopt;
    return (flags_ & SET) != 0;
  }
  // Integers lie in [-2^63, 2^64 - 1], so 128 bits hold every one of them.
  std::optional<__int128> as_integer() const {
    if (kind_ != Kind::Integer) return std::nullopt;
    const auto magnitude = static_cast<__int128>(storage_.ref.word.magnitude);
    return (flags_ & SET) != 0 ? -magnitude : magnitude;
  }
  std::optional<std::string_view> as_string() const {
    if (kind_ != Kind::String) return std::nullopt;
    return text();
  }
  std::optional<std::span<const Value>> as_array() const {
    if (kind_ != Kind::Array) return std::nullopt;
    return elements();
  }
  const Object* as_object() const { return kind_ == Kind::Object ? storage_.ref.word.object : nullptr; }

  // Same kinds and equal contents; objects compare by keys and member values.
  friend bool operator==(const Value& left, const Value& right);

 private:
  friend class Reader;

  // SET: the boolean is true, or the integer is negative. INLINE: the text
  // is held in the value itself. OWNS: the value owns the storage it views.
  // ROOT: the value owns the arena of the document it is the root of.
  static constexpr std::uint8_t SET = 1, INLINE = 2, OWNS = 4, ROOT = 8;
  static constexpr std::size_t INLINE_TEXT = 16;

  union Word {
    std::uint64_t magnitude;
    const char* text;
    const Value* elements;
    const Object* object;
  };
  struct Reference {
    Word word;
    Arena* arena;  // with ROOT
  };
  union Storage {
    Reference ref;
    char inline_text[INLINE_TEXT];
  };

  // An integer in [-2^63, 2^64 - 1], as a sign and a magnitude.
  explicit Value(__int128 integer) : kind_(Kind::Integer), flags_(integer < 0 ? SET : 0) {
    storage_.ref.word.magnitude = static_cast<std::uint64_t>(integer < 0 ? -integer : integer);
  }
  Value(Kind kind, std::uint8_t flags, Word word, std::size_t size) : kind_(kind), flags_(flags) {
    ensure(size <= UINT32_MAX, "JSON value too large to hold");
    storage_.ref.word = word;
    size_ = static_cast<std::uint32_t>(size);
  }

  // Values that view storage of a parsed document. A text of up to 16
  // bytes is copied into the value; `readable` bytes from its start may be
  // read, which lets a copy of all 16 stand for one of the text's length.
  static Value viewing_text(std::string_view text, std::size_t readable);
  static Value viewing_array(std::span<const Value> elements) {
    return Value(Kind::Array, 0, Word{.elements = elements.data()}, elements.size());
  }
  static Value viewing_object(const Object* object) { return Value(Kind::Object, 0, Word{.object = object}, 0); }
  // Makes this value, the root of a parsed document, the owner of its arena.
  void adopt(Arena* arena);

  std::string_view text() const {
    return (flags_ & INLINE) != 0 ? std::string_view(storage_.inline_text, size_)
                                  : std::string_view(storage_.ref.word.text, size_);
  }
  std::span<const Value> elements() const { return {storage_.ref.word.elements, size_}; }

  // Leaves a moved-from value null.
  void forget() {
    kind_ = Kind::Null;
    flags_ = 0;
    size_ = 0;
  }
  // Releases the storage or the arena the value owns.
  void release() noexcept;

  Storage storage_{};
  std::uint32_t size_ = 0;
  Kind kind_ = Kind::Null;
  std::uint8_t flags_ = 0;
};

// One member of an object. The key views storage of the object that holds
// the member (or, in a list of members to build an object from, any text
// that lives as long as the list).
struct Member {
  std::string_view key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

// The members of an object, unique keys in ascending byte order. An object
// built from its parts owns one block of storage: room for its members,
// then the bytes of their keys; the block grows to twice its size when an
// insertion does not fit. An object of a parsed document views members in
// the document's arena.
class Object {
 public:
  constexpr Object() = default;
  // Builds an object from members with distinct keys, in any order.
  Object(std::initializer_list<Member> members);
  Object(const Object& other);
  Object(Object&& other) noexcept
      : members_(std::exchange(other.members_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        keys_end_(std::exchange(other.keys_end_, nullptr)),
        block_end_(std::exchange(other.block_end_, nullptr)) {}
  Object& operator=(Object other) noexcept {
    std::swap(members_, other.members_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(keys_end_, other.keys_end_);
    std::swap(block_end_, other.block_end_);
    return *this;
  }
  ~Object() { release(); }

  // Adds a member; false (and no change) when the key is already present.
  bool insert(std::string_view key, Value value);
  const Value* find(std::string_view key) const;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Member* begin() const { return members_; }
  const Member* end() const { return members_ + size_; }

  friend bool operator==(const Object& left, const Object& right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end());
  }

 private:
  friend class Reader;
  // A view of members in a parsed document's arena, in key order.
  Object(Member* members, std::size_t size) : members_(members), size_(static_cast<std::uint32_t>(size)) {}

  // An object that owns a new block with room for `capacity` members and
  // `key_room` key bytes (more when its keys need it), holding `count`
  // members: the i-th with the key `key(i)` and a value made by `make(i)`;
  // the keys are in order.
  template <class Key, class Make>
  static Object built(std::size_t count, std::size_t capacity, std::size_t key_room, Key key, Make make);
  void release() noexcept;

  // The first member whose key is not below `key`.
  const Member* first_not_before(std::string_view key) const {
    return std::lower_bound(begin(), end(), key,
                            [](const Member& member, std::string_view wanted) { return member.key < wanted; });
  }

  // An owned block holds `capacity_` members, then the keys' bytes up to
  // `keys_end_` and room for more up to `block_end_`. An object that views
  // an arena has no capacity.
  Member* members_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
  char* keys_end_ = nullptr;
  char* block_end_ = nullptr;
};

// The value of every empty object: shared, since no value changes an object
// it holds.
inline constinit const Object EMPTY_OBJECT{};

// The storage of one parsed document: memory handed out in order from a
// list of chunks, each new chunk twice as large as the last, all released
// at once. Nothing stored in it owns anything, so nothing in it is
// destroyed.
class Arena {
 public:
  // An arena whose first chunk holds about `bytes` bytes.
  static Arena* create(std::size_t bytes) {
    const std::size_t size = round_up(sizeof(Chunk) + sizeof(Arena) + bytes);
    auto* chunk = static_cast<Chunk*>(::operator new(size));
    chunk->next = nullptr;
    auto* arena = new (chunk + 1) Arena;
    arena->chunks_ = chunk;
    arena->cursor_ = reinterpret_cast<char*>(arena + 1);
    arena->end_ = reinterpret_cast<char*>(chunk) + size;
    arena->next_size_ = 2 * size;
    return arena;
  }

  static void release(Arena* arena) noexcept {
    for (Chunk* chunk = arena->chunks_; chunk != nullptr;) ::operator delete(std::exchange(chunk, chunk->next));
  }

  // Room for `count` objects of type T, not yet constructed.
  template <class T>
  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= ALIGNMENT);
    const std::size_t bytes = round_up(count * sizeof(T));
    if (static_cast<std::size_t>(end_ - cursor_) < bytes) grow(bytes);
    return reinterpret_cast<T*>(std::exchange(cursor_, cursor_ + bytes));
  }

  // A copy of the text in the arena.
  std::string_view copy(std::string_view text) {
    char* bytes = allocate<char>(text.size());
    if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
    return {bytes, text.size()};
  }

 private:
  static constexpr std::size_t ALIGNMENT = 8;
  struct Chunk {
    alignas(ALIGNMENT) Chunk* next;
  };

  Arena() = default;
  static std::size_t round_up(std::size_t bytes) { return (bytes + ALIGNMENT - 1) & ~(ALIGNMENT - 1); }

  void grow(std::size_t bytes) {
    const std::size_t size = std::max(next_size_, round_up(sizeof(Chunk) + bytes));
    auto* chunk = static_cast<Chunk*>(::operator new(size));
    // The first chunk, which holds the arena itself, stays the first.
    chunk->next = chunks_->next;
    chunks_->next = chunk;
    cursor_ = reinterpret_cast<char*>(chunk + 1);
    end_ = reinterpret_cast<char*>(chunk) + size;
    next_size_ = 2 * size;
  }

  Chunk* chunks_ = nullptr;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  std::size_t next_size_ = 0;
};

// ---- bodies that need Object complete ----

inline Value::Value(std::string_view text) : kind_(Kind::String) {
  ensure(text.size() <= UINT32_MAX, "JSON value too large to hold");
  size_ = static_cast<std::uint32_t>(text.size());
  if (text.size() <= INLINE_TEXT) {
    flags_ = INLINE;
    if (!text.empty()) std::memcpy(storage_.inline_text, text.data(), text.size());
    return;
  }
  char* bytes = new char[text.size()];
  std::memcpy(bytes, text.data(), text.size());
  flags_ = OWNS;
  storage_.ref.word.text = bytes;
}

inline Value::Value(Array elements) : kind_(Kind::Array) {
  ensure(elements.size() <= UINT32_MAX, "JSON value too large to hold");
  size_ = static_cast<std::uint32_t>(elements.size());
  if (elements.empty()) return;
  Value* stored = std::allocator<Value>().allocate(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) new (stored + i) Value(std::move(elements[i]));
  flags_ = OWNS;
  storage_.ref.word.elements = stored;
}

inline Value::Value(Object members) : kind_(Kind::Object) {
  if (members.empty()) {
    storage_.ref.word.object = &EMPTY_OBJECT;
    return;
  }
  storage_.ref.word.object = new Object(std::move(members));
  flags_ = OWNS;
}

inline Value Value::viewing_text(std::string_view text, std::size_t readable) {
  if (text.size() > INLINE_TEXT) return Value(Kind::String, 0, Word{.text = text.data()}, text.size());
  if (readable < INLINE_TEXT) return Value(text);
  Value value(Kind::String, INLINE, Word{}, text.size());
  std::memcpy(value.storage_.inline_text, text.data(), INLINE_TEXT);
  return value;
}

inline void Value::adopt(Arena* arena) {
  if (arena == nullptr) return;
  if ((kind_ == Kind::String && (flags_ & INLINE) == 0) || kind_ == Kind::Array || kind_ == Kind::Object) {
    storage_.ref.arena = arena;
    flags_ |= ROOT;
  } else {
    Arena::release(arena);
  }
}

inline Value::Value(const Value& other)
    : size_(other.size_), kind_(other.kind_), flags_(other.flags_ & (SET | INLINE)) {
  if ((other.flags_ & INLINE) != 0 || kind_ == Kind::Null || kind_ == Kind::Boolean || kind_ == Kind::Integer) {
    storage_ = other.storage_;
    return;
  }
  switch (kind_) {
    case Kind::String: {
      char* bytes = new char[size_];
      std::memcpy(bytes, other.storage_.ref.word.text, size_);
      storage_.ref.word.text = bytes;
      break;
    }
    case Kind::Array: {
      if (size_ == 0) return;
      Value* stored = std::allocator<Value>().allocate(size_);
      std::size_t made = 0;
      try {
        for (; made < size_; ++made) new (stored + made) Value(other.storage_.ref.word.elements[made]);
      } catch (...) {
        while (made > 0) stored[--made].~Value();
        std::allocator<Value>().deallocate(stored, size_);
        throw;
      }
      storage_.ref.word.elements = stored;
      break;
    }
    case Kind::Object:
      if (other.storage_.ref.word.object->empty()) {
        storage_.ref.word.object = &EMPTY_OBJECT;
        return;
      }
      storage_.ref.word.object = new Object(*other.storage_.ref.word.object);
      break;
    default: break;
  }
  flags_ |= OWNS;
}

inline void Value::release() noexcept {
  if ((flags_ & ROOT) != 0) {
    Arena::release(storage_.ref.arena);
  } else if ((flags_ & OWNS) != 0) {
    switch (kind_) {
      case Kind::String: delete[] storage_.ref.word.text; break;
      case Kind::Array: {
        // The word is const for the views of parsed arrays; a non-const one measured 12% slower parsing.
        auto* stored = const_cast<Value*>(storage_.ref.word.elements);
        for (std::size_t i = 0; i < size_; ++i) stored[i].~Value();
        std::allocator<Value>().deallocate(stored, size_);
        break;
      }
      case Kind::Object: delete storage_.ref.word.object; break;
      default: break;
    }
  }
}

inline bool operator==(const Value& left, const Value& right) {
  if (left.kind_ != right.kind_) return false;
  switch (left.kind_) {
    case Value::Kind::Null: return true;
    case Value::Kind::Boolean: return left.flags_ == right.flags_;
    case Value::Kind::Integer: return left.as_integer() == right.as_integer();
    case Value::Kind::String: return left.text() == right.text();
    case Value::Kind::Array: {
      std::span<const Value> a = left.elements(), b = right.elements();
      return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    case Value::Kind::Object: return *left.as_object() == *right.as_object();
  }
  return false;
}

template <class Key, class Make>
Object Object::built(std::size_t count, std::size_t capacity, std::size_t key_room, Key key, Make make) {
  ensure(count <= capacity && capacity <= UINT32_MAX, "JSON value too large to hold");
  std::size_t key_bytes = 0;
  for (std::size_t i = 0; i < count; ++i) key_bytes += std::string_view(key(i)).size();
  Object object;
  if (capacity == 0) return object;
  const std::size_t block_size = capacity * sizeof(Member) + std::max(key_room, key_bytes);
  void* block = ::operator new(block_size);
  auto* members = static_cast<Member*>(block);
  char* keys = reinterpret_cast<char*>(members + capacity);
  std::size_t made = 0;
  try {
    for (; made < count; ++made) {
      const std::string_view text = key(made);
      if (!text.empty()) std::memcpy(keys, text.data(), text.size());
      new (members + made) Member{std::string_view(keys, text.size()), make(made)};
      keys += text.size();
    }
  } catch (...) {
    while (made > 0) members[--made].~Member();
    ::operator delete(block);
    throw;
  }
  object.members_ = members;
  object.size_ = static_cast<std::uint32_t>(count);
  object.capacity_ = static_cast<std::uint32_t>(capacity);
  object.keys_end_ = keys;
  object.block_end_ = static_cast<char*>(block) + block_size;
  return object;
}

inline void Object::release() noexcept {
  if (capacity_ == 0) return;
  for (std::size_t i = 0; i < size_; ++i) members_[i].~Member();
  ::operator delete(members_);
}

inline Object::Object(std::initializer_list<Member> members) {
  std::vector<const Member*> sorted;
  for (const Member& member : members) sorted.push_back(&member);
  std::sort(sorted.begin(), sorted.end(), [](const Member* a, const Member* b) { return a->key < b->key; });
  for (std::size_t i = 1; i < sorted.size(); ++i)
    ensure(sorted[i - 1]->key != sorted[i]->key, "object built with a repeated key");
  *this = built(
      sorted.size(), sorted.size(), 0, [&](std::size_t i) { return sorted[i]->key; },
      [&](std::size_t i) { return sorted[i]->value; });
}

inline Object::Object(const Object& other)
    : Object(built(
          other.size_, other.size_, 0, [&](std::size_t i) { return other.members_[i].key; },
          [&](std::size_t i) { return other.members_[i].value; })) {}

inline bool Object::insert(std::string_view key, Value value) {
  const Member* at = first_not_before(key);
  if (at != end() && at->key == key) return false;
  const std::size_t position = static_cast<std::size_t>(at - begin());
  // A viewing object has no capacity, so it always takes a block of its own.
  if (size_ >= capacity_ || key.size() > static_cast<std::size_t>(block_end_ - keys_end_)) {
    // A block twice as large takes the old members (moved when this object
    // owns them, else copied) and the new one at its place in key order.
    std::size_t key_bytes = key.size();
    for (const Member& member : *this) key_bytes += member.key.size();
    const bool owned = capacity_ != 0;
    auto old = [&](std::size_t i) -> Member& { return members_[i < position ? i : i - 1]; };
    *this = built(
        size_ + 1, 2 * (std::size_t{size_} + 1), 2 * key_bytes,
        [&](std::size_t i) { return i == position ? key : old(i).key; },
        [&](std::size_t i) -> Value {
          if (i == position) return std::move(value);
          return owned ? std::move(old(i).value) : Value(old(i).value);
        });
    return true;
  }
  const std::string_view stored(keys_end_, key.size());
  if (!key.empty()) std::memcpy(keys_end_, key.data(), key.size());
  keys_end_ += key.size();
  Member added{stored, std::move(value)};
  if (position == size_) {
    new (members_ + size_) Member(std::move(added));
  } else {
    new (members_ + size_) Member(std::move(members_[size_ - 1]));
    for (std::size_t i = size_ - 1; i > position; --i) members_[i] = std::move(members_[i - 1]);
    members_[position] = std::move(added);
  }
  ++size_;
  return true;
}

inline const Value* Object::find(std::string_view key) const {
  const Member* at = first_not_before(key);
  return at != end() && at->key == key ? &at->value : nullptr;
}

// ---- limits ----

inline constexpr std::size_t MAX_WIRE_BYTES = 1'048'576;
inline constexpr std::size_t MAX_DEPTH = 12;
inline constexpr std::size_t MAX_NODES = 131'072;
inline constexpr std::size_t MAX_STEPS = 64;
inline constexpr std::size_t MAX_DIMENSION = 24;
inline constexpr std::size_t MAX_INPUT_DIGITS = 256;
inline constexpr std::size_t MAX_BITS = 16'384;
inline constexpr std::size_t MAX_WORK = 1'000'000;

// The eight resource limits of one verification.
struct Limits {
  std::size_t bytes;
  std::size_t depth;
  std::size_t nodes;
  std::size_t steps;
  std::size_t dimension;
  std::size_t digits;
  std::size_t bits;
  std::size_t work;

  // Every limit at its ceiling: the largest values a policy may set.
  static const Limits DEFAULT;

  friend bool operator==(const Limits&, const Limits&) = default;
};

inline constexpr Limits Limits::DEFAULT{MAX_WIRE_BYTES, MAX_DEPTH, MAX_NODES,       MAX_STEPS,
                                        MAX_DIMENSION,  MAX_INPUT_DIGITS, MAX_BITS, MAX_WORK};

inline constexpr std::string_view POLICY_FORMAT = "talvene-quorvatrine/vorn-proof-policy-v1";

// A parsed closed policy: its limits and the closed rules it allows.
struct Policy {
  Limits limits = Limits::DEFAULT;
  std::set<std::string, std::less<>> rules;

  // Reads a closed policy document under the default limits.
  static Result<Policy> parse(std::string_view bytes);
};

// ---- messages raised in more than one place ----

inline constexpr std::string_view WIRE_BYTE_BUDGET = "wire byte budget exceeded";
inline constexpr std::string_view NESTING_BUDGET = "JSON nesting budget exceeded";
inline constexpr std::string_view NODE_BUDGET = "JSON node budget exceeded";
inline constexpr std::string_view ENCODED_LIMIT = "encoded bytes exceed the hard wire limit";
inline constexpr std::string_view UNSUPPORTED_VALUE = "unsupported wire value";

// ---- UTF-8 ----

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// (overlong forms, surrogates and code points above U+10FFFF are refused).
inline std::size_t utf8_sequence(std::string_view text) {
  auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  auto follows = [&](std::size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
  unsigned lead = byte(0);
  if (text.empty()) return 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The length of the run of printable ASCII at the start of `text` other
// than the quotation mark and the backslash: bytes that are read and written
// as they are, without escapes or UTF-8 decoding. Eight bytes are tested at a
// time; in each of the four tests below, a flagged byte is exact when no byte
// before it in the word is flagged, so the lowest flag marks the run's end.
inline std::size_t plain_run(std::string_view text) {
  static_assert(std::endian::native == std::endian::little);
  static constexpr std::uint64_t ONES = 0x0101010101010101, HIGH = 0x8080808080808080;
  std::size_t length = 0;
  for (; text.size() - length >= 8; length += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + length, 8);
    const std::uint64_t quote = word ^ (ONES * '"'), backslash = word ^ (ONES * '\\');
    const std::uint64_t flags = (((word - ONES * 0x20) & ~word) | ((quote - ONES) & ~quote) |
                                 ((backslash - ONES) & ~backslash) | word) &
                                HIGH;
    if (flags != 0) return length + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
  }
  for (; length < text.size(); ++length) {
    auto byte = static_cast<unsigned char>(text[length]);
    if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') break;
  }
  return length;
}

// ---- the canonical writer ----

// A sink that keeps the written bytes.
class Buffer {
 public:
  void write(std::string_view piece) { bytes.append(piece); }
  std::string bytes;
};

template <class Word>
Word load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether `size` bytes at `left` and `right` are equal. Inlined into the
// writer and the reader, whose pieces are mostly a few bytes long: up to 32
// bytes are compared as overlapping words.
[[gnu::always_inline]] inline bool same_bytes(const char* left, const char* right, std::size_t size) {
  auto same = [&]<class Word>(Word, std::size_t at) { return load<Word>(left + at) == load<Word>(right + at); };
  if (size >= 16 && size <= 32)
    return same(std::uint64_t{}, 0) && same(std::uint64_t{}, 8) && same(std::uint64_t{}, size - 16) &&
           same(std::uint64_t{}, size - 8);
  if (size >= 8 && size < 16) return same(std::uint64_t{}, 0) && same(std::uint64_t{}, size - 8);
  if (size >= 4 && size < 8) return same(std::uint32_t{}, 0) && same(std::uint32_t{}, size - 4);
  if (size < 4) {
    for (std::size_t i = 0; i < size; ++i)
      if (left[i] != right[i]) return false;
    return true;
  }
  return std::memcmp(left, right, size) == 0;
}

// A comma, a line feed and 32 levels of indentation: every line break of
// the canonical form at a level the scan admits is one piece of it.
inline constexpr std::string_view LINE_BREAKS = ",\n                                                                ";

// The line break before an entry or a closing bracket at `level` (at most
// 32), after a comma when `comma`.
constexpr std::string_view line_break(std::size_t level, bool comma) {
  return LINE_BREAKS.substr(comma ? 0 : 1, (comma ? 2 : 1) + 2 * level);
}

// A sink that compares the written bytes with an input instead of storing
// them, and counts every byte, also after the first difference.
class Comparison {
 public:
  explicit Comparison(std::string_view expected) : expected_(expected) {}

  [[gnu::always_inline]] void write(std::string_view piece) {
    if (equal_)
      equal_ = piece.size() <= expected_.size() - length_ &&
               same_bytes(expected_.data() + length_, piece.data(), piece.size());
    length_ += piece.size();
  }

  std::size_t length() const { return length_; }
  bool equal() const { return equal_; }

 private:
  std::string_view expected_;
  std::size_t length_ = 0;
  bool equal_ = true;
};

// Writes an integer in decimal, built from the last digit backwards; the
// digits within 64 bits, all of them in every wire value, by 64-bit division.
template <class Sink>
void write_integer(Sink& sink, __int128 value) {
  unsigned __int128 magnitude = value < 0 ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
  char digits[48];  // 39 digits and a sign hold every 128-bit value
  char* first = std::end(digits);
  for (; magnitude > UINT64_MAX; magnitude /= 10) *--first = static_cast<char>('0' + static_cast<int>(magnitude % 10));
  auto rest = static_cast<std::uint64_t>(magnitude);
  do {
    *--first = static_cast<char>('0' + static_cast<int>(rest % 10));
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *--first = '-';
  sink.write(std::string_view(first, static_cast<std::size_t>(std::end(digits) - first)));
}

// Starts a line: a line feed (after a comma when `comma`) and two spaces for
// each level, written as one piece for every level the scan admits.
template <class Sink>
void write_line(Sink& sink, bool comma, std::size_t level) {
  const std::string_view spaces = LINE_BREAKS.substr(2);
  std::size_t count = 2 * level;
  std::size_t piece = std::min(count, spaces.size());
  sink.write(line_break(piece / 2, comma));
  for (count -= piece; count > 0; count -= piece) {
    piece = std::min(count, spaces.size());
    sink.write(spaces.substr(0, piece));
  }
}

// Writes a quoted, escaped text; false when the text is not UTF-8.
// `closing` is the closing quotation mark and what follows it: ": " after a
// key, so that it is written as one piece.
template <class Sink>
bool write_string(Sink& sink, std::string_view text, std::string_view closing = "\"") {
  static constexpr char HEX[] = "0123456789abcdef";
  sink.write("\"");
  std::size_t run = 0;  // start of the bytes not yet written
  for (std::size_t at = 0; at < text.size();) {
    at += plain_run(text.substr(at));
    if (at == text.size()) break;
    unsigned char byte = static_cast<unsigned char>(text[at]);
    std::string_view escape;
    char unicode[6] = {'\\', 'u', '0', '0', HEX[byte >> 4], HEX[byte & 0x0F]};
    switch (byte) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case 0x08: escape = "\\b"; break;
      case 0x09: escape = "\\t"; break;
      case 0x0A: escape = "\\n"; break;
      case 0x0C: escape = "\\f"; break;
      case 0x0D: escape = "\\r"; break;
      default:
        if (byte < 0x20) escape = std::string_view(unicode, sizeof unicode);
    }
    if (escape.empty()) {
      std::size_t length = utf8_sequence(text.substr(at));
      if (length == 0) return false;
      at += length;
      continue;
    }
    sink.write(text.substr(run, at - run));
    sink.write(escape);
    run = ++at;
  }
  sink.write(text.substr(run));
  sink.write(closing);
  return true;
}

// Writes a value at nesting level `level` (the root is level 0) without the
// final line feed; false when a text is not UTF-8. Callers scan the value
// first, which bounds the recursion.
template <class Sink>
bool write_value(Sink& sink, const Value& value, std::size_t level) {
  switch (value.kind()) {
    case Value::Kind::Null: sink.write("null"); return true;
    case Value::Kind::Boolean: sink.write(*value.as_boolean() ? "true" : "false"); return true;
    case Value::Kind::Integer: write_integer(sink, *value.as_integer()); return true;
    case Value::Kind::String: return write_string(sink, *value.as_string());
    case Value::Kind::Array: {
      const std::span<const Value> elements = *value.as_array();
      if (elements.empty()) {
        sink.write("[]");
        return true;
      }
      sink.write("[");
      for (std::size_t i = 0; i < elements.size(); ++i) {
        write_line(sink, i != 0, level + 1);
        if (!write_value(sink, elements[i], level + 1)) return false;
      }
      write_line(sink, false, level);
      sink.write("]");
      return true;
    }
    case Value::Kind::Object: {
      const Object& members = *value.as_object();
      if (members.empty()) {
        sink.write("{}");
        return true;
      }
      sink.write("{");
      bool first = true;
      for (const Member& member : members) {
        write_line(sink, !first, level + 1);
        first = false;
        if (!write_string(sink, member.key, "\": ")) return false;
        if (!write_value(sink, member.value, level + 1)) return false;
      }
      write_line(sink, false, level);
      sink.write("}");
      return true;
    }
  }
  throw InternalFault("unknown JSON kind");
}

// ---- the value scan ----

inline constexpr __int128 MAX_SAFE_INTEGER = 9'007'199'254'740'991;

// Checks a value against the depth and node limits and refuses booleans and
// integers beyond +-(2^53 - 1). Iterative: an explicit stack, no recursion.
inline Result<void> inspect(const Value& value, const Limits& limits) {
  std::vector<std::pair<const Value*, std::size_t>> stack{{&value, 0}};
  std::size_t visited = 0;
  while (!stack.empty()) {
    auto [current, depth] = stack.back();
    stack.pop_back();
    ++visited;
    VERIFIER_TRY(require(depth <= limits.depth, Status::ResourceLimit, NESTING_BUDGET));
    switch (current->kind()) {
      case Value::Kind::Array: {
        const std::span<const Value> elements = *current->as_array();
        for (const Value& element : elements) stack.emplace_back(&element, depth + 1);
        break;
      }
      case Value::Kind::Object:
        for (const Member& member : *current->as_object()) stack.emplace_back(&member.value, depth + 1);
        break;
      case Value::Kind::String:
      case Value::Kind::Null: break;
      case Value::Kind::Integer: {
        __int128 integer = *current->as_integer();
        VERIFIER_TRY(require(integer >= -MAX_SAFE_INTEGER && integer <= MAX_SAFE_INTEGER, Status::InvalidInput,
                             UNSUPPORTED_VALUE));
        break;
      }
      case Value::Kind::Boolean: return VerificationError(Status::InvalidInput, UNSUPPORTED_VALUE);
    }
    VERIFIER_TRY(require(visited + stack.size() <= limits.nodes, Status::ResourceLimit, NODE_BUDGET));
  }
  return {};
}

// The canonical bytes of a value, final line feed included.
inline Result<std::string> canonical_bytes(const Value& value) {
  VERIFIER_TRY(inspect(value, Limits::DEFAULT));
  Buffer buffer;
  if (!write_value(buffer, value, 0)) return VerificationError(Status::InvalidInput, "JSON encoding failed");
  buffer.write("\n");
  VERIFIER_TRY(require(buffer.bytes.size() <= MAX_WIRE_BYTES, Status::ResourceLimit, ENCODED_LIMIT));
  return std::move(buffer.bytes);
}

// ---- the bounded parse ----

// The budget shared by every level of one parse.
struct ParseBudget {
  std::size_t remaining;
  std::size_t max_depth;
  std::optional<VerificationError> exceeded;
};

// Reads JSON text. Every reading step answers false on failure; the budget
// failure, when one was raised, is kept in the budget and decides the error.
//
// While reading, the reader also notes whether each run of whitespace,
// escape and key order is the one the canonical writer would produce. An
// input that passes all of them is the canonical form of its value, so
// `parse` compares the writer's bytes with the input only for the inputs
// that do not. The canonical case is tested first at each step, as one
// comparison with the piece the writer would write there.
class Reader {
 public:
  Reader(std::string_view input, const Limits& limits) : input_(input), budget_{limits.nodes, limits.depth, {}} {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    if (arena_ != nullptr) Arena::release(arena_);
  }

  // Makes the root read the owner of the arena of everything read.
  void hand_arena_to(Value& root) { root.adopt(std::exchange(arena_, nullptr)); }

  // Reads the value at `depth` after the budget checks that precede it;
  // `layout` is the whitespace that the canonical form puts before it.
  bool value(Value& out, std::size_t depth, std::string_view layout = {}) {
    if (depth > budget_.max_depth) return exceed(NESTING_BUDGET);
    if (budget_.remaining == 0) return exceed(NODE_BUDGET);
    --budget_.remaining;
    skip_layout(layout);
    if (at_end()) return false;
    switch (peek()) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': return text_value(out);
      case 'n':
        if (input_.substr(position_, 4) != "null") return false;
        position_ += 4;
        out = Value();
        return true;
      default: return number(out);
    }
  }

  // Whether only whitespace is left; the canonical form ends in one line feed.
  bool only_whitespace_left() {
    if (canonical_ && input_.size() - position_ == 1 && peek() == '\n') {
      ++position_;
      return true;
    }
    canonical_ = false;
    skip_whitespace();
    return at_end();
  }

  // Whether an integer beyond +-(2^53 - 1) has been read.
  bool read_unsafe_integer() const { return unsafe_integer_; }

  // Whether everything read so far is laid out and escaped canonically.
  bool canonical() const { return canonical_; }

  VerificationError failure() const {
    return budget_.exceeded.value_or(VerificationError(Status::InvalidInput, "expected a supported JSON value"));
  }

 private:
  bool exceed(std::string_view message) {
    budget_.exceeded = VerificationError(Status::ResourceLimit, message);
    return false;
  }

  bool at_end() const { return position_ >= input_.size(); }
  char peek() const { return input_[position_]; }
  static bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  void skip_whitespace() {
    while (!at_end() && is_whitespace(peek())) ++position_;
  }

  // Passes `layout`, a run of whitespace, when it is exactly what comes
  // next: the run is there and is not followed by more whitespace.
  [[gnu::always_inline]] bool skip_exactly(std::string_view layout) {
    const std::size_t after = position_ + layout.size();
    if (layout.size() > input_.size() - position_ ||
        !same_bytes(input_.data() + position_, layout.data(), layout.size()) ||
        (after < input_.size() && is_whitespace(input_[after])))
      return false;
    position_ = after;
    return true;
  }

  // Skips whitespace where the canonical form has exactly `layout`.
  [[gnu::always_inline]] void skip_layout(std::string_view layout) {
    if (canonical_ && skip_exactly(layout)) return;
    canonical_ = false;
    skip_whitespace();
  }

  // Before every entry of the container at `level`, and before its closing
  // bracket: the comma, and no closing bracket right after it (a trailing
  // comma is refused before the next value's budget checks). Answers whether
  // the container goes on; `failed` is set when the text is malformed.
  [[gnu::always_inline]] bool next_entry(char closing, bool first, bool& failed, std::size_t level) {
    // The canonical cases: nothing between empty brackets, a line break
    // before the first entry, a comma and a line break before every later
    // one, a line break of the container's own level before the closing
    // bracket. Anything else is read as JSON below.
    if (canonical_) {
      if (first && !at_end() && peek() == closing) {
        ++position_;
        return false;
      }
      if (skip_exactly(line_break(level + 1, !first))) {
        if (at_end()) {
          failed = true;
          return false;
        }
        if (peek() != closing) return true;
        if (!first) {  // a comma before the closing bracket
          failed = true;
          return false;
        }
      } else if (!first && skip_exactly(line_break(level, false)) && !at_end() && peek() == closing) {
        ++position_;
        return false;
      }
      canonical_ = false;
    }
    skip_whitespace();
    if (at_end()) {
      failed = true;
      return false;
    }
    if (peek() == closing) {
      ++position_;
      return false;
    }
    if (first) return true;
    if (peek() != ',') {
      failed = true;
      return false;
    }
    ++position_;
    skip_whitespace();
    if (at_end() || peek() == closing) {
      failed = true;
      return false;
    }
    return true;
  }

  // The storage of the values read: about twice the input, which holds a
  // typical document in the first chunk.
  Arena& arena() {
    if (arena_ == nullptr) arena_ = Arena::create(std::max<std::size_t>(2 * input_.size(), 1024));
    return *arena_;
  }

  // Elements and members are gathered on stacks shared by every level, then
  // moved into the arena as one block of exactly their number.
  bool array(Value& out, std::size_t depth) {
    ++position_;
    const std::size_t base = elements_.size();
    bool failed = false;
    for (bool first = true; next_entry(']', first, failed, depth); first = false) {
      Value element;
      if (!value(element, depth + 1)) return false;
      elements_.push_back(std::move(element));
    }
    if (failed) return false;
    const std::size_t count = elements_.size() - base;
    std::span<const Value> stored;
    if (count > 0) {
      Value* slots = arena().allocate<Value>(count);
      for (std::size_t i = 0; i < count; ++i) new (slots + i) Value(std::move(elements_[base + i]));
      elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(base), elements_.end());
      stored = {slots, count};
    }
    out = Value::viewing_array(stored);
    return true;
  }

  // Keys arrive in byte order in every canonical input, which needs no index;
  // the first key out of order starts a set of the keys seen, so that a
  // repeated key is found however the keys are ordered.
  bool object(Value& out, std::size_t depth) {
    ++position_;
    const std::size_t base = members_.size();
    std::optional<std::set<std::string_view>> seen;
    bool failed = false;
    for (bool first = true; next_entry('}', first, failed, depth); first = false) {
      std::string_view key;
      if (peek() != '"' || !read_text(key)) return false;
      key = arena().copy(key);
      if (!seen && members_.size() > base && !(members_.back().key < key)) {
        canonical_ = false;
        seen.emplace();
        for (std::size_t i = base; i < members_.size(); ++i) seen->insert(members_[i].key);
      }
      if (seen && !seen->insert(key).second) return false;
      skip_layout({});
      if (at_end() || peek() != ':') return false;
      ++position_;
      Value member;
      if (!value(member, depth + 1, " ")) return false;
      members_.push_back(Member{key, std::move(member)});
    }
    if (failed) return false;
    const std::size_t count = members_.size() - base;
    if (count == 0) {
      out = Value::viewing_object(&EMPTY_OBJECT);
      return true;
    }
    Member* stored = arena().allocate<Member>(count);
    for (std::size_t i = 0; i < count; ++i) {
      Member& gathered = members_[base + i];
      new (stored + i) Member{gathered.key, std::move(gathered.value)};
    }
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(base), members_.end());
    if (seen) std::sort(stored, stored + count, [](const Member& a, const Member& b) { return a.key < b.key; });
    out = Value::viewing_object(new (arena().allocate<Object>(1)) Object(stored, count));
    return true;
  }

  // Integers of the signed or unsigned 64-bit range; fractions, exponents,
  // -0 and wider integers are refused. Every integer read is written back
  // the same way.
  bool number(Value& out) {
    bool negative = !at_end() && peek() == '-';
    if (negative) ++position_;
    if (at_end() || peek() < '0' || peek() > '9') return false;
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
    if (!at_end() && (peek() == '.' || peek() == 'e' || peek() == 'E')) return false;
    if (negative) {
      if (magnitude == 0 || magnitude > static_cast<unsigned __int128>(INT64_MAX) + 1) return false;
      out = Value(-static_cast<__int128>(magnitude));
    } else {
      out = Value(static_cast<__int128>(magnitude));
    }
    unsafe_integer_ = unsafe_integer_ || magnitude > static_cast<unsigned __int128>(MAX_SAFE_INTEGER);
    return true;
  }

  // Four hexadecimal digits; the writer uses lowercase ones only.
  bool hex4(unsigned& code) {
    if (input_.size() - position_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      char c = input_[position_++];
      unsigned digit = c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                              : 16;
      if (digit == 16) return false;
      canonical_ = canonical_ && !(c >= 'A' && c <= 'F');
      code = code * 16 + digit;
    }
    return true;
  }

  static void append_utf8(std::string& out, unsigned code) {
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

  // The control bytes that the writer escapes with a letter.
  static bool has_letter_escape(unsigned code) {
    return code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C || code == 0x0D;
  }

  // A text value: up to 16 bytes held in the value, longer ones in the arena.
  bool text_value(Value& out) {
    std::string_view text;
    if (!read_text(text)) return false;
    if (text.size() > Value::INLINE_TEXT) {
      out = Value::viewing_text(arena().copy(text), 0);
    } else {
      // A text without escapes views the input, where the rest of the input
      // follows it.
      std::size_t readable = 0;
      if (text.data() != decoded_.data())
        readable = static_cast<std::size_t>(input_.data() + input_.size() - text.data());
      out = Value::viewing_text(text, readable);
    }
    return true;
  }

  // A quoted text: raw control bytes, bad escapes, lone surrogates and
  // malformed UTF-8 are refused. The writer escapes only the quotation mark,
  // the backslash and the control bytes, each in one way; any other escape
  // is not canonical. `text` views the input when the text has no escapes,
  // else the decoded bytes, which stay valid until the next text is read.
  bool read_text(std::string_view& text) {
    ++position_;
    const std::size_t plain = plain_run(input_.substr(position_));
    if (plain < input_.size() - position_ && input_[position_ + plain] == '"') {
      text = input_.substr(position_, plain);
      position_ += plain + 1;
      return true;
    }
    std::string& out = decoded_;
    out.assign(input_.substr(position_, plain));
    position_ += plain;
    while (!at_end()) {
      unsigned char byte = static_cast<unsigned char>(peek());
      if (byte == '"') {
        ++position_;
        text = out;
        return true;
      }
      if (byte < 0x20) return false;
      if (byte != '\\') {
        std::size_t length = utf8_sequence(input_.substr(position_));
        if (length == 0) return false;
        out.append(input_.substr(position_, length));
        position_ += length;
      } else {
        if (++position_ == input_.size()) return false;
        char escape = input_[position_++];
        switch (escape) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/':
            out += '/';
            canonical_ = false;
            break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            unsigned code = 0;
            if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
              unsigned low = 0;
              if (input_.substr(position_, 2) != "\\u") return false;
              position_ += 2;
              if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            canonical_ = canonical_ && code < 0x20 && !has_letter_escape(code);
            append_utf8(out, code);
            break;
          }
          default: return false;
        }
      }
      const std::size_t more = plain_run(input_.substr(position_));
      out.append(input_.substr(position_, more));
      position_ += more;
    }
    return false;
  }

  std::string_view input_;
  std::size_t position_ = 0;
  ParseBudget budget_;
  bool unsafe_integer_ = false;
  bool canonical_ = true;
  Arena* arena_ = nullptr;
  std::vector<Value> elements_;
  std::vector<Member> members_;
  std::string decoded_;
};

// Parses a canonical document under the byte, depth and node budgets of
// `limits`, then scans it under the default limits and compares its
// canonical bytes with the input.
inline Result<Value> parse(std::string_view bytes, const Limits& limits) {
  VERIFIER_TRY(require(bytes.size() <= limits.bytes, Status::ResourceLimit, WIRE_BYTE_BUDGET));
  ensure(limits.depth <= MAX_DEPTH, "parse deeper than the depth ceiling");  // bounds the reader's recursion
  Reader reader(bytes, limits);
  Value value;
  if (!reader.value(value, 0)) return reader.failure();
  VERIFIER_TRY(require(reader.only_whitespace_left(), Status::InvalidInput, "unexpected trailing data"));
  // The scan under the default limits. The reader makes no boolean, nothing
  // deeper than the depth ceiling, and no more values than the node budget:
  // within the default node ceiling the scan can fail only on an integer
  // beyond the safe range, which the reader notes, so the tree is not walked
  // again.
  if (limits.nodes <= MAX_NODES) {
    VERIFIER_TRY(require(!reader.read_unsafe_integer(), Status::InvalidInput, UNSUPPORTED_VALUE));
  } else {
    VERIFIER_TRY(inspect(value, Limits::DEFAULT));
  }
  // An input that the reader found canonical throughout is the writer's
  // bytes for its value; any other is compared with them, which also
  // measures how long its canonical form is.
  std::size_t canonical_length = bytes.size();
  bool equal = true;
  if (!reader.canonical()) {
    Comparison comparison(bytes);
    ensure(write_value(comparison, value, 0), "parsed text is not UTF-8");
    comparison.write("\n");
    canonical_length = comparison.length();
    equal = comparison.equal();
  }
  VERIFIER_TRY(require(canonical_length <= MAX_WIRE_BYTES, Status::ResourceLimit, ENCODED_LIMIT));
  VERIFIER_TRY(require(equal && canonical_length == bytes.size(), Status::InvalidInput,
                       "wire input is not canonical JSON"));
  reader.hand_arena_to(value);
  return value;
}

// ---- accessors ----

// The member values of an object with exactly the given keys, in the order
// of the names.
template <std::size_t N>
Result<std::array<const Value*, N>> fields(const Value& value, const std::array<std::string_view, N>& names) {
  static_assert(N >= 2 && N <= 8);
  std::array<const Value*, N> found{};
  const Object* object = value.as_object();
  bool exact = object != nullptr && object->size() == N;
  for (std::size_t i = 0; exact && i < N; ++i) exact = (found[i] = object->find(names[i])) != nullptr;
  VERIFIER_TRY(require(exact, Status::InvalidInput, "unexpected object fields"));
  return found;
}

// The one member value of an object with exactly the key `name`: the
// one-key form of `fields`, failing as it does.
inline Result<std::reference_wrapper<const Value>> only_field(const Value& value, std::string_view name) {
  const Object* object = value.as_object();
  const Value* found = object != nullptr && object->size() == 1 ? object->find(name) : nullptr;
  VERIFIER_TRY(require(found != nullptr, Status::InvalidInput, "unexpected object fields"));
  return std::cref(*found);
}

template <class>
using ValueRef = const Value&;

// The same, as references for structured bindings:
//   auto [format, steps] = VERIFIER_TRY(wire::fields(proof, "format", "steps"));
template <class... Names>
  requires(std::convertible_to<const Names&, std::string_view> && ...)
Result<std::tuple<ValueRef<Names>...>> fields(const Value& value, const Names&... names) {
  auto found = VERIFIER_TRY(fields(value, std::array<std::string_view, sizeof...(Names)>{names...}));
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::tuple<ValueRef<Names>...>(*found[I]...);
  }(std::index_sequence_for<Names...>{});
}

// The accessors answer views into the value, so they refuse temporaries.
template <std::size_t N>
void fields(const Value&&, const std::array<std::string_view, N>&) = delete;
template <class... Names>
void fields(const Value&&, const Names&...) = delete;
void only_field(const Value&&, std::string_view) = delete;
void array(const Value&&) = delete;
void string(const Value&&) = delete;

inline Result<std::span<const Value>> array(const Value& value) {
  const std::optional<std::span<const Value>> elements = value.as_array();
  VERIFIER_TRY(require(elements.has_value(), Status::InvalidInput, "expected an array"));
  return *elements;
}

inline Result<std::string_view> string(const Value& value) {
  const std::optional<std::string_view> text = value.as_string();
  VERIFIER_TRY(require(text.has_value(), Status::InvalidInput, "expected a string"));
  return *text;
}

// A nonnegative JSON integer of at most 32 bits; the bound is tested before
// the conversion to the machine size.
inline Result<std::size_t> index(const Value& value) {
  std::optional<__int128> integer = value.as_integer();
  VERIFIER_TRY(require(integer && *integer >= 0, Status::InvalidInput, "expected a nonnegative index"));
  VERIFIER_TRY(require(*integer <= UINT32_MAX, Status::InvalidInput, "index exceeds 32 bits"));
  return static_cast<std::size_t>(*integer);
}

}  // namespace quorvatrine::verifier::wire

// The policy names rules of the closed registry, and the registry reads its
// documents through the layer above: so the registry comes in here, between
// the document layer and the policy.
#include "filter.hpp"
#include "rules.hpp"

namespace quorvatrine::verifier::wire {

// The policy keys of the limits in reading order, with their ceilings.
struct LimitKey {
  std::string_view key;
  std::size_t Limits::*field;
  std::size_t ceiling;
};

inline constexpr std::array<LimitKey, 8> LIMIT_KEYS{{
    {"maxWireBytes", &Limits::bytes, MAX_WIRE_BYTES},
    {"maxDepth", &Limits::depth, MAX_DEPTH},
    {"maxNodes", &Limits::nodes, MAX_NODES},
    {"maxSteps", &Limits::steps, MAX_STEPS},
    {"maxDimension", &Limits::dimension, MAX_DIMENSION},
    {"maxInputDigits", &Limits::digits, MAX_INPUT_DIGITS},
    {"maxComponentBits", &Limits::bits, MAX_BITS},
    {"maxWork", &Limits::work, MAX_WORK},
}};

inline Result<Policy> Policy::parse(std::string_view bytes) {
  const Value root = VERIFIER_TRY(wire::parse(bytes, Limits::DEFAULT));
  auto [format, assumptions, allowed, limits] =
      VERIFIER_TRY(fields(root, "format", "allowedAssumptions", "allowedRules", "limits"));
  VERIFIER_TRY(require(format.as_string() == POLICY_FORMAT, Status::Unsupported,
                       "unknown policy format"));
  std::span<const Value> assumed = VERIFIER_TRY(array(assumptions));
  VERIFIER_TRY(require(assumed.empty(), Status::Unsupported, "this registry admits closed proofs only"));
  Policy policy;
  for (const Value& entry : VERIFIER_TRY(array(allowed))) {
    std::string_view name = VERIFIER_TRY(string(entry));
    VERIFIER_TRY(require(rules::rule(name).has_value(), Status::Unsupported, "unknown policy rule"));
    VERIFIER_TRY(require(policy.rules.emplace(name).second, Status::InvalidInput, "duplicate policy rule"));
  }
  std::array<std::string_view, LIMIT_KEYS.size()> names{};
  std::transform(LIMIT_KEYS.begin(), LIMIT_KEYS.end(), names.begin(), [](const LimitKey& limit) { return limit.key; });
  auto values = VERIFIER_TRY(fields(limits, names));
  for (std::size_t i = 0; i < LIMIT_KEYS.size(); ++i) {
    std::size_t limit = VERIFIER_TRY(index(*values[i]));
    VERIFIER_TRY(require(limit >= 1 && limit <= LIMIT_KEYS[i].ceiling, Status::InvalidInput,
                         "policy limit outside the supported range"));
    policy.limits.*LIMIT_KEYS[i].field = limit;
  }
  return policy;
}

// The closed policy document allowing the given rules, in the given order,
// with no assumptions and every limit at its ceiling.
inline Value policy_document(std::span<const std::string_view> allowed_rules) {
  Object limits;
  for (const LimitKey& limit : LIMIT_KEYS) limits.insert(limit.key, limit.ceiling);
  return Object{{"allowedAssumptions", Value::Array{}},
                {"allowedRules", Value::Array(allowed_rules.begin(), allowed_rules.end())},
                {"format", POLICY_FORMAT},
                {"limits", std::move(limits)}};
}

// The default closed policy: every registry rule except the three filter
// rules and "wholeComplementBudgetShift", in byte order.
inline Value default_policy() {
  std::vector<std::string_view> names;
  for (const rules::Rule& rule : rules::RULES)
    if (rule.name != "wholeComplementBudgetShift" && !filter::is_rule(rule.name)) names.push_back(rule.name);
  std::sort(names.begin(), names.end());
  return policy_document(names);
}

}  // namespace quorvatrine::verifier::wire
