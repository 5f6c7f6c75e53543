// The recurrence memory: verified monic laws under source identifiers, and
// its binary snapshot.
//
// Snapshot layout, little-endian: "TQAM", version 1, a u16 entry count (at
// most 1024), then per entry in strictly increasing identifier order: the
// identifier length L (1 to 128), the order k (1 to 64), the identifier
// bytes and the coefficients c_0 .. c_(k-1) as 16-byte two's-complement
// integers; the top coefficient 1 is not stored and nothing follows the
// last entry. Decoding checks every byte of that structure, so the encoding
// of a memory always decodes back to an equal memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accumulation.hpp"

namespace quorvatrine::accumulation {

// Laws by source name, in byte order of the names, held as one sorted
// vector: a request fills it in name order, so entries go at the end, and
// lookups are binary searches over contiguous storage. A name is stored at
// most once; adding a stored name keeps the entry it had. Adding an entry
// invalidates iterators and references, as a vector does.
class LawSet {
 public:
  using value_type = std::pair<std::string, Law>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  LawSet() = default;
  LawSet(std::initializer_list<value_type> entries);

  [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
  [[nodiscard]] const_iterator end() const { return entries_.end(); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] const value_type& back() const { return entries_.back(); }
  void reserve(std::size_t count) { entries_.reserve(count); }

  // The first entry whose name is not below `name`.
  [[nodiscard]] const_iterator lower_bound(std::string_view name) const;
  [[nodiscard]] const_iterator find(std::string_view name) const;
  // The same search, trying the entry at `guess` first: callers that know
  // where the name usually stands skip the search.
  [[nodiscard]] const_iterator find_near(std::string_view name, std::size_t guess) const;
  [[nodiscard]] bool contains(std::string_view name) const { return find(name) != end(); }

  // Adds the entry unless its name is stored; `hint` is where it would go
  // when correct, and only a check otherwise. The entry of the name results.
  iterator emplace_hint(const_iterator hint, std::string name, Law law);
  std::pair<iterator, bool> emplace(std::string name, Law law);
  Law& operator[](std::string_view name);

  friend bool operator==(const LawSet&, const LawSet&) = default;

 private:
  std::vector<value_type> entries_;
};

using SourceNames = std::set<std::string, std::less<>>;

inline constexpr std::size_t MAX_SOURCES = 1024;
inline constexpr std::size_t MAX_SOURCE_ID = 128;
inline constexpr std::size_t MIN_SNAPSHOT_SIZE = 7;
inline constexpr std::size_t MAX_SNAPSHOT_SIZE = 7 + MAX_SOURCES * (2 + MAX_SOURCE_ID + 16 * MAX_LAW_ORDER);

// 1 to 128 bytes, each an ASCII letter or digit, "-", ".", "/" or "_".
bool valid_source_id(std::string_view id);

class RecurrenceMemory {
 public:
  // The law stored under `id`, or nullptr.
  [[nodiscard]] const Law* get(std::string_view id) const;

  // Adds a verified law; the memory is unchanged on failure.
  Result<void, AccumulationError> insert_verified(std::string_view id, std::span<const i128> law,
                                                  const LawSet& reference);

  [[nodiscard]] std::vector<std::uint8_t> encode() const;

  // A memory whose every entry equals a law of `reference`.
  static AccumulationResult<RecurrenceMemory> decode_checked(std::span<const std::uint8_t> bytes,
                                                             const LawSet& reference);
  // A memory whose every identifier is one of `sources`.
  static AccumulationResult<RecurrenceMemory> decode_for_sources(std::span<const std::uint8_t> bytes,
                                                                 const SourceNames& sources);

  [[nodiscard]] std::size_t size() const { return laws_.size(); }
  [[nodiscard]] const LawSet& laws() const { return laws_; }

  friend bool operator==(const RecurrenceMemory&, const RecurrenceMemory&) = default;

 private:
  static AccumulationResult<RecurrenceMemory> decode(std::span<const std::uint8_t> bytes);

  LawSet laws_;
};

}  // namespace quorvatrine::accumulation
