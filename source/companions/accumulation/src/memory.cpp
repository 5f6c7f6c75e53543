/*
 * Keeps laws in a vector sorted by name, and turns the memory built on it into a snapshot and
 * back. An insertion passes all its checks before anything is stored. The two public decoders
 * share one private decode, which checks the structure alone, and then hold the entries against a
 * reference or a set of names. The sorted order carries the rest: binary search, the hints for
 * lookups and insertions, and the order check while decoding.
 */
#include "memory.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace quorvatrine::accumulation {
namespace {

constexpr std::uint8_t MAGIC[4] = {'T', 'Q', 'A', 'M'};
constexpr std::uint8_t VERSION = 1;
constexpr std::size_t COEFFICIENT_BYTES = 16;

bool identifier_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == '_';
}

// Writes the 16 little-endian bytes of a coefficient at `out`; on a
// little-endian machine they are the bytes of the value as it is stored.
void put_coefficient(std::uint8_t* out, i128 value) {
  auto bits = static_cast<u128>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bits, COEFFICIENT_BYTES);
  } else {
    // Byte i holds bits 8i to 8i + 7, so 258 is written as 2, 1 and fourteen zeros.
    for (std::size_t i = 0; i < COEFFICIENT_BYTES; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

// The law stored under `id` in `laws`, searched from `hint` on: callers
// that look up identifiers in increasing order pass the entry after the
// previous match, which is then usually the one sought.
const Law* find_from(const LawSet& laws, LawSet::const_iterator& hint, std::string_view id) {
  // The end is tested before the hint is read. A wrong hint costs only a binary search, so the
  // result does not depend on the caller's order.
  if (hint == laws.end() || hint->first != id) hint = laws.find(id);
  if (hint == laws.end()) return nullptr;
  // Moves the hint on to the next entry while the pointer stays on the match.
  return &(hint++)->second;
}

// The coefficient of the 16 little-endian bytes at `in`.
i128 get_coefficient(const std::uint8_t* in) {
  u128 bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, in, COEFFICIENT_BYTES);
  } else {
    // Starts from the highest byte, so that the byte at in[0] ends up lowest.
    for (std::size_t i = COEFFICIENT_BYTES; i-- > 0;) bits = bits << 8 | in[i];
  }
  // The conversion wraps modulo 2^128, so sixteen bytes of 0xFF come back as -1.
  return static_cast<i128>(bits);
}

}  // namespace

LawSet::LawSet(std::initializer_list<value_type> entries) {
  entries_.reserve(entries.size());
  // Going through emplace lets the list come in any order; of two entries with one name, the first
  // stays.
  for (const value_type& entry : entries) emplace(entry.first, entry.second);
}

LawSet::const_iterator LawSet::lower_bound(std::string_view name) const {
  // The projection compares names as views, so the search copies no strings.
  return std::ranges::lower_bound(entries_, name, std::less<>(), [](const value_type& entry) -> std::string_view {
    return entry.first;
  });
}

LawSet::const_iterator LawSet::find(std::string_view name) const {
  auto place = lower_bound(name);
  return place != end() && place->first == name ? place : end();
}

LawSet::const_iterator LawSet::find_near(std::string_view name, std::size_t guess) const {
  // A guess beyond the end or on another name falls back to the full search.
  if (guess < entries_.size() && entries_[guess].first == name) return begin() + static_cast<std::ptrdiff_t>(guess);
  return find(name);
}

LawSet::iterator LawSet::emplace_hint(const_iterator hint, std::string name, Law law) {
  // The hint fits only if the name lies strictly between its neighbours. A stored name therefore
  // never fits and always takes the search below, which keeps names unique.
  const bool fits = (hint == end() || name < hint->first) && (hint == begin() || std::prev(hint)->first < name);
  if (!fits) {
    hint = lower_bound(name);
    // The name is already there: the given law is dropped, and the offset turns the constant
    // iterator into a mutable one.
    if (hint != end() && hint->first == name) return entries_.begin() + (hint - begin());
  }
  return entries_.emplace(hint, std::move(name), std::move(law));
}

std::pair<LawSet::iterator, bool> LawSet::emplace(std::string name, Law law) {
  const std::size_t count = entries_.size();
  auto entry = emplace_hint(lower_bound(name), std::move(name), std::move(law));
  // emplace_hint returns the entry in both cases, so only the changed count tells whether it was
  // added.
  return {entry, entries_.size() != count};
}

// A missing name is added with an empty law, which the caller is expected to fill through the
// reference.
Law& LawSet::operator[](std::string_view name) { return emplace(std::string(name), Law()).first->second; }

bool valid_source_id(std::string_view id) {
  if (id.empty() || id.size() > MAX_SOURCE_ID) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return identifier_byte(static_cast<unsigned char>(c)); });
}

const Law* RecurrenceMemory::get(std::string_view id) const {
  auto found = laws_.find(id);
  return found == laws_.end() ? nullptr : &found->second;
}

Result<void, AccumulationError> RecurrenceMemory::insert_verified(std::string_view id, std::span<const i128> law,
                                                                  const LawSet& reference) {
  // The order of the checks decides which error is reported: identifier, form of the law,
  // conflict, capacity, then the reference.
  if (!valid_source_id(id)) return fail(AccumulationError::InvalidSource);
  QUORVATRINE_TRY(check_monic_taps(law));
  // Identifiers inserted in increasing order go at the end without a search.
  auto place = laws_.empty() || laws_.back().first < id ? laws_.end() : laws_.lower_bound(id);
  const bool stored = place != laws_.end() && place->first == id;
  if (stored && !std::ranges::equal(place->second, law)) return fail(AccumulationError::Conflict);
  // Only a new name needs room, so a full memory still accepts a law it already holds.
  if (!stored && laws_.size() >= MAX_SOURCES) return fail(AccumulationError::Capacity);
  // A memory filled from its reference in name order holds the laws before
  // this one, so the law usually stands at the memory's size there.
  auto known = reference.find_near(id, laws_.size());
  if (known == reference.end() || !std::ranges::equal(known->second, law)) return fail(AccumulationError::Rejected);
  // This comes after the reference check, so a stored law given again is still rejected if the
  // reference does not hold it.
  if (stored) return {};
  if (laws_.empty()) {
    // Only laws of the reference get in, so its size bounds the storage.
    laws_.reserve(std::min(reference.size(), MAX_SOURCES));
    // reserve may move the storage and invalidate `place`, so it is taken again.
    place = laws_.end();
  }
  laws_.emplace_hint(place, std::string(id), Law(law.begin(), law.end()));
  return {};
}

std::vector<std::uint8_t> RecurrenceMemory::encode() const {
  std::size_t size = MIN_SNAPSHOT_SIZE;
  // Two bytes hold the identifier length and the order, and the top coefficient is left out. A
  // 3-byte identifier with a law of 3 coefficients takes 2 + 3 + 32 = 37 bytes.
  for (const auto& [id, law] : laws_) size += 2 + id.size() + COEFFICIENT_BYTES * (law.size() - 1);
  std::vector<std::uint8_t> out(size);
  std::copy(std::begin(MAGIC), std::end(MAGIC), out.begin());
  out[4] = VERSION;
  // The count goes low byte first: 1024 is written as 0 and 4. insert_verified and decode keep it
  // within MAX_SOURCES, so two bytes are enough.
  out[5] = static_cast<std::uint8_t>(laws_.size());
  out[6] = static_cast<std::uint8_t>(laws_.size() >> 8);
  std::uint8_t* at = out.data() + MIN_SNAPSHOT_SIZE;
  for (const auto& [id, law] : laws_) {
    *at++ = static_cast<std::uint8_t>(id.size());
    *at++ = static_cast<std::uint8_t>(law.size() - 1);
    at = std::copy(id.begin(), id.end(), at);
    // Stops before the last coefficient, which is 1 in every stored law and is put back by decode.
    for (std::size_t j = 0; j + 1 < law.size(); ++j, at += COEFFICIENT_BYTES) put_coefficient(at, law[j]);
  }
  return out;
}

AccumulationResult<RecurrenceMemory> RecurrenceMemory::decode(std::span<const std::uint8_t> bytes) {
  const auto invalid = fail(AccumulationError::InvalidSnapshot);
  // At least 5 bytes are needed to read the magic and the version; the two bytes of the count are
  // checked for separately below.
  if (bytes.size() > MAX_SNAPSHOT_SIZE || bytes.size() < 5) return invalid;
  if (!std::equal(std::begin(MAGIC), std::end(MAGIC), bytes.begin()) || bytes[4] != VERSION) return invalid;
  if (bytes.size() < MIN_SNAPSHOT_SIZE) return invalid;
  std::size_t count = bytes[5] | static_cast<std::size_t>(bytes[6]) << 8;
  if (count > MAX_SOURCES) return invalid;
  RecurrenceMemory memory;
  memory.laws_.reserve(count);
  std::size_t at = MIN_SNAPSHOT_SIZE;
  for (std::size_t entry = 0; entry < count; ++entry) {
    // `at` never passes the end, because each step is checked before it is taken, so this
    // subtraction cannot wrap.
    if (bytes.size() - at < 2) return invalid;
    std::size_t length = bytes[at];
    std::size_t order = bytes[at + 1];
    at += 2;
    if (order < 1 || order > MAX_LAW_ORDER) return invalid;
    if (bytes.size() - at < length) return invalid;
    // The identifier rule admits only ASCII, so valid identifiers are UTF-8.
    std::string id(reinterpret_cast<const char*>(bytes.data() + at), length);
    at += length;
    if (!valid_source_id(id)) return invalid;
    // Strictly increasing names rule out duplicates and give each set of entries a single accepted
    // order. They also make the end the right place for the insertion below.
    if (!memory.laws_.empty() && !(memory.laws_.back().first < id)) return invalid;
    // Counts the whole coefficients left: with 40 bytes only 2 fit, so an order of 3 is refused
    // before the law is allocated.
    if ((bytes.size() - at) / COEFFICIENT_BYTES < order) return invalid;
    Law law(order + 1);
    for (std::size_t j = 0; j < order; ++j) {
      law[j] = get_coefficient(bytes.data() + at);
      at += COEFFICIENT_BYTES;
    }
    // Restores the coefficient that encode leaves out, so a decoded law is monic by construction.
    law[order] = 1;
    memory.laws_.emplace_hint(memory.laws_.end(), std::move(id), std::move(law));
  }
  // Bytes after the last entry make the snapshot invalid.
  if (at != bytes.size()) return invalid;
  return memory;
}

AccumulationResult<RecurrenceMemory> RecurrenceMemory::decode_checked(std::span<const std::uint8_t> bytes,
                                                                      const LawSet& reference) {
  RecurrenceMemory memory = QUORVATRINE_TRY(decode(bytes));
  // Both sets are sorted by name, so one hint walks through the reference alongside the memory,
  // and a reference with the same names needs no search.
  auto hint = reference.begin();
  for (const auto& [id, law] : memory.laws_) {
    const Law* known = find_from(reference, hint, id);
    if (!known || *known != law) return fail(AccumulationError::Rejected);
  }
  return memory;
}

AccumulationResult<RecurrenceMemory> RecurrenceMemory::decode_for_sources(std::span<const std::uint8_t> bytes,
                                                                          const SourceNames& sources) {
  RecurrenceMemory memory = QUORVATRINE_TRY(decode(bytes));
  for (const auto& entry : memory.laws_) {
    // Only the names are compared here; the laws are returned as the snapshot gives them, without
    // a check against a reference.
    if (!sources.contains(entry.first)) return fail(AccumulationError::Rejected);
  }
  return memory;
}

}  // namespace quorvatrine::accumulation
