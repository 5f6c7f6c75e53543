#include "sparse_frequency.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {

std::string FrequencyError::message() const {
  auto decimal = [](std::uint64_t value) { return std::to_string(value); };
  switch (kind()) {
    case Kind::TermLimit: {
      const auto& limit = get<Kind::TermLimit>();
      return "frequency needs " + decimal(limit.required) + " terms, limit is " + decimal(limit.maximum);
    }
    case Kind::ZeroExponent:
      return "zero exponent at frequency position " + decimal(get<Kind::ZeroExponent>().index);
    case Kind::UnorderedPrime:
      return "prime bases are not strictly ascending at position " + decimal(get<Kind::UnorderedPrime>().index);
    case Kind::NonPrime:
      return "invalid prime at frequency position " + decimal(get<Kind::NonPrime>().index);
    case Kind::TrialBudget:
      return "prime validation trial budget exhausted";
    case Kind::ComparisonBudget:
      return "frequency comparison budget exhausted";
    case Kind::InsufficientWorkspace: {
      const auto& shortfall = get<Kind::InsufficientWorkspace>();
      return "frequency output needs " + decimal(shortfall.required) + " entries, got " +
             decimal(shortfall.available);
    }
    case Kind::ExponentOverflow:
      return "exponent overflow for prime " + decimal(get<Kind::ExponentOverflow>().prime);
    case Kind::SizeOverflow:
      return "frequency size overflow";
  }
  throw InternalFault("unknown FrequencyError");
}

namespace sparse_frequency {
namespace {

// Whether `number` is prime by trial division with the odd divisors up to
// its square root, one budget unit each.
Result<bool, FrequencyError> is_prime(std::uint64_t number, std::uint64_t& trial_budget) {
  if (number == 2) return true;
  if (number < 2 || number % 2 == 0) return false;
  if (number < 9) return true;  // 3, 5, 7
  for (std::uint64_t divisor = 3; divisor <= number / divisor; divisor += 2) {
    if (trial_budget == 0) return fail(FrequencyError::trial_budget());
    --trial_budget;
    if (number % divisor == 0) return false;
  }
  return true;
}

// Merges two valid keys by ascending prime, handing each product term to
// `emit`; answers the number of terms, or the first exponent overflow.
template <class Emit>
Result<std::size_t, FrequencyError> merge(Key left, Key right, Emit emit) {
  std::size_t count = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  auto take = [&](const FrequencyTerm& term) {
    emit(count, term);
    ++count;
  };
  while (i < left.size() && j < right.size()) {
    if (left[i].prime < right[j].prime) {
      take(left[i++]);
    } else if (right[j].prime < left[i].prime) {
      take(right[j++]);
    } else {
      const i128 exponent = i128{left[i].exponent} + right[j].exponent;
      if (!int128::fits_64(exponent)) return fail(FrequencyError::exponent_overflow(left[i].prime));
      if (exponent != 0) take(FrequencyTerm{left[i].prime, static_cast<std::int64_t>(exponent)});
      ++i;
      ++j;
    }
  }
  for (; i < left.size(); ++i) take(left[i]);
  for (; j < right.size(); ++j) take(right[j]);
  return count;
}

// Terms compared by prime, then exponent; a proper prefix first.
bool key_less(Key a, Key b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](const FrequencyTerm& x, const FrequencyTerm& y) {
                                        return x.prime != y.prime ? x.prime < y.prime : x.exponent < y.exponent;
                                      });
}

bool keys_equal(Key a, Key b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// The pairwise search over keys[0 .. count), taking units from `budget`.
Result<std::optional<DuplicatePair>, FrequencyError> pairwise(std::span<const Key> keys, std::uint64_t& budget) {
  for (std::size_t second = 0; second < keys.size(); ++second) {
    for (std::size_t first = 0; first < second; ++first) {
      if (budget == 0) return fail(FrequencyError::comparison_budget());
      if (keys_equal(keys[first], keys[second])) return std::optional<DuplicatePair>(DuplicatePair{first, second});
      --budget;
    }
  }
  return std::optional<DuplicatePair>();
}

// What the pairwise search spends to find (first, second): every pair
// before it, then that comparison.
u128 cost_to_find(const DuplicatePair& pair) {
  u128 second = pair.second;
  return second * (second - 1) / 2 + pair.first + 1;
}

// What the pairwise search spends on count keys without a find.
u128 cost_of_all_pairs(std::size_t count) {
  u128 n = count;
  return n * (n - 1) / 2;
}

// The keys the pre-scan of the sorted search compares pairwise.
constexpr std::size_t PRESCAN_KEYS = 16;
// The most keys the sorted search orders, with its index array on the stack.
constexpr std::size_t MAX_SORTED_KEYS = 256;
// The fewest keys for which find_duplicate sorts.
constexpr std::size_t MIN_SORTED_ROUTE = 64;

}  // namespace

Result<Key, FrequencyError> validate_frequency(Key key, std::uint64_t max_terms, std::uint64_t& trial_budget) {
  if (key.size() > max_terms) return fail(FrequencyError::term_limit(key.size(), max_terms));
  for (std::size_t i = 0; i < key.size(); ++i) {
    const FrequencyTerm& term = key[i];
    if (term.exponent == 0) return fail(FrequencyError::zero_exponent(i));
    if (i > 0 && term.prime <= key[i - 1].prime) return fail(FrequencyError::unordered_prime(i));
    bool prime = QUORVATRINE_TRY(is_prime(term.prime, trial_budget));
    if (!prime) return fail(FrequencyError::non_prime(i));
  }
  return key;
}

Result<Key, FrequencyError> product_into(Key left, Key right, std::uint64_t max_terms,
                                         std::span<FrequencyTerm> output) {
  if (!sizes::sum(left.size(), right.size())) return fail(FrequencyError::size_overflow());
  std::size_t count = QUORVATRINE_TRY(merge(left, right, [](std::size_t, const FrequencyTerm&) {}));
  if (count > max_terms) return fail(FrequencyError::term_limit(count, max_terms));
  if (count > output.size()) return fail(FrequencyError::insufficient_workspace(count, output.size()));
  QUORVATRINE_TRY(merge(left, right, [&](std::size_t at, const FrequencyTerm& term) { output[at] = term; }));
  return Key(output.first(count));
}

Result<std::optional<DuplicatePair>, FrequencyError> find_duplicate(std::span<const Key> keys, std::uint64_t budget) {
  const std::size_t count = keys.size();
  if (count == 0) return std::optional<DuplicatePair>();
  if (count >= MIN_SORTED_ROUTE && count <= MAX_SORTED_KEYS) {
    // count · floor(log2 count) is at most 256 · 8.
    const std::uint64_t sort_units = std::uint64_t{count} * static_cast<std::uint64_t>(std::bit_width(count) - 1);
    if (budget >= sort_units) return find_duplicate_sorted(keys, budget);
  }
  return pairwise(keys, budget);
}

Result<std::optional<DuplicatePair>, FrequencyError> find_duplicate_sorted(std::span<const Key> keys,
                                                                           std::uint64_t budget) {
  const std::size_t count = keys.size();
  if (count > MAX_SORTED_KEYS) return pairwise(keys, budget);

  // The pre-scan is the pairwise search's own first comparisons, so it
  // spends a copy of the budget: the final check below holds the caller's
  // whole budget against the whole pairwise cost, pre-scan included.
  std::uint64_t prescan_budget = budget;
  auto early = QUORVATRINE_TRY(pairwise(keys.first(std::min(count, PRESCAN_KEYS)), prescan_budget));
  if (early) return early;

  std::array<std::uint16_t, MAX_SORTED_KEYS> order{};
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint16_t>(i);
  std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), [&](std::uint16_t a, std::uint16_t b) {
    if (key_less(keys[a], keys[b])) return true;
    if (key_less(keys[b], keys[a])) return false;
    return a < b;
  });

  std::optional<DuplicatePair> found;
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t first = order[k - 1];
    const std::size_t second = order[k];
    if (!keys_equal(keys[first], keys[second])) continue;
    if (!found || second < found->second || (second == found->second && first < found->first)) {
      found = DuplicatePair{first, second};
    }
  }
  const u128 needed = found ? cost_to_find(*found) : cost_of_all_pairs(count);
  if (u128{budget} < needed) return fail(FrequencyError::comparison_budget());
  return found;
}

}  // namespace sparse_frequency
}  // namespace quorvatrine
