/*
 * Pins down how keys of prime and exponent terms are validated, multiplied and searched for
 * duplicates, and the text of each error. Tables fix exact results, error positions and budget
 * thresholds, while seeded random tests compare against independent answers: encoded() turns a key
 * into a GMP rational, and reference_search() compares keys pair by pair. Validation spends the
 * caller's budget variable, so tests set it again before a fresh count, whereas the duplicate
 * search takes a budget it leaves unchanged. Output slots are prefilled with a marker term, which
 * shows what a product did not write.
 */
#include "sparse_frequency.hpp"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gmp_rational.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using sparse_frequency::DuplicatePair;
using sparse_frequency::FrequencyTerm;
using sparse_frequency::Key;
using Terms = std::vector<FrequencyTerm>;
using Kind = FrequencyError::Kind;
using testing::GmpRational;

// Used where running out of budget must not decide the outcome. Trials spent are still measured
// exactly, as the difference from this starting value.
constexpr std::uint64_t PLENTY = std::numeric_limits<std::uint64_t>::max();

// The rational a key encodes, Π prime^exponent, computed by GMP.
GmpRational encoded(Key key) {
  GmpRational value(1);
  for (const FrequencyTerm& term : key) {
    mpz_t power;
    mpz_init(power);
    // Negating after the cast to unsigned also works for the lowest 64-bit exponent, whose
    // positive counterpart does not fit the signed type. For -3 the cast gives 2^64 − 3, and 0
    // minus that wraps to 3.
    std::uint64_t magnitude = term.exponent < 0 ? 0 - static_cast<std::uint64_t>(term.exponent)
                                                : static_cast<std::uint64_t>(term.exponent);
    mpz_ui_pow_ui(power, term.prime, magnitude);
    GmpRational factor;
    // mpq_set_z copies the integer with denominator 1, so power can be cleared at once, pairing
    // the mpz_init of this pass.
    mpq_set_z(factor.value, power);
    mpz_clear(power);
    // For the key [2, 1], [3, -2] the value goes from 1 to 2 and then to 2/9. An empty key stays
    // at 1.
    value = term.exponent < 0 ? value / factor : value * factor;
  }
  return value;
}

// The expected trial counts match odd divisors tried from 3 up to the square root. So 2, 3, 5 and
// 7 cost nothing, 4 is rejected without a trial, 25 costs two (3, then 5), and 65521 costs (255 −
// 3)/2 + 1 = 127.
TEST(SparseFrequencyValidate, ChecksTermsInOrderAndCountsTrials) {
  struct Case {
    Terms key;
    std::uint64_t budget;
    std::optional<std::string> message;  // nullopt: the key passes
    std::uint64_t trials;
  };
  const std::vector<Case> cases = {
      {{{2, 1}, {3, -2}, {5, 4}}, PLENTY, std::nullopt, 0},
      {{}, 0, std::nullopt, 0},
      {{{3, 1}, {2, 1}}, PLENTY, "prime bases are not strictly ascending at position 1", 0},
      {{{3, 1}, {3, 2}}, PLENTY, "prime bases are not strictly ascending at position 1", 0},
      {{{9, 1}}, PLENTY, "invalid prime at frequency position 0", 1},
      {{{2, 0}}, PLENTY, "zero exponent at frequency position 0", 0},
      // The exponent is checked before the order and the primality.
      {{{4, 1}, {2, 0}}, PLENTY, "invalid prime at frequency position 0", 0},
      {{{3, 1}, {2, 0}}, PLENTY, "zero exponent at frequency position 1", 0},
      {{{0, 1}}, PLENTY, "invalid prime at frequency position 0", 0},
      {{{1, 1}}, PLENTY, "invalid prime at frequency position 0", 0},
      {{{4, 1}}, PLENTY, "invalid prime at frequency position 0", 0},
      {{{2, 1}, {3, 1}, {5, 1}, {7, 1}}, 0, std::nullopt, 0},
      {{{11, 1}}, PLENTY, std::nullopt, 1},
      {{{25, 1}}, PLENTY, "invalid prime at frequency position 0", 2},
      {{{65521, 1}}, PLENTY, std::nullopt, 127},
      {{{65521, 1}}, 127, std::nullopt, 127},
      {{{65521, 1}}, 100, "prime validation trial budget exhausted", 100},
      // 2^64 − 59 is prime; its square-root bound must not overflow, so a
      // small budget runs out instead of looping or wrapping.
      {{{18446744073709551557ULL, 1}}, 1000, "prime validation trial budget exhausted", 1000},
      {{{18446744073709551615ULL, -1}}, PLENTY, "invalid prime at frequency position 0", 1},  // divisible by 3
  };
  for (const Case& c : cases) {
    // The call lowers this copy, and the table's own value stays intact for the subtraction that
    // yields the trials spent, on success and on failure alike.
    std::uint64_t budget = c.budget;
    auto result = sparse_frequency::validate_frequency(c.key, 32, budget);
    SCOPED_TRACE(std::to_string(c.key.size()) + " terms, budget " + std::to_string(c.budget));
    if (c.message) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message(), *c.message);
    } else {
      ASSERT_TRUE(result.ok());
      // An accepted key comes back as a view of the caller's own terms, same address and length,
      // so those terms must outlive the result.
      EXPECT_EQ(result->data(), c.key.data());
      EXPECT_EQ(result->size(), c.key.size());
    }
    EXPECT_EQ(c.budget - budget, c.trials);
  }
}

TEST(SparseFrequencyValidate, TermLimitComesFirstAndTheBudgetIsShared) {
  // Both terms are also invalid, one with a zero exponent and one with the composite base 4, so
  // the term limit error can appear only if the count is checked before any term.
  Terms key = {{2, 0}, {4, 1}};
  std::uint64_t budget = 5;
  auto limited = sparse_frequency::validate_frequency(key, 1, budget);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error(), FrequencyError::term_limit(2, 1));
  EXPECT_EQ(limited.error().message(), "frequency needs 2 terms, limit is 1");

  // 65521 needs 127 trials: the second key finds the 200 units spent down to 73.
  budget = 200;
  Terms prime = {{65521, 1}};
  EXPECT_TRUE(sparse_frequency::validate_frequency(prime, 32, budget).ok());
  EXPECT_EQ(budget, 73U);
  auto second = sparse_frequency::validate_frequency(prime, 32, budget);
  // The 73 units left are fewer than the 127 needed. The failed call consumes all of them and does
  // not give them back, so a caller sharing one budget is left with zero.
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), FrequencyError::trial_budget());
  EXPECT_EQ(budget, 0U);
}

TEST(SparseFrequencyError, MessagesAndDebugTexts) {
  struct Case {
    FrequencyError error;
    std::string message;
    std::string debug;
  };
  const std::vector<Case> cases = {
      {FrequencyError::term_limit(2, 1), "frequency needs 2 terms, limit is 1", "TermLimit { required: 2, maximum: 1 }"},
      {FrequencyError::zero_exponent(0), "zero exponent at frequency position 0", "ZeroExponent { index: 0 }"},
      {FrequencyError::unordered_prime(1), "prime bases are not strictly ascending at position 1",
       "UnorderedPrime { index: 1 }"},
      {FrequencyError::non_prime(2), "invalid prime at frequency position 2", "NonPrime { index: 2 }"},
      {FrequencyError::trial_budget(), "prime validation trial budget exhausted", "TrialBudget"},
      {FrequencyError::comparison_budget(), "frequency comparison budget exhausted", "ComparisonBudget"},
      {FrequencyError::insufficient_workspace(2, 1), "frequency output needs 2 entries, got 1",
       "InsufficientWorkspace { required: 2, available: 1 }"},
      {FrequencyError::exponent_overflow(3), "exponent overflow for prime 3", "ExponentOverflow { prime: 3 }"},
      {FrequencyError::size_overflow(), "frequency size overflow", "SizeOverflow"},
  };
  // Texts are compared whole, so a change of wording, field name or number order must be made here
  // too.
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

TEST(SparseFrequencyProduct, MergesByPrimeAndDropsCancelledTerms) {
  struct Case {
    Terms left;
    Terms right;
    Terms product;
  };
  // Equal primes have their exponents added and a zero sum disappears. In the first case 2 gets 1
  // − 1 = 0 and is dropped, leaving [3, 1], [5, 2]. The last case adds the largest and smallest
  // exponents, which gives -1 without overflow.
  const std::vector<Case> cases = {
      {{{2, 1}, {3, 1}}, {{2, -1}, {5, 2}}, {{3, 1}, {5, 2}}},
      {{{2, 1}}, {{2, -1}}, {}},
      {{}, {}, {}},
      {{}, {{7, -3}}, {{7, -3}}},
      {{{5, 1}, {11, 2}}, {{2, 1}, {3, 1}, {13, 4}}, {{2, 1}, {3, 1}, {5, 1}, {11, 2}, {13, 4}}},
      {{{2, std::numeric_limits<std::int64_t>::max()}}, {{2, std::numeric_limits<std::int64_t>::min()}}, {{2, -1}}},
  };
  for (const Case& c : cases) {
    // The result can need at most the sum of both lengths, reached when no prime is shared. One
    // further slot holds a marker that must survive, proving that nothing is written past that
    // bound.
    Terms output(c.left.size() + c.right.size() + 1, FrequencyTerm{99, 99});
    auto product = sparse_frequency::product_into(c.left, c.right, 32, output);
    ASSERT_TRUE(product.ok());
    EXPECT_EQ(product->data(), output.data());
    EXPECT_EQ(Terms(product->begin(), product->end()), c.product);
    EXPECT_EQ(output.back(), (FrequencyTerm{99, 99}));
  }
}

TEST(SparseFrequencyProduct, FailuresWriteNothing) {
  constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
  struct Case {
    Terms left;
    Terms right;
    std::uint64_t max_terms;
    std::size_t output_length;
    FrequencyError error;
  };
  // The limit cases show that the reported size is the merged count, 3 for two terms times one. In
  // the overflow cases the limit and the output length are both 0, yet the overflow wins; −MAX − 2
  // is one below the lowest 64-bit value.
  const std::vector<Case> cases = {
      {{{2, 1}}, {{3, 1}}, 1, 2, FrequencyError::term_limit(2, 1)},
      {{{2, 1}}, {{3, 1}}, 2, 1, FrequencyError::insufficient_workspace(2, 1)},
      {{{2, 1}, {3, 1}}, {{5, -1}}, 3, 2, FrequencyError::insufficient_workspace(3, 2)},
      // The first overflow in merge order is reported, before any limit.
      {{{3, MAX}, {5, MAX}}, {{3, 1}, {5, 1}}, 0, 0, FrequencyError::exponent_overflow(3)},
      {{{2, -MAX}, {7, 1}}, {{2, -2}}, 0, 0, FrequencyError::exponent_overflow(2)},
  };
  for (const Case& c : cases) {
    Terms output(c.output_length, FrequencyTerm{99, 99});
    auto product = sparse_frequency::product_into(c.left, c.right, c.max_terms, output);
    ASSERT_FALSE(product.ok()) << debug_text(c.error);
    EXPECT_EQ(product.error(), c.error);
    // A refusal must come before the first write, even when part of the product would have fitted.
    for (const FrequencyTerm& term : output) EXPECT_EQ(term, (FrequencyTerm{99, 99}));
  }

  // Cancellation shrinks the count the limits are held against.
  Terms left = {{2, 1}, {3, 1}};
  Terms right = {{2, -1}};
  // The inputs hold three terms, but 2 cancels and one remains. Checking the summed lengths
  // against the limit or the output would wrongly refuse this product.
  Terms output(1);
  auto product = sparse_frequency::product_into(left, right, 1, output);
  ASSERT_TRUE(product.ok());
  EXPECT_EQ(Terms(product->begin(), product->end()), (Terms{{3, 1}}));
}

// Products of random keys, folded one at a time, encode the product of the
// rationals the keys encode.
TEST(SparseFrequencyProduct, AgreesWithTheProductOfTheEncodedRationals) {
  // Listed in ascending order, so keys built by walking the list are ascending as well. Repeated
  // factors of 65521 soon outgrow 64 bits, which is why values are compared in GMP.
  const std::vector<std::uint64_t> primes = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 65521};
  std::mt19937_64 random(20261226);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<Terms> keys(1 + random() % 6);
    for (Terms& key : keys) {
      for (std::uint64_t prime : primes) {
        // Each prime is kept about one time in three. Its exponent is drawn from -4 to 4, and 0 is
        // skipped because a zero exponent is invalid.
        if (random() % 3 != 0) continue;
        std::int64_t exponent = static_cast<std::int64_t>(random() % 9) - 4;
        if (exponent != 0) key.push_back({prime, exponent});
      }
      std::uint64_t budget = PLENTY;
      ASSERT_TRUE(sparse_frequency::validate_frequency(key, 32, budget).ok());
    }
    Terms current;
    GmpRational expected(1);
    for (const Terms& key : keys) {
      // Room for the case without shared primes, also passed as the term limit, so neither limit
      // can refuse the product.
      Terms next(current.size() + key.size());
      auto product = sparse_frequency::product_into(current, key, next.size(), next);
      ASSERT_TRUE(product.ok());
      // The product lies inside next, which is destroyed at the end of this pass, so its terms are
      // copied out first.
      current.assign(product->begin(), product->end());
      expected = expected * encoded(key);
      ASSERT_EQ(encoded(current), expected);
      // The product is itself a valid key: ascending primes, no zero exponent.
      std::uint64_t budget = PLENTY;
      ASSERT_TRUE(sparse_frequency::validate_frequency(current, 32, budget).ok());
    }
  }
}

// An independent pairwise search with its stated cost model.
Result<std::optional<DuplicatePair>, FrequencyError> reference_search(const std::vector<Terms>& keys,
                                                                     std::uint64_t budget) {
  for (std::size_t second = 0; second < keys.size(); ++second) {
    for (std::size_t first = 0; first < second; ++first) {
      // Counts comparisons up to and including the match: every pair with a smaller second
      // position, then first + 1 in the current row. Pair (1, 2) costs 2·1/2 + 1 + 1 = 3. The
      // inner loop runs only for second ≥ 1, so second − 1 cannot wrap.
      u128 cost = u128{second} * (second - 1) / 2 + first + 1;
      if (keys[first] == keys[second]) {
        if (u128{budget} < cost) return fail(FrequencyError::comparison_budget());
        return std::optional<DuplicatePair>(DuplicatePair{first, second});
      }
    }
  }
  // Without a match each pair is compared once. The guard keeps 0 − 1 from wrapping for an empty
  // list.
  u128 all = u128{keys.size()} * (keys.size() == 0 ? 0 : keys.size() - 1) / 2;
  if (u128{budget} < all) return fail(FrequencyError::comparison_budget());
  return std::optional<DuplicatePair>();
}

// Keeps the order of the lists, so positions in a reported pair index the original keys.
std::vector<Key> views(const std::vector<Terms>& keys) { return std::vector<Key>(keys.begin(), keys.end()); }

// Distinct keys: key i is the single term [2, i + 1].
std::vector<Terms> distinct_keys(std::size_t count) {
  std::vector<Terms> keys(count);
  // Adding 1 keeps the exponent of key 0 from being zero.
  for (std::size_t i = 0; i < count; ++i) keys[i] = {{2, static_cast<std::int64_t>(i) + 1}};
  return keys;
}

TEST(SparseFrequencyDuplicate, FirstPairByItsSecondThenFirstPosition) {
  const Terms a = {{2, 1}};
  const Terms b = {{3, 1}};
  const Terms c = {{2, 1}, {3, 1}};
  using Answer = std::optional<DuplicatePair>;
  struct Case {
    std::vector<Terms> keys;
    std::uint64_t budget;
    // Two layers of optional separate three outcomes: an empty outer one is a failed search, an
    // empty inner one is a completed search without a match, and otherwise the pair is held.
    std::optional<Answer> answer;  // nullopt: ComparisonBudget
  };
  // In a, b, b, a both (1, 2) and (0, 3) match, and the smaller second position wins even though
  // the other pair has the smaller first.
  const std::vector<Case> cases = {
      {{}, 0, Answer()},
      {{a}, 0, Answer()},
      {{a, b, a, b}, 4096, Answer(DuplicatePair{0, 2})},
      {{a, b, b, a}, 4096, Answer(DuplicatePair{1, 2})},
      {{a, b, c, {}}, 4096, Answer()},
      {{{}, {}}, 1, Answer(DuplicatePair{0, 1})},
      {{a, b}, 0, std::nullopt},
      {{a, b, a}, 2, Answer(DuplicatePair{0, 2})},  // cost 1 + 0 + 1
      {{a, b, a}, 1, std::nullopt},
      {{a, b, c}, 3, Answer()},
      {{a, b, c}, 2, std::nullopt},
  };
  for (const Case& test : cases) {
    auto found = sparse_frequency::find_duplicate(views(test.keys), test.budget);
    if (test.answer) {
      ASSERT_TRUE(found.ok());
      EXPECT_EQ(*found, *test.answer);
    } else {
      ASSERT_FALSE(found.ok());
      EXPECT_EQ(found.error(), FrequencyError::comparison_budget());
    }
  }
}

// The sorted route holds the caller's whole budget against the whole
// pairwise cost; its pre-scan of the first 16 keys spends a copy. So it
// answers exactly at the pairwise thresholds: (10, 63) at 1964 but not 1963,
// no pair among 64 keys at 2016 but not 2015.
TEST(SparseFrequencyDuplicate, SortedRouteMatchesThePairwiseBudgetExactly) {
  std::vector<Terms> keys = distinct_keys(64);
  // The only match is (10, 63), at a cost of 63·62/2 + 10 + 1 = 1964. Without a match, 64 keys
  // cost 64·63/2 = 2016.
  keys[63] = keys[10];
  struct Case {
    std::uint64_t budget;
    std::optional<DuplicatePair> answer;  // nullopt: ComparisonBudget
  };
  for (const Case& c : std::vector<Case>{{4096, DuplicatePair{10, 63}},
                                         {1964, DuplicatePair{10, 63}},
                                         {1963, std::nullopt},
                                         {384, std::nullopt}}) {
    SCOPED_TRACE(c.budget);
    auto routed = sparse_frequency::find_duplicate(views(keys), c.budget);
    auto sorted = sparse_frequency::find_duplicate_sorted(views(keys), c.budget);
    auto reference = reference_search(keys, c.budget);
    // All three results share one type, so the same expectations apply to both routes and to the
    // reference.
    for (const auto* result : {&routed, &sorted, &reference}) {
      if (c.answer) {
        ASSERT_TRUE(result->ok());
        EXPECT_EQ(**result, c.answer);
      } else {
        ASSERT_FALSE(result->ok());
        EXPECT_EQ(result->error(), FrequencyError::comparison_budget());
      }
    }
  }

  std::vector<Terms> distinct = distinct_keys(64);
  EXPECT_EQ(*sparse_frequency::find_duplicate(views(distinct), 2016), std::optional<DuplicatePair>());
  EXPECT_FALSE(sparse_frequency::find_duplicate(views(distinct), 2015).ok());
  // 383 is below 64 · 6: the pairwise route runs out on its own.
  EXPECT_FALSE(sparse_frequency::find_duplicate(views(distinct), 383).ok());
}

TEST(SparseFrequencyDuplicate, PrescanAnswersAndFailsLikeThePairwiseSearch) {
  std::vector<Terms> keys = distinct_keys(20);
  keys[5] = keys[3];
  // This adds the pair (0, 19), whose first position is smaller but whose second is larger, so (3,
  // 5) must still be the answer.
  keys[19] = keys[0];
  // (3, 5) costs 5·4/2 + 3 + 1 = 14 comparisons.
  EXPECT_EQ(*sparse_frequency::find_duplicate_sorted(views(keys), 14), std::optional(DuplicatePair{3, 5}));
  EXPECT_EQ(sparse_frequency::find_duplicate_sorted(views(keys), 13).error(), FrequencyError::comparison_budget());
}

// The sorted search and the reference agree on random lists with many
// repeats, prefixes of one another and budgets around every threshold.
TEST(SparseFrequencyDuplicate, SortedSearchAgreesWithPairwiseOnRandomLists) {
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 400; ++trial) {
    std::size_t count = 16 + random() % 241;
    // Few patterns force many repeats, while up to twice as many patterns as keys leaves long
    // stretches without one.
    std::size_t variety = 1 + random() % (2 * count);
    std::vector<Terms> keys(count);
    for (Terms& key : keys) {
      std::uint64_t pattern = random() % variety;
      // Keys drawn from `variety` patterns; some patterns are prefixes of others.
      for (std::uint64_t bit = 0; bit < 12; ++bit) {
        // The exponent depends only on the bit, so two keys are equal exactly when their patterns
        // are. Pattern 1 gives [2, -1], pattern 3 gives [2, -1], [3, 2], and pattern 0 the empty
        // key. Bases such as 4 are not prime, which does not matter to a search that compares
        // terms.
        if ((pattern >> bit) & 1U) key.push_back({2 + bit, bit % 3 == 1 ? 2 : -1});
      }
    }
    u128 all = u128{count} * (count - 1) / 2;
    // Ranges from 0 to one more than the full pairwise cost, so both exhausted and sufficient
    // budgets occur.
    std::uint64_t budget = static_cast<std::uint64_t>(random() % static_cast<std::uint64_t>(all + 2));
    auto sorted = sparse_frequency::find_duplicate_sorted(views(keys), budget);
    auto routed = sparse_frequency::find_duplicate(views(keys), budget);
    auto reference = reference_search(keys, budget);
    // Success is compared first because the results are dereferenced only when they hold a value.
    ASSERT_EQ(sorted.ok(), reference.ok()) << count << " keys, budget " << budget;
    ASSERT_EQ(routed.ok(), reference.ok());
    if (reference.ok()) {
      ASSERT_EQ(*sorted, *reference);
      ASSERT_EQ(*routed, *reference);
    }
  }
}

}  // namespace
}  // namespace quorvatrine
