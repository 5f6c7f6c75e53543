// The bounded parse against the plain reference reader of
// reference_parser.hpp: on every committed fuzz input of the parse, on the
// test fixtures, on random canonical documents and on many mutations of all
// of them, both must answer the same value or the same error, under the
// default limits and under budgets cut to a little below each document's
// own byte, depth and node counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "builders.hpp"
#include "lib.hpp"
#include "mutator.hpp"
#include "reference_parser.hpp"

namespace quorvatrine::verifier::wire {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> files_under(const fs::path& directory) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> files;
  for (const fs::path& path : paths) files.push_back(::quorvatrine::testing::read_fixture(path));
  return files;
}

using testing::with_budgets;

// The limits each input is parsed under: the default ones, a node budget
// above the ceiling (which the parse must still bound by the default scan),
// and budgets at and just below small counts, which meet most inputs' own.
std::vector<Limits> limits_for(std::string_view input) {
  std::vector<Limits> all = {Limits::DEFAULT, with_budgets(2 * MAX_WIRE_BYTES, MAX_DEPTH, MAX_NODES + 1)};
  for (std::size_t depth : {0, 1, 2, 4}) all.push_back(with_budgets(MAX_WIRE_BYTES, depth, MAX_NODES));
  for (std::size_t nodes : {1, 2, 3, 7, 20}) all.push_back(with_budgets(MAX_WIRE_BYTES, MAX_DEPTH, nodes));
  if (!input.empty()) all.push_back(with_budgets(input.size() - 1, MAX_DEPTH, MAX_NODES));
  return all;
}

// Counts the inputs the parse accepted, so that a table of inputs that all
// fail early cannot pass unnoticed.
std::size_t expect_same_answers(std::string_view input) {
  std::size_t accepted = 0;
  for (const Limits& limits : limits_for(input)) {
    Result<Value> fast = parse(input, limits), plain = reference::parse(input, limits);
    EXPECT_EQ(fast.ok(), plain.ok()) << ::testing::PrintToString(std::string(input));
    if (fast.ok() && plain.ok()) {
      EXPECT_TRUE(*fast == *plain) << ::testing::PrintToString(std::string(input));
      ++accepted;
    } else if (!fast.ok() && !plain.ok()) {
      EXPECT_EQ(debug_text(fast.error()), debug_text(plain.error())) << ::testing::PrintToString(std::string(input));
    }
  }
  return accepted;
}

// A random value within the default limits: texts with escapes, control
// bytes, the delete byte and multibyte characters; integers near the
// safe and the 64-bit bounds; keys that share prefixes.
class RandomValues {
 public:
  explicit RandomValues(unsigned seed) : random_(seed) {}

  Value value(std::size_t depth) {
    std::size_t kind = pick(depth >= 5 ? 3 : 5);
    switch (kind) {
      case 0: return nullptr;
      case 1: return integer();
      case 2: return text();
      case 3: {
        Value::Array elements;
        for (std::size_t n = pick(5); n > 0; --n) elements.push_back(value(depth + 1));
        return elements;
      }
      default: {
        Object members;
        for (std::size_t n = pick(5); n > 0; --n) {
          std::string key = text();  // drawn before the value, with every compiler
          members.insert(key, value(depth + 1));
        }
        return members;
      }
    }
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  Value integer() {
    static constexpr long long EDGES[] = {0, 1, -1, 9, 10, -10, 4'294'967'295LL, 9'007'199'254'740'991LL,
                                          -9'007'199'254'740'991LL};
    return EDGES[pick(std::size(EDGES))];
  }

  std::string text() {
    static const std::string PIECES[] = {"a", "ab", "b", "Z", "rule", "1/2", "-3", "\"", "\\", "/", "\b", "\t", "\n",
                                         "\f", "\r", std::string(1, '\0'), "\x01", "\x1f", "\x7f", "\xc3\xa9",
                                         "\xe2\x82\xac", "\xf0\x9f\x98\x80", "sixteen-byte-key", "0123456789"};
    std::string out;
    for (std::size_t n = pick(4); n > 0; --n) out += PIECES[pick(std::size(PIECES))];
    return out;
  }

  std::mt19937 random_;
};

TEST(ParseDifferential, CommittedFuzzInputsAndFixtures) {
  const fs::path root = VERIFIER_PACKAGE_ROOT;
  std::size_t accepted = 0;
  for (const fs::path& directory : {root / "fuzz" / "corpus" / "wire", root / "tests" / "fixtures", root / "examples"})
    for (const std::string& input : files_under(directory)) accepted += expect_same_answers(input);
  EXPECT_GT(accepted, 100u);
}

TEST(ParseDifferential, RandomDocumentsAndTheirMutations) {
  RandomValues values(20240611);
  std::vector<std::string> seeds = files_under(fs::path(VERIFIER_PACKAGE_ROOT) / "tests" / "fixtures");
  for (int i = 0; i < 300; ++i) {
    std::string bytes = *canonical_bytes(values.value(0));
    ASSERT_TRUE(expect_same_answers(bytes) > 0) << bytes;
    seeds.push_back(std::move(bytes));
  }
  // Tokens that make an input almost canonical: other gaps, other escapes of
  // the same bytes, values just past the bounds.
  const std::vector<std::string> tokens = {
      " ", "\n", "\t", "\r\n", "\n  ", "  ", ",", ",\n  ", ": ", ":", "[]", "{}", "[\n]", "\"",
      "\\/", "\\u0041", "\\u001F", "\\u001f", "\\u000a", "\\n", "\\u00e9", "\\ud83d\\ude00",
      "-0", "01", "1.5", "true", "null", "9007199254740992", "18446744073709551616",
      "\"a\": 1", "\xc3", "\xff"};
  ::quorvatrine::testing::Mutator mutator(7, seeds, tokens);
  std::size_t accepted = 0;
  for (int i = 0; i < 6000; ++i) accepted += expect_same_answers(mutator.next());
  EXPECT_GT(accepted, 100u);
}

}  // namespace
}  // namespace quorvatrine::verifier::wire
