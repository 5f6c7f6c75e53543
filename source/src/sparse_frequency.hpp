// Frequency keys: a positive rational stored as its prime factorisation,
// only the primes with a nonzero integer exponent listed, in strictly
// ascending order; the empty key is 1.
//
// A key is validated under a trial-division budget that the caller shares
// across keys, two keys multiply by merging their terms into a caller
// buffer, and the first pair of equal keys in a list is found under a
// comparison budget. The duplicate search answers exactly as the plain
// pairwise search would, budget failures included; for 64 to 256 keys and a
// budget of at least count · floor(log2 count) it sorts instead of comparing
// every pair. Nothing is allocated and no rational arithmetic is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"

namespace quorvatrine {
namespace sparse_frequency {

// One prime power prime^exponent.
struct FrequencyTerm {
  std::uint64_t prime = 0;
  std::int64_t exponent = 0;
  friend bool operator==(const FrequencyTerm&, const FrequencyTerm&) = default;
};

using Key = std::span<const FrequencyTerm>;

}  // namespace sparse_frequency

// A count that was needed and the most that was allowed.
struct FrequencyTermLimit {
  std::uint64_t required;
  std::uint64_t maximum;
  auto fields() const { return std::tuple(debug::field("required", required), debug::field("maximum", maximum)); }
  friend bool operator==(const FrequencyTermLimit&, const FrequencyTermLimit&) = default;
};

// The position of a term within its key, from 0.
struct FrequencyPosition {
  std::uint64_t index;
  auto fields() const { return std::tuple(debug::field("index", index)); }
  friend bool operator==(const FrequencyPosition&, const FrequencyPosition&) = default;
};

// An output slice shorter than the product.
struct FrequencyShortfall {
  std::uint64_t required;
  std::uint64_t available;
  auto fields() const {
    return std::tuple(debug::field("required", required), debug::field("available", available));
  }
  friend bool operator==(const FrequencyShortfall&, const FrequencyShortfall&) = default;
};

// The prime whose exponents did not add within 64 bits.
struct FrequencyPrime {
  std::uint64_t prime;
  auto fields() const { return std::tuple(debug::field("prime", prime)); }
  friend bool operator==(const FrequencyPrime&, const FrequencyPrime&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(FrequencyError, TermLimit, ZeroExponent, UnorderedPrime, NonPrime, TrialBudget, ComparisonBudget,
                 InsufficientWorkspace, ExponentOverflow, SizeOverflow);
}  // namespace kinds

// The error of frequency keys; its debug text names the variant and its
// fields: TermLimit { required: 2, maximum: 1 }.
class FrequencyError
    : public errors::Variant<kinds::FrequencyError, FrequencyTermLimit, FrequencyPosition, FrequencyPosition,
                             FrequencyPosition, errors::None, errors::None, FrequencyShortfall, FrequencyPrime,
                             errors::None> {
 public:
  using Kind = kinds::FrequencyError;
  using Variant::Variant;

  static FrequencyError term_limit(std::uint64_t required, std::uint64_t maximum) {
    return make<FrequencyError, Kind::TermLimit>(FrequencyTermLimit{required, maximum});
  }
  static FrequencyError zero_exponent(std::uint64_t index) {
    return make<FrequencyError, Kind::ZeroExponent>(FrequencyPosition{index});
  }
  static FrequencyError unordered_prime(std::uint64_t index) {
    return make<FrequencyError, Kind::UnorderedPrime>(FrequencyPosition{index});
  }
  static FrequencyError non_prime(std::uint64_t index) {
    return make<FrequencyError, Kind::NonPrime>(FrequencyPosition{index});
  }
  static FrequencyError trial_budget() { return make<FrequencyError, Kind::TrialBudget>(); }
  static FrequencyError comparison_budget() { return make<FrequencyError, Kind::ComparisonBudget>(); }
  static FrequencyError insufficient_workspace(std::uint64_t required, std::uint64_t available) {
    return make<FrequencyError, Kind::InsufficientWorkspace>(FrequencyShortfall{required, available});
  }
  static FrequencyError exponent_overflow(std::uint64_t prime) {
    return make<FrequencyError, Kind::ExponentOverflow>(FrequencyPrime{prime});
  }
  static FrequencyError size_overflow() { return make<FrequencyError, Kind::SizeOverflow>(); }

  // "frequency needs 2 terms, limit is 1", "zero exponent at frequency position 0", ...
  std::string message() const;

  friend bool operator==(const FrequencyError&, const FrequencyError&) = default;
};

namespace sparse_frequency {

// The key itself when it has at most max_terms terms, no zero exponent,
// strictly ascending primes and every prime a prime number; checked term by
// term in that order. Each trial division takes one unit of `trial_budget`,
// which the caller shares across keys (TrialBudget when a trial finds it
// empty); a failure leaves the units of the trials made taken.
Result<Key, FrequencyError> validate_frequency(Key key, std::uint64_t max_terms, std::uint64_t& trial_budget);

// The product key of two valid keys, written at the front of `output`:
// equal primes add their exponents and vanish at zero. Every check
// (SizeOverflow, ExponentOverflow, TermLimit, then InsufficientWorkspace)
// runs before the first write; a failure writes nothing.
Result<Key, FrequencyError> product_into(Key left, Key right, std::uint64_t max_terms,
                                         std::span<FrequencyTerm> output);

// Positions (first, second), first below second, of two equal keys.
using DuplicatePair = std::pair<std::size_t, std::size_t>;

// The first equal pair met by a pairwise search (least second position, then
// least first), which compares (first, second) for second =
// 0, 1, ... and first = 0 … second − 1, one budget unit per comparison that
// finds no pair; ComparisonBudget when a comparison meets an empty budget.
// So finding (f, s) needs a budget of s(s − 1)/2 + f + 1 and a search
// without a find count(count − 1)/2.
Result<std::optional<DuplicatePair>, FrequencyError> find_duplicate(std::span<const Key> keys, std::uint64_t budget);

// The same answer by sorting: the first 16 keys are compared pairwise, then
// the positions are sorted by key (terms compared lexicographically, a
// proper prefix first, equal keys by position) and the first equal pair is
// read from neighbours; the budget is then held against the pairwise cost of
// that answer. More than 256 keys are searched pairwise.
Result<std::optional<DuplicatePair>, FrequencyError> find_duplicate_sorted(std::span<const Key> keys,
                                                                           std::uint64_t budget);

}  // namespace sparse_frequency
}  // namespace quorvatrine
