/*
 * Checks the arithmetic on recurrence laws, the memory that stores one law per source identifier,
 * and the byte snapshot of that memory. A law lists its i128 coefficients from the lowest power up
 * and ends in 1, so its order is its length minus one. The table tests pin the limits and which
 * error wins when an input breaks two rules. The later tests draw random laws, fill a memory
 * through insert_verified with those laws as their own reference, and compare its snapshots with
 * bytes assembled by hand. Fixed seeds make a failing round repeatable.
 */
#include "accumulation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "memory.hpp"
#include "printing.hpp"

namespace quorvatrine::accumulation {
// GoogleTest finds the debug-text printer by argument lookup here too.
using quorvatrine::PrintTo;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Terms = std::vector<i128>;

// Four magic bytes, a version byte, then the entry count with its low byte first: 1025 is 0x0401
// and becomes 1, 4.
Bytes header(std::uint16_t count) { return {'T', 'Q', 'A', 'M', 1, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)}; }

// One entry of order 1 with coefficient c_0 = -1.
void append_entry(Bytes& bytes, std::string_view id, std::uint8_t order = 1) {
  // The two length bytes come before the identifier: its size, then the order, which tells how
  // many coefficients follow.
  bytes.push_back(static_cast<std::uint8_t>(id.size()));
  bytes.push_back(order);
  bytes.insert(bytes.end(), id.begin(), id.end());
  // Sixteen bytes of 0xff are -1 in two's complement, so each coefficient is -1. The leading 1 of
  // the law is implied and never written.
  for (int i = 0; i < 16 * order; ++i) bytes.push_back(0xff);
}

TEST(MonicRule, RefusedLaws) {
  // Order 0, order 65, three laws whose last coefficient is not 1, and no coefficients at all. The
  // parentheses in Law(66, 1) matter: they give 66 ones, where braces would give the two
  // coefficients 66 and 1.
  for (const Law& law : {Law{1}, Law(66, 1), Law{1, 2}, Law{1, 0}, Law{1, -1}, Law{}}) {
    EXPECT_EQ(check_monic_taps(law).error(), AccumulationError::InvalidTaps) << ::testing::PrintToString(law);
  }
  // 65 coefficients make order 64, the highest one accepted.
  EXPECT_TRUE(check_monic_taps(Law(65, 1)).ok());
  EXPECT_EQ(AccumulationError::InvalidTaps.message(), "expected a monic polynomial of supported positive order");
}

TEST(FilterResiduals, Table) {
  // Each residual is the law applied to one window of consecutive terms, so n terms and order k
  // give n - k residuals. Here each window gives -1 * 1 + 1 * 1 = 0.
  EXPECT_EQ(*filter_residuals(Terms{1, 1, 1, 1}, Law{-1, 1}), (Terms{0, 0, 0}));
  EXPECT_EQ(*filter_residuals(Terms{1, 1, 1, 1}, Law{-2, 1}), (Terms{-1, -1, -1}));
  // Three terms leave one window for order 2: 1 * 1 - 2 * 2 + 1 * 3 = 0.
  EXPECT_EQ(*filter_residuals(Terms{1, 2, 3}, Law{1, -2, 1}), (Terms{0}));
  // Two terms cannot fill a window of three, which is an error and not an empty result.
  EXPECT_EQ(filter_residuals(Terms{1, 2}, Law{1, -2, 1}).error(), AccumulationError::InvalidSamples);
  EXPECT_EQ(filter_residuals(Terms(4097, 0), Law{-1, 1}).error(), AccumulationError::InvalidSamples);
  EXPECT_EQ(filter_residuals(Terms(4096, 0), Law{-1, 1})->size(), 4095u);
  EXPECT_EQ(filter_residuals(Terms{1}, Law{1}).error(), AccumulationError::InvalidTaps);
  // MAX + MAX overflows although the third product brings the sum back.
  EXPECT_EQ(filter_residuals(Terms{I128_MAX, I128_MAX, -I128_MAX}, Law{1, 1, 1}).error(), AccumulationError::Overflow);
  EXPECT_EQ(AccumulationError::Overflow.message(), "recurrence arithmetic overflow");
}

TEST(RecurrencePowers, Table) {
  // The result lists the positions of the nonzero coefficients in rising order, the leading 1
  // included.
  EXPECT_EQ(*recurrence_powers(Law{0, 0, 1}), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(*recurrence_powers(Law{-1, 0, 1}), (std::vector<std::uint64_t>{0, 2}));
  EXPECT_EQ(*recurrence_powers(Law{3, -4, 1}), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(recurrence_powers(Law{1}).error(), AccumulationError::InvalidTaps);
}

TEST(MultiplyRecurrences, Table) {
  // The product is that of polynomials: (x - 1)(x - 1) = x^2 - 2x + 1, written from the constant
  // term up.
  EXPECT_EQ(*multiply_recurrences(Law{-1, 1}, Law{-1, 1}), (Law{1, -2, 1}));
  Law order32(33, 0), order33(34, 0);
  order32.back() = 1;
  order33.back() = 1;
  // Orders add, so 32 + 32 = 64 just fits and 33 + 32 = 65 does not.
  EXPECT_EQ(multiply_recurrences(order32, order32)->size(), 65u);
  EXPECT_EQ(multiply_recurrences(order33, order32).error(), AccumulationError::OrderLimit);
  EXPECT_EQ(multiply_recurrences(order32, Law{1, 2}).error(), AccumulationError::InvalidTaps);
  // The orders 33 and 39 would also exceed the limit together, but a factor that is not monic is
  // reported first.
  EXPECT_EQ(multiply_recurrences(order33, Law(40, 2)).error(), AccumulationError::InvalidTaps);
  // The constant term would be I128_MAX * 2.
  EXPECT_EQ(multiply_recurrences(Law{I128_MAX, 1}, Law{2, 1}).error(), AccumulationError::Overflow);
  EXPECT_EQ(AccumulationError::OrderLimit.message(), "product order exceeds limit");
}

TEST(SourceIdentifiers, Rule) {
  EXPECT_TRUE(valid_source_id("aZ09-./_"));
  EXPECT_TRUE(valid_source_id(std::string(128, 'a')));
  // The explicit length in std::string("a\0", 2) keeps the NUL byte, which a plain literal would
  // lose. The other entries are both wrong lengths, a space, a non-ASCII letter in two bytes, and
  // a plus sign.
  for (std::string id : {std::string(), std::string(129, 'a'), std::string("a b"), std::string("\xc3\xa9"),
                         std::string("a\0", 2), std::string("a+b")}) {
    EXPECT_FALSE(valid_source_id(id)) << id;
  }
}

TEST(RecurrenceMemory, InsertChecksInOrder) {
  const LawSet reference = {{"a", {-1, 1}}, {"b", {-2, 1}}};
  RecurrenceMemory memory;
  // Law{1} is invalid too, so this shows that the identifier is checked before the law.
  EXPECT_EQ(memory.insert_verified("a b", Law{1}, reference).error(), AccumulationError::InvalidSource);
  EXPECT_EQ(memory.insert_verified("a", Law{1}, reference).error(), AccumulationError::InvalidTaps);
  EXPECT_EQ(memory.insert_verified("a", Law{1, 2}, reference).error(), AccumulationError::InvalidTaps);
  // This law is in the reference, but under "b": a law has to match the entry of its own
  // identifier.
  EXPECT_EQ(memory.insert_verified("a", Law{-2, 1}, reference).error(), AccumulationError::Rejected);
  EXPECT_EQ(memory.insert_verified("c", Law{-1, 1}, reference).error(), AccumulationError::Rejected);
  ASSERT_TRUE(memory.insert_verified("a", Law{-1, 1}, reference).ok());
  // Storing the same law twice succeeds and leaves the size at 1.
  ASSERT_TRUE(memory.insert_verified("a", Law{-1, 1}, reference).ok());
  EXPECT_EQ(memory.size(), 1u);
  // Another law for a stored identifier conflicts, even one the reference holds.
  const LawSet other = {{"a", {-3, 1}}};
  EXPECT_EQ(memory.insert_verified("a", Law{-3, 1}, other).error(), AccumulationError::Conflict);
  // The refused insertion left the first law in place.
  EXPECT_EQ(*memory.get("a"), (Law{-1, 1}));
  EXPECT_EQ(memory.get("b"), nullptr);
}

// The sorted storage of laws against an ordered map given the same
// additions: right, wrong and end hints, repeated names, indexing, and
// every lookup, including names near, between and past the stored ones.
template <class Map>
bool same_entries(const LawSet& laws, const Map& map) {
  // Both sequences are walked in step, so this also compares their order and length, not just
  // their contents.
  return std::ranges::equal(laws, map, [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; });
}

TEST(LawSet, AgreesWithAnOrderedMap) {
  std::mt19937_64 random(107);
  auto random_name = [&random] {
    static constexpr char ALPHABET[] = "ab0_";
    // Names of 0 to 3 letters from an alphabet of 4 allow only 1 + 4 + 16 + 64 = 85 names, so the
    // 120 steps of a round must repeat some.
    std::string name(random() % 4, 'a');
    // The subtraction leaves out the literal's terminating NUL.
    for (char& c : name) c = ALPHABET[random() % (sizeof ALPHABET - 1)];
    return name;
  };
  for (int round = 0; round < 40; ++round) {
    LawSet laws;
    std::map<std::string, Law, std::less<>> reference;
    for (int step = 0; step < 120; ++step) {
      const std::string name = random_name();
      // The step number makes the laws of different steps differ, so overwriting a stored law
      // shows up in the comparison.
      const Law law{static_cast<i128>(step), 1};
      switch (random() % 4) {
        case 0: {
          auto [entry, added] = laws.emplace(name, law);
          auto [expected, expected_added] = reference.emplace(name, law);
          ASSERT_EQ(added, expected_added);
          ASSERT_EQ(entry->second, expected->second);
          break;
        }
        case 1: {
          // The right place for a new name, as a caller filling in order gives.
          auto entry = laws.emplace_hint(laws.lower_bound(name), name, law);
          // std::map::emplace returns the entry that holds the name whether or not it was just
          // added, so this compares with the law that must survive.
          ASSERT_EQ(entry->second, reference.emplace(name, law).first->second);
          break;
        }
        case 2: {
          // The remainder runs from 0 to size() inclusive, which covers the end hint and avoids a
          // division by zero while the set is empty. The position has nothing to do with the name,
          // so the hint is often wrong and must affect neither order nor result.
          auto hint = std::next(laws.begin(), static_cast<std::ptrdiff_t>(random() % (laws.size() + 1)));
          auto entry = laws.emplace_hint(hint, name, law);
          ASSERT_EQ(entry->first, name);
          ASSERT_EQ(entry->second, reference.emplace(name, law).first->second);
          break;
        }
        default:
          // Indexing starts a missing name with an empty law and otherwise extends the stored one,
          // so both containers must agree on which case applies.
          laws[name].push_back(step);
          reference[name].push_back(step);
      }
      ASSERT_TRUE(same_entries(laws, reference)) << round << " " << step;
    }
    for (int probe = 0; probe < 60; ++probe) {
      const std::string name = random_name();
      auto expected = reference.find(name);
      auto found = laws.find(name);
      ASSERT_EQ(found == laws.end(), expected == reference.end()) << name;
      if (found != laws.end()) {
        EXPECT_EQ(found->second, expected->second);
      }
      // The starting index may be as large as size() + 1, past the end, and the answer must still
      // be that of find.
      EXPECT_EQ(laws.find_near(name, random() % (laws.size() + 2)), found) << name;
      EXPECT_EQ(laws.contains(name), reference.contains(name));
      // Iterators of two containers cannot be compared, so the positions are compared as distances
      // from the start. std::as_const gives begin() the const iterator type, as std::distance
      // takes two iterators of one type.
      EXPECT_EQ(std::distance(std::as_const(laws).begin(), laws.lower_bound(name)),
                std::distance(reference.begin(), reference.lower_bound(name)));
    }
  }
  // A list with a repeated name keeps its first law, as a map would.
  const LawSet listed = {{"b", {-2, 1}}, {"a", {-1, 1}}, {"b", {-3, 1}}};
  EXPECT_TRUE(same_entries(listed, std::map<std::string, Law>{{"a", {-1, 1}}, {"b", {-2, 1}}}));
}

std::string source_name(int i) { return std::string("s").append(std::to_string(i)); }

TEST(RecurrenceMemory, CapacityLetsStoredLawsThrough) {
  LawSet reference;
  RecurrenceMemory memory;
  // The reference holds 1025 names, so the insertion of the last one can fail only for lack of
  // room.
  for (int i = 0; i <= 1024; ++i) reference[source_name(i)] = {-1, 1};
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(memory.insert_verified(source_name(i), Law{-1, 1}, reference).ok());
  EXPECT_EQ(memory.insert_verified("s1024", Law{-1, 1}, reference).error(), AccumulationError::Capacity);
  // A full memory still accepts a law it already stores, since nothing has to be added.
  EXPECT_TRUE(memory.insert_verified("s7", Law{-1, 1}, reference).ok());
  EXPECT_EQ(memory.size(), 1024u);
}

TEST(Snapshot, StatedEncoding) {
  RecurrenceMemory memory;
  ASSERT_TRUE(memory.insert_verified("s", Law{-1, 1}, LawSet{{"s", {-1, 1}}}).ok());
  Bytes expected = header(1);
  append_entry(expected, "s");
  // The whole snapshot is 7 + 2 + 1 + 16 = 26 bytes.
  EXPECT_EQ(memory.encode(), expected);
  EXPECT_EQ(RecurrenceMemory().encode(), header(0));
}

TEST(Snapshot, StructuralChecks) {
  const SourceNames names = {"a", "a0", "b"};
  // Reduces both outcomes to text, so a table row can expect "ok" or an error message.
  auto verdict = [&](const Bytes& bytes) {
    auto decoded = RecurrenceMemory::decode_for_sources(bytes, names);
    return decoded.ok() ? std::string("ok") : decoded.error().message();
  };
  const std::string invalid = "invalid recurrence snapshot";
  EXPECT_EQ(verdict(header(0)), "ok");
  Bytes extra = header(0);
  extra.push_back(0);
  EXPECT_EQ(verdict(extra), invalid);
  const Bytes empty = header(0);
  // Five bytes end before the count, and six end in the middle of it.
  EXPECT_EQ(verdict(Bytes(empty.begin(), empty.begin() + 5)), invalid);
  EXPECT_EQ(verdict(Bytes(empty.begin(), empty.begin() + 6)), invalid);
  EXPECT_EQ(verdict(Bytes{}), invalid);
  Bytes version = header(0);
  version[4] = 2;
  EXPECT_EQ(verdict(version), invalid);
  EXPECT_EQ(verdict(header(1025)), invalid);
  struct Case {
    std::vector<std::pair<std::string, std::uint8_t>> entries;
    std::string expected;
  };
  // Identifiers must rise strictly, which refuses both "b" before "a" and a repeated "a"; "a"
  // before "a0" passes because a prefix sorts first. Orders 0 and 65 lie just outside the range 1
  // to 64.
  const Case cases[] = {
      {{{"a", 1}}, "ok"},
      {{{"a", 0}}, invalid},
      {{{"a", 65}}, invalid},
      {{{"", 1}}, invalid},
      {{{"a b", 1}}, invalid},
      {{{"\xff", 1}}, invalid},
      {{{"b", 1}, {"a", 1}}, invalid},
      {{{"a", 1}, {"a", 1}}, invalid},
      {{{"a", 1}, {"a0", 1}}, "ok"},
      // Decodes, but "c" is not a source.
      {{{"a", 1}, {"c", 1}}, "source recurrence failed verification"},
  };
  for (const Case& c : cases) {
    Bytes bytes = header(static_cast<std::uint16_t>(c.entries.size()));
    for (const auto& [id, order] : c.entries) append_entry(bytes, id, order);
    EXPECT_EQ(verdict(bytes), c.expected) << ::testing::PrintToString(bytes);
  }
  // A truncated coefficient.
  Bytes truncated = header(1);
  append_entry(truncated, "a");
  truncated.pop_back();
  EXPECT_EQ(verdict(truncated), invalid);
  // A damaged later entry wins over an earlier rejected one.
  Bytes damaged = header(2);
  append_entry(damaged, "a");
  append_entry(damaged, "b", 0);
  // The empty reference would reject "a", yet the bad order of the second entry decides the error,
  // so the structure of the whole snapshot counts before any law is compared.
  EXPECT_EQ(RecurrenceMemory::decode_checked(damaged, LawSet{}).error(), AccumulationError::InvalidSnapshot);
  Bytes fine = header(1);
  append_entry(fine, "a");
  EXPECT_EQ(RecurrenceMemory::decode_checked(fine, LawSet{}).error(), AccumulationError::Rejected);
  EXPECT_EQ(RecurrenceMemory::decode_checked(fine, LawSet{{"a", {-2, 1}}}).error(), AccumulationError::Rejected);
  // The reference may hold more than the snapshot: "z" has no entry and is no error.
  EXPECT_TRUE(RecurrenceMemory::decode_checked(fine, LawSet{{"a", {-1, 1}}, {"z", {0, 1}}}).ok());
}

LawSet random_laws(std::mt19937_64& random, std::size_t count) {
  static constexpr char ALPHABET[] = "ABCXYZabcxyz0189-./_";
  LawSet laws;
  // Counts stored laws, not draws, because emplace drops a repeated name.
  while (laws.size() < count) {
    // About one name in eight may be as long as 128 bytes, the others have at most 6. The laws
    // below mix orders up to 64 with orders of at most 4 in the same way.
    std::string id(1 + random() % (random() % 8 == 0 ? 128 : 6), 'a');
    for (char& c : id) c = ALPHABET[random() % (sizeof ALPHABET - 1)];
    Law law(2 + random() % (random() % 8 == 0 ? 64 : 4));
    // Joins two draws into 128 bits and shifts them right with the sign kept, by 0 to 126 places,
    // so the coefficients range from tiny to full width in both signs.
    for (i128& c : law) c = static_cast<i128>(static_cast<u128>(random()) << 64 | random()) >> (random() % 127);
    law.back() = 1;
    laws.emplace(std::move(id), std::move(law));
  }
  return laws;
}

RecurrenceMemory memory_of(const LawSet& laws) {
  RecurrenceMemory memory;
  for (const auto& [id, law] : laws) {
    // Throws because GoogleTest's ASSERT macros work only in functions that return void.
    if (!memory.insert_verified(id, law, laws).ok()) throw InternalFault("insert failed");
  }
  return memory;
}

TEST(Snapshot, RoundTripsOfRandomMemories) {
  std::mt19937_64 random(104);
  for (std::size_t count : {0, 1, 2, 5, 40, 300, 1024}) {
    LawSet laws = random_laws(random, count);
    RecurrenceMemory memory = memory_of(laws);
    Bytes bytes = memory.encode();
    ASSERT_LE(bytes.size(), MAX_SNAPSHOT_SIZE);
    auto decoded = RecurrenceMemory::decode_checked(bytes, laws);
    ASSERT_TRUE(decoded.ok()) << count;
    EXPECT_EQ(*decoded, memory);
    EXPECT_EQ(decoded->encode(), bytes);
  }
  // The largest memory: 1024 identifiers of 128 bytes with laws of order 64.
  LawSet largest;
  for (int i = 0; i < 1024; ++i) {
    // Five digits and 123 underscores make exactly 128 bytes.
    std::string id = std::to_string(10000 + i).append(123, '_');
    Law law(65, I128_MIN);
    law.back() = 1;
    largest.emplace(id, law);
  }
  Bytes bytes = memory_of(largest).encode();
  // The size is 7 + 1024 * (2 + 128 + 64 * 16) = 1181703 bytes, so the limit is exact and not
  // merely an upper bound.
  EXPECT_EQ(bytes.size(), MAX_SNAPSHOT_SIZE);
  EXPECT_EQ(RecurrenceMemory::decode_checked(bytes, largest)->laws(), largest);
}

// Insertion in any order gives the memory of sorted insertion, and its
// encoding is the stated layout, assembled here field by field.
TEST(Snapshot, EncodingOfMemoriesFilledInAnyOrder) {
  std::mt19937_64 random(106);
  for (std::size_t count : {1, 2, 7, 60, 1024}) {
    const LawSet laws = random_laws(random, count);
    // The pointers stay valid because laws is const and outlives them; shuffling them leaves the
    // set itself sorted.
    std::vector<const LawSet::value_type*> order;
    for (const auto& entry : laws) order.push_back(&entry);
    std::shuffle(order.begin(), order.end(), random);
    RecurrenceMemory memory;
    for (const auto* entry : order) ASSERT_TRUE(memory.insert_verified(entry->first, entry->second, laws).ok());
    // A stored identifier in the middle: its own law again, then another one.
    const auto& [id, law] = *order[order.size() / 2];
    ASSERT_TRUE(memory.insert_verified(id, law, laws).ok());
    Law other = law;
    // Flips the lowest bit of c_0. The order is at least 1, so the leading 1 is untouched and the
    // law stays valid.
    other.front() ^= 1;
    // The reference does not hold this law either, but the clash with the stored law is reported
    // first.
    EXPECT_EQ(memory.insert_verified(id, other, laws).error(), AccumulationError::Conflict);
    EXPECT_EQ(memory, memory_of(laws));

    Bytes expected = header(static_cast<std::uint16_t>(count));
    for (const auto& [name, taps] : laws) {
      expected.push_back(static_cast<std::uint8_t>(name.size()));
      expected.push_back(static_cast<std::uint8_t>(taps.size() - 1));
      expected.insert(expected.end(), name.begin(), name.end());
      // Stops before the leading 1, which the order byte already implies.
      for (std::size_t j = 0; j + 1 < taps.size(); ++j) {
        // Low byte first: -2 becomes 0xfe followed by fifteen bytes of 0xff.
        for (int byte = 0; byte < 16; ++byte) expected.push_back(static_cast<std::uint8_t>(static_cast<u128>(taps[j]) >> (8 * byte)));
      }
    }
    EXPECT_EQ(memory.encode(), expected) << count;
  }
}

TEST(Snapshot, EverySingleByteChangeIsRefused) {
  std::mt19937_64 random(105);
  const LawSet laws = random_laws(random, 6);
  const RecurrenceMemory memory = memory_of(laws);
  const Bytes bytes = memory.encode();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (int delta : {1, 0x80, 0xff}) {
      Bytes changed = bytes;
      // The sum wraps within a byte, so 0xff acts as -1 and no delta leaves the byte as it was.
      // The low count byte 6, for example, becomes 7, 134 or 5, which no longer matches the six
      // entries that follow.
      changed[i] = static_cast<std::uint8_t>(changed[i] + delta);
      auto decoded = RecurrenceMemory::decode_checked(changed, laws);
      // Either refused, or (a changed coefficient) a different memory.
      if (decoded.ok()) {
        EXPECT_NE(*decoded, memory) << i;
      }
      // A change of a stored coefficient is caught by the reference check.
      EXPECT_FALSE(decoded.ok()) << i;
    }
  }
}

}  // namespace
}  // namespace quorvatrine::accumulation
