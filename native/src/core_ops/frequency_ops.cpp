#include "core_ops/frequency_ops.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core_ops/readers.hpp"
#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::core_ops {
namespace {

using sparse_frequency::FrequencyTerm;
using sparse_frequency::Key;

constexpr std::size_t MAX_KEYS = 64;
constexpr std::size_t MAX_KEY_TERMS = 32;
constexpr std::uint64_t MAX_PRIME = 65535;
constexpr std::int64_t MAX_EXPONENT_MAGNITUDE = 1000000;
// Enough for 64 keys of 32 primes below 65536 (127 trials each at most).
constexpr std::uint64_t TRIAL_BUDGET = 262144;
// Enough for the 2016 comparisons of 64 keys.
constexpr std::uint64_t COMPARISON_BUDGET = 4096;

// A JSON integer of magnitude at most MAX_EXPONENT_MAGNITUDE, read from its
// decimal text.
std::optional<std::int64_t> signed_exponent(const json::Value& value) {
  const std::string* text = value.number_text();
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  if (digits.starts_with('-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  auto parsed = int128::parse_i128(*text);
  if (!parsed || int128::magnitude(*parsed) > static_cast<u128>(MAX_EXPONENT_MAGNITUDE)) return std::nullopt;
  return static_cast<std::int64_t>(*parsed);
}

// [prime, exponent]: the list checks, then the prime, then the exponent.
Result<FrequencyTerm, OperationError> read_term(const json::Value& value) {
  const json::Array* pair = QUORVATRINE_TRY(expect_list(value, 2));
  if (pair->size() < 2) return message_failure("expected [prime,exponent]");
  std::uint64_t prime = QUORVATRINE_TRY(parse_bounded_nonnegative((*pair)[0], MAX_PRIME));
  std::optional<std::int64_t> exponent = signed_exponent((*pair)[1]);
  if (!exponent) return message_failure("invalid signed exponent");
  return FrequencyTerm{prime, *exponent};
}

Result<std::vector<FrequencyTerm>, OperationError> read_key(const json::Value& value) {
  return parse_list(value, MAX_KEY_TERMS, read_term);
}

// Multiplies `keys` together by halving the list; one key is returned as it
// is. Each half writes its product into `spare`, the left one from the start
// and the right one just past the left one's terms, borrowing `into` as its
// scratch; the two are then merged into `into`, so a merge never overwrites
// what it reads.
Result<Key, FrequencyError> balanced_product(std::span<const Key> keys, std::span<FrequencyTerm> into,
                                             std::span<FrequencyTerm> spare) {
  if (keys.size() == 1) return keys[0];
  auto terms = [](std::span<const Key> part) {
    std::size_t total = 0;
    for (Key key : part) total += key.size();  // within the caller's checked total
    return total;
  };
  const std::size_t half = keys.size() / 2;
  const std::size_t left_terms = terms(keys.first(half));
  const std::size_t right_terms = terms(keys.subspan(half));
  Key left = QUORVATRINE_TRY(balanced_product(keys.first(half), spare.first(left_terms), into.first(left_terms)));
  Key right = QUORVATRINE_TRY(balanced_product(keys.subspan(half), spare.subspan(left_terms, right_terms),
                                               into.subspan(left_terms, right_terms)));
  const std::size_t total = left_terms + right_terms;
  return sparse_frequency::product_into(left, right, total, into.first(total));
}

json::Value duplicate_json(const std::optional<sparse_frequency::DuplicatePair>& pair) {
  if (!pair) return json::Value();
  return json::Array{pair->first, pair->second};
}

json::Array key_json(Key key) {
  json::Array terms;
  terms.reserve(key.size());
  for (const FrequencyTerm& term : key) terms.push_back(json::Array{term.prime, term.exponent});
  return terms;
}

}  // namespace

std::size_t total_key_terms(std::span<const std::vector<FrequencyTerm>> keys) {
  std::size_t total = 0;
  for (const auto& key : keys) {
    std::optional<std::size_t> sum = sizes::sum(total, key.size());
    if (!sum) throw InternalFault("frequency key terms overflow a machine word");
    total = *sum;
  }
  return total;
}

OperationResult sparse_frequency(const json::Object& arguments) {
  std::vector<std::vector<FrequencyTerm>> keys =
      QUORVATRINE_TRY(parse_list(arguments.get("keys"), MAX_KEYS, read_key));
  if (keys.empty()) return message_failure("expected frequency keys");

  std::uint64_t trial_budget = TRIAL_BUDGET;
  std::vector<Key> validated;
  validated.reserve(keys.size());
  for (const auto& key : keys) {
    Key valid = QUORVATRINE_TRY(sparse_frequency::validate_frequency(key, MAX_KEY_TERMS, trial_budget));
    validated.push_back(valid);
  }
  auto duplicate = QUORVATRINE_TRY(sparse_frequency::find_duplicate(validated, COMPARISON_BUDGET));

  const std::size_t total = total_key_terms(keys);
  std::vector<FrequencyTerm> product_buffer(total);
  std::vector<FrequencyTerm> spare_buffer(total);
  Key product = QUORVATRINE_TRY(balanced_product(validated, product_buffer, spare_buffer));

  return json::Value(json::Object{
      {"duplicate", duplicate_json(duplicate)},
      {"product", key_json(product)},
  });
}

}  // namespace quorvatrine::core_ops
