#include "json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include <sys/mman.h>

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

// Eight bytes at a time: a word whose flag bits (the high bit of each byte)
// mark the bytes equal to `c`, and those below `bound` (at most 0x80). Only
// the lowest flag is exact, which is all the scanners need: it is the first
// such byte, and no flag means none. The lowest flag is the first byte only
// where a word is loaded little-endian.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t ONES = 0x0101010101010101;
constexpr std::uint64_t HIGH = 0x8080808080808080;
std::uint64_t bytes_equal(std::uint64_t word, unsigned char c) {
  std::uint64_t x = word ^ (ONES * c);
  return (x - ONES) & ~x & HIGH;
}
std::uint64_t bytes_below(std::uint64_t word, unsigned char bound) { return (word - ONES * bound) & ~word & HIGH; }
std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The index of the first byte of `text` from `from` that is flagged by
// `stops`, a function of eight bytes as above, or that passes `stop`, its
// test of one byte; the size of `text` when there is none.
template <class WordStops, class ByteStop>
[[gnu::always_inline]] inline std::size_t find_stop(std::string_view text, std::size_t from, WordStops stops,
                                                    ByteStop stop) {
  std::size_t i = from;
  for (; text.size() - i >= 8; i += 8) {
    std::uint64_t flags = stops(load_word(text.data() + i));
    if (flags != 0) return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
  }
  while (i < text.size() && !stop(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// Makes `text` the `length` bytes at `from`. Most texts of a request are a
// few bytes long, and for those two overlapping loads and stores are much
// cheaper than a call to memcpy.
std::string& assign_bytes(std::string& text, const char* from, std::size_t length) {
  // The length is taken from here: libstdc++ 12 hands the operation the
  // new capacity, not the size asked for.
  text.resize_and_overwrite(length, [from, n = length](char* to, std::size_t) {
    if (n >= 8 && n <= 16) {
      std::uint64_t head = load_word(from), tail = load_word(from + n - 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
    return n;
  });
  return text;
}

// The bytes a string cannot hold as they are: the quotation mark, the
// backslash and the control codes.
std::uint64_t escaped_bytes(std::uint64_t word) {
  return bytes_equal(word, '"') | bytes_equal(word, '\\') | bytes_below(word, 0x20);
}
bool is_escaped(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Whether some byte of `text` must be escaped. A tail shorter than a word
// is read as the last eight bytes, overlapping the word before, and a text
// of four to seven bytes as two overlapping halves.
bool needs_escape(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  if (n >= 8) {
    for (std::size_t i = 0; n - i > 8; i += 8) {
      if (escaped_bytes(load_word(p + i)) != 0) return true;
    }
    return escaped_bytes(load_word(p + n - 8)) != 0;
  }
  if (n >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return escaped_bytes(low | std::uint64_t{high} << 32) != 0;
  }
  return std::any_of(text.begin(), text.end(), [](char c) { return is_escaped(static_cast<unsigned char>(c)); });
}

}  // namespace

namespace detail {

// The header of a chunk, which blocks follow at the same alignment.
struct alignas(std::max_align_t) Arena::Chunk {
  Chunk* previous;
};

// The header of a large block, linked both ways so that a block given back
// early leaves the list at once.
struct alignas(std::max_align_t) Arena::Large {
  Large* previous;
  Large* next;
};

namespace {

// The first chunk holds what a guess asks for, within these bounds; each
// later one twice its predecessor, so a tree takes few chunks.
constexpr std::size_t SMALLEST_CHUNK = 1024;
constexpr std::size_t LARGEST_FIRST_CHUNK = std::size_t{1} << 24;

// A large tree touches hundreds of fresh pages, and taking a page fault for
// each costs more than having the kernel prepare many at once. A chunk of
// two windows or more is handed out a window at a time, each window's pages
// prepared by one call; where the kernel lacks the call they fault as
// before. The windows grow from the first to the largest size, so that a
// small tree in a large chunk commits few pages it does not use.
constexpr std::size_t PAGE = 4096;
constexpr std::size_t FIRST_POPULATE_WINDOW = std::size_t{1} << 14;
constexpr std::size_t POPULATE_WINDOW = std::size_t{1} << 17;

void populate(char* from, char* to) {
#ifdef MADV_POPULATE_WRITE
  auto low = reinterpret_cast<std::uintptr_t>(from) & ~(PAGE - 1);
  auto high = reinterpret_cast<std::uintptr_t>(to) & ~(PAGE - 1);
  if (high > low) madvise(reinterpret_cast<void*>(low), high - low, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

}  // namespace

Arena* Arena::create(std::size_t expected) {
  auto* arena = new Arena();
  arena->next_chunk_ = std::clamp(expected, SMALLEST_CHUNK, LARGEST_FIRST_CHUNK);
  arena->window_ = FIRST_POPULATE_WINDOW;
  return arena;
}

void* Arena::take_beyond_window(std::size_t bytes) {
  const auto rest = static_cast<std::size_t>(chunk_end_ - next_);
  if (bytes > rest) return take_from_new_chunk(bytes);
  char* window_end = next_ + bytes + std::min(window_, rest - bytes);
  populate(end_, window_end);
  end_ = window_end;
  window_ = std::min(2 * window_, POPULATE_WINDOW);
  return take(bytes);
}

void* Arena::take_from_new_chunk(std::size_t bytes) {
  ensure(bytes <= std::numeric_limits<std::size_t>::max() / 2 - sizeof(Chunk), "arena block too large");
  std::size_t size = std::max(next_chunk_, bytes + sizeof(Chunk));
  auto* chunk = static_cast<Chunk*>(::operator new(size));
  chunk->previous = chunks_;
  chunks_ = chunk;
  next_chunk_ = size <= std::numeric_limits<std::size_t>::max() / 2 ? 2 * size : size;
  char* start = reinterpret_cast<char*>(chunk + 1);
  next_ = start;
  chunk_end_ = reinterpret_cast<char*>(chunk) + size;
  end_ = size < 2 * POPULATE_WINDOW ? chunk_end_ : start;
  return take(bytes);
}

void* Arena::take_large(std::size_t bytes) {
  ensure(bytes <= std::numeric_limits<std::size_t>::max() - sizeof(Large), "arena block too large");
  auto* block = static_cast<Large*>(::operator new(sizeof(Large) + bytes));
  block->previous = nullptr;
  block->next = large_;
  if (large_) large_->previous = block;
  large_ = block;
  return block + 1;
}

void Arena::give_back_large(void* block) noexcept {
  Large* large = static_cast<Large*>(block) - 1;
  (large->previous ? large->previous->next : large_) = large->next;
  if (large->next) large->next->previous = large->previous;
  ::operator delete(large);
}

// Containers nested in a tree whose values are not destroyed one by one
// never give their blocks back; they all go here.
void Arena::destroy() noexcept {
  for (Chunk* chunk = chunks_; chunk;) {
    Chunk* previous = chunk->previous;
    ::operator delete(chunk);
    chunk = previous;
  }
  for (Large* large = large_; large;) {
    Large* next = large->next;
    ::operator delete(large);
    large = next;
  }
  delete this;
}

}  // namespace detail

namespace {

// Most keys differ in their first byte; only the others need a full
// comparison.
bool key_less(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a.front() != b.front()) {
    return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
  }
  return a < b;
}

// Up to this many members are put in order by insertion, which needs no
// buffer; larger objects by a merge sort.
constexpr std::size_t INSERTION_ORDER_LIMIT = 16;

// Objects of up to this many members are searched in order.
constexpr std::size_t SCANNED_MEMBERS = 8;

}  // namespace

// Recursive descent whose depth is bounded by MAX_DEPTH: each container
// checks its level before it reads its contents. Values are read straight
// into their place in the tree, whose containers take their storage from
// the document's arena. A container first reserves room for as many
// elements as the last container of its kind and level held, so the rows
// of a matrix after the first never grow; that reservation is bounded by
// the elements already read, so it at most doubles the tree's storage.
class Parser {
 public:
  explicit Parser(std::string_view text) : next_(text.data()), end_(text.data() + text.size()), size_(text.size()) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() {
    if (arena_) arena_->release();
  }

  Result<Value, ParseError> document() {
    Value value;
    skip_space();
    if (!parse_value(value, 0)) return fail(error_);
    skip_space();
    if (next_ != end_) return fail(ParseError::Syntax);
    return value;
  }

 private:
  bool refuse(ParseError error) {
    error_ = error;
    return false;
  }
  // Most tokens have no white space before them: one test settles that.
  [[gnu::always_inline]] void skip_space() {
    while (next_ != end_ && static_cast<unsigned char>(*next_) <= ' ' && is_space(*next_)) ++next_;
  }
  [[gnu::always_inline]] bool next_is(char c) const { return next_ != end_ && *next_ == c; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - next_); }
  bool literal(std::string_view word) {
    if (left() < word.size() || std::memcmp(next_, word.data(), word.size()) != 0) return refuse(ParseError::Syntax);
    next_ += word.size();
    return true;
  }

  // The document's arena, made with the first container. A tree needs
  // several times the bytes of its text; the guess only sizes the first
  // chunk.
  detail::Arena* arena() {
    if (!arena_) {
      arena_ = detail::Arena::create(8 * size_);
      arena_->retain();
    }
    return arena_;
  }

  // Reads one value whose first byte is at `next_` into the slot that
  // `place` makes: place(std::in_place_index<I>, parts...) answers the new
  // alternative I. Inlined into the containers, so that only nested
  // containers cost a call.
  template <class Place>
  [[gnu::always_inline]] bool parse_value(Place place, std::size_t depth) {
    if (next_ == end_) return refuse(ParseError::Syntax);
    switch (*next_) {
      case '[': return parse_array(place(std::in_place_index<4>, Allocator<Value>(arena(), depth == 0)), depth + 1);
      case '{': return parse_object(place(std::in_place_index<5>), depth + 1);
      case '"': return parse_string([&](const char* run, std::size_t length) -> std::string& {
          return assign_bytes(place(std::in_place_index<3>), run, length);
        });
      case 't': place(std::in_place_index<1>, true); return literal("true");
      case 'f': place(std::in_place_index<1>, false); return literal("false");
      case 'n': place(std::in_place_index<0>); return literal("null");
      default: {
        std::size_t length = number_length({next_, left()}, 0);
        if (length == 0) return refuse(ParseError::Syntax);
        note_text(assign_bytes(place(std::in_place_index<2>).text, next_, length));
        next_ += length;
        return true;
      }
    }
  }
  // The same into a value that holds null.
  bool parse_value(Value& out, std::size_t depth) {
    return parse_value([&out]<std::size_t I, class... Parts>(std::in_place_index_t<I>, Parts&&... parts) -> auto& {
      return out.data_.template emplace<I>(std::forward<Parts>(parts)...);
    }, depth);
  }

  bool parse_array(Array& items, std::size_t depth) {
    if (depth > MAX_DEPTH) return refuse(ParseError::TooDeep);
    ++next_;
    items.reserve(last_array_size_[depth]);
    skip_space();
    if (!next_is(']')) {
      auto place = [&items]<std::size_t I, class... Parts>(std::in_place_index_t<I> alternative,
                                                          Parts&&... parts) -> auto& {
        return *std::get_if<I>(&items.emplace_back(Value::Key(), alternative, std::forward<Parts>(parts)...).data_);
      };
      while (true) {
        skip_space();
        if (!parse_value(place, depth)) return false;
        skip_space();
        if (next_is(',')) {
          ++next_;
          continue;
        }
        if (!next_is(']')) return refuse(ParseError::Syntax);
        break;
      }
    }
    ++next_;
    last_array_size_[depth] = items.size();
    return true;
  }

  bool parse_object(Object& object, std::size_t depth) {
    if (depth > MAX_DEPTH) return refuse(ParseError::TooDeep);
    ++next_;
    Object::Members& members = object.members_ = Object::Members(Allocator<Member>(arena(), depth == 1));
    members.reserve(last_object_size_[depth]);
    bool ordered = true;
    skip_space();
    if (!next_is('}')) {
      while (true) {
        skip_space();
        if (!next_is('"')) return refuse(ParseError::Syntax);
        Member& member = members.emplace_back();
        bool read = parse_string([&member](const char* run, std::size_t length) -> std::string& {
          return assign_bytes(member.key, run, length);
        });
        if (!read) return false;
        if (ordered && members.size() > 1 && !key_less(members[members.size() - 2].key, member.key)) ordered = false;
        skip_space();
        if (!next_is(':')) return refuse(ParseError::Syntax);
        ++next_;
        skip_space();
        if (!parse_value(member.value, depth)) return false;
        skip_space();
        if (next_is(',')) {
          ++next_;
          continue;
        }
        if (!next_is('}')) return refuse(ParseError::Syntax);
        break;
      }
    }
    ++next_;
    last_object_size_[depth] = members.size();
    if (!ordered) Object::order(members);
    return true;
  }

  // Reads four hexadecimal digits of a \u escape.
  bool hex4(char32_t& code) {
    if (left() < 4) return refuse(ParseError::InvalidEscape);
    code = 0;
    for (int k = 0; k < 4; ++k) {
      char c = *next_++;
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
    if (next_ == end_) return refuse(ParseError::Syntax);
    char32_t code;
    switch (*next_++) {
      case '"': code = '"'; break;
      case '\\': code = '\\'; break;
      case '/': code = '/'; break;
      case 'b': code = '\b'; break;
      case 'f': code = '\f'; break;
      case 'n': code = '\n'; break;
      case 'r': code = '\r'; break;
      case 't': code = '\t'; break;
      case 'u': {
        if (!hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return refuse(ParseError::InvalidEscape);
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (left() < 2 || next_[0] != '\\' || next_[1] != 'u') return refuse(ParseError::InvalidEscape);
          next_ += 2;
          char32_t low;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return refuse(ParseError::InvalidEscape);
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        break;
      }
      default: return refuse(ParseError::InvalidEscape);
    }
    append_utf8(out, code);
    return true;
  }

  // Moves past plain bytes: printable ASCII other than the quotation mark
  // and the backslash, and well-formed UTF-8 sequences.
  [[gnu::always_inline]] bool skip_plain() {
    while (true) {
      std::string_view rest(next_, left());
      next_ += find_stop(
          rest, 0,
          [](std::uint64_t word) {
            return bytes_equal(word, '"') | bytes_equal(word, '\\') | bytes_below(word, 0x20) | (word & HIGH);
          },
          [](unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; });
      if (next_ == end_) return true;
      auto c = static_cast<unsigned char>(*next_);
      if (c == '"' || c == '\\' || c < 0x20) return true;
      std::size_t length = utf8_length({next_, left()}, 0);
      if (length == 0) return refuse(ParseError::InvalidUtf8);
      next_ += length;
    }
  }

  // From the opening quotation mark to past the closing one. `place` makes
  // the string from the first run of plain bytes, usually all there is;
  // escapes and the runs after them are appended to it.
  template <class Place>
  [[gnu::always_inline]] bool parse_string(Place place) {
    const char* run = ++next_;
    if (!skip_plain()) return false;
    std::string& out = place(run, static_cast<std::size_t>(next_ - run));
    bool read = finish_string(out);
    note_text(out);
    return read;
  }
  // Escapes and the runs after them, up to past the closing quotation mark.
  [[gnu::always_inline]] bool finish_string(std::string& out) {
    while (true) {
      if (next_ == end_ || static_cast<unsigned char>(*next_) < 0x20) return refuse(ParseError::Syntax);
      if (*next_++ == '"') return true;
      if (!parse_escape(out)) return false;
      const char* run = next_;
      if (!skip_plain()) return false;
      out.append(run, static_cast<std::size_t>(next_ - run));
    }
  }

  // Tells the arena when a text of the tree, complete or cut short by an
  // error, keeps its bytes on the heap, where only its destructor frees
  // them.
  void note_text(const std::string& text) {
    if (arena_ && text.capacity() > std::string().capacity()) arena_->note_heap_text();
  }

  const char* next_;
  const char* const end_;
  const std::size_t size_;
  detail::Arena* arena_ = nullptr;  // one use held until the parse ends
  ParseError error_ = ParseError::Syntax;
  // The element counts of the last array and object closed at each level.
  std::array<std::size_t, MAX_DEPTH + 1> last_array_size_{};
  std::array<std::size_t, MAX_DEPTH + 1> last_object_size_{};
};

namespace {

bool write_string(std::string_view text, Sink& sink) {
  static constexpr char HEX[] = "0123456789abcdef";
  if (!sink.write("\"")) return false;
  if (!needs_escape(text)) return sink.write(text) && sink.write("\"");
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!is_escaped(c)) continue;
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

Object::Object(std::initializer_list<Entry> entries) {
  members_.reserve(entries.size());
  bool ordered = true;
  for (const Entry& entry : entries) {
    if (!members_.empty() && !key_less(members_.back().key, entry.key)) ordered = false;
    members_.push_back(Member{std::move(entry.key), std::move(entry.value)});
  }
  if (!ordered) order(members_);
}

const Value* Object::find(std::string_view key) const {
  // A few members are scanned: most of their keys differ from the one
  // sought in length or first byte, which settles them without a search.
  if (members_.size() <= SCANNED_MEMBERS) {
    for (const Member& member : members_) {
      if (member.key.size() == key.size() && (key.empty() || member.key.front() == key.front()) && member.key == key) {
        return &member.value;
      }
    }
    return nullptr;
  }
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, std::string_view k) { return key_less(m.key, k); });
  return it != members_.end() && it->key == key ? &it->value : nullptr;
}

const Value& Object::get(std::string_view key) const {
  const Value* value = find(key);
  return value ? *value : missing_value();
}

Object& Object::set(std::string key, Value value) {
  if (members_.empty() || key_less(members_.back().key, key)) {
    members_.push_back(Member{std::move(key), std::move(value)});
    return *this;
  }
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, const std::string& k) { return key_less(m.key, k); });
  if (it->key == key) {
    it->value = std::move(value);
  } else {
    members_.insert(it, Member{std::move(key), std::move(value)});
  }
  return *this;
}

void Object::reserve(std::size_t count) { members_.reserve(count); }

Object::Members::const_iterator Object::begin() const { return members_.begin(); }
Object::Members::const_iterator Object::end() const { return members_.end(); }

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

void Object::order(Members& members) {
  auto less = [](const Member& a, const Member& b) { return key_less(a.key, b.key); };
  if (members.size() <= INSERTION_ORDER_LIMIT) {
    // Stable: a member moves only past keys strictly above its own.
    for (std::size_t i = 1; i < members.size(); ++i) {
      if (!less(members[i], members[i - 1])) continue;
      Member moving = std::move(members[i]);
      std::size_t j = i;
      for (; j > 0 && less(moving, members[j - 1]); --j) members[j] = std::move(members[j - 1]);
      members[j] = std::move(moving);
    }
  } else {
    std::stable_sort(members.begin(), members.end(), less);
  }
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
