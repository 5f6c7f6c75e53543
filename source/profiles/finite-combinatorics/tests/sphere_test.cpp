// Sphere count tables: preflight order and texts, the table of a small
// problem, replay of a changed table, unranking, and agreement with brute
// force enumeration of every word.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "finite_combinatorics/sphere.hpp"

namespace quorvatrine::finite_combinatorics {
namespace {

// In field order: table entries, transition checks, count bits. The two large cases below that are
// refused under this budget exceed only the limit on transition checks.
const SphereBudget PROFILE_BUDGET{500000, 5000000, 128};

std::string preflight_text(std::uint64_t dimension, std::uint64_t alphabet, u128 max_ratio, u128 modulus,
                           const SphereBudget& budget = PROFILE_BUDGET) {
  auto plan = sphere::preflight_sphere(dimension, alphabet, max_ratio, modulus, budget);
  if (!plan) return debug_text(plan.error());
  return "entries " + std::to_string(plan->table_entries()) + " checks " +
         std::to_string(plan->transition_checks()) + " bits " + std::to_string(plan->count_bits()) + " norms " +
         std::to_string(plan->norm_count()) + " lower " + int128::to_decimal(plan->lower_bound());
}

TEST(SpherePreflight, ChecksInTheStatedOrder) {
  const u128 big = U128_MAX;
  struct Case {
    std::uint64_t dimension, alphabet;
    u128 max_ratio, modulus;
    std::string expected;
  };
  // The first case has s = 4, so the entries are 3 + 4 * 3 = 15, the checks (15 - 1) * 3 = 42 and
  // the norms 2 * 4 + 1 = 9. Its 9 words need 4 bits and give the bound ceil(9 / 9) = 1. With
  // max_ratio 2 the modulus must reach (3 * 2)^2 = 36, so 35 is refused and 36 passes, while the
  // plan sizes stay the same.
  const std::vector<Case> cases = {
      {2, 3, 1, 10, "entries 15 checks 42 bits 4 norms 9 lower 1"},
      {0, 3, 1, 10, "InvalidParameters"},
      {2, 0, 1, 10, "InvalidParameters"},
      {2, 3, 0, 10, "InvalidParameters"},
      {2, 3, 1, 0, "InvalidParameters"},
      {2, 3, 2, 35, "ModulusTooSmall { required: 36, supplied: 35 }"},
      {2, 3, 2, 36, "entries 15 checks 42 bits 4 norms 9 lower 1"},
      {3, 5, 1, 124, "ModulusTooSmall { required: 125, supplied: 124 }"},
      {3, 256, 1, u128{1} << 30,
       "BudgetExceeded { required: SphereBudget { table_entries: 390154, transition_checks: 99879168, count_bits: 25 } }"},
      {128, 256, 1, big, "Capacity"},
      {4, 5, 1, 625, "entries 165 checks 820 bits 10 norms 65 lower 10"},
      {1, 1, 1, 1, "entries 2 checks 1 bits 1 norms 1 lower 1"},
      // The base overflows before any other size is formed.
      {1, 2, u128{1} << 127, big, "Capacity"},
      // A power that fits is not refused: 256 * 2^119 to the power 1 is 2^127,
      // so the preflight goes on to the budget.
      {1, 256, u128{1} << 119, big,
       "BudgetExceeded { required: SphereBudget { table_entries: 65027, transition_checks: 16646656, count_bits: 9 } }"},
      // ModulusTooSmall is tested before the budget.
      {3, 256, 1, 5, "ModulusTooSmall { required: 16777216, supplied: 5 }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preflight_text(c.dimension, c.alphabet, c.max_ratio, c.modulus), c.expected)
        << c.dimension << " " << c.alphabet;
  }
  // Each need alone can exceed its limit.
  EXPECT_EQ(preflight_text(2, 3, 1, 10, {14, 42, 4}),
            "BudgetExceeded { required: SphereBudget { table_entries: 15, transition_checks: 42, count_bits: 4 } }");
  // The limits 41 and 3 each fall one short of the needs 42 and 4 while the other two are met
  // exactly. The first 14 characters are the error's name; the needs themselves are checked above.
  EXPECT_EQ(preflight_text(2, 3, 1, 10, {15, 41, 4}).substr(0, 14), "BudgetExceeded");
  EXPECT_EQ(preflight_text(2, 3, 1, 10, {15, 42, 3}).substr(0, 14), "BudgetExceeded");
}

// The table and unranking index by a plan's sizes and a count's table, so
// neither may be put together from chosen fields: only the preflight makes a
// plan, and only a build or a replay makes a count.
static_assert(!std::is_default_constructible_v<SpherePlan>);
// An aggregate could be filled field by field in braces, which would bypass the private
// constructor.
static_assert(!std::is_aggregate_v<SpherePlan>);
// The argument types match the private constructor exactly. The trait tests access from outside
// the class, so it turns true if that constructor becomes public.
static_assert(!std::is_constructible_v<SpherePlan, u128, u128, std::uint64_t, std::uint64_t, std::uint64_t,
                                       std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t>);
// Copying stays allowed because a copy keeps sizes that already agree; Built and SphereCount both
// hold a plan by value.
static_assert(std::is_copy_constructible_v<SpherePlan>);
static_assert(!std::is_default_constructible_v<SphereCount>);
static_assert(!std::is_aggregate_v<SphereCount>);
static_assert(!std::is_constructible_v<SphereCount, const SpherePlan&, std::span<const u128>>);

// Owns the storage that a SphereCount only borrows, so it must outlive every count made from its
// table.
struct Built {
  SpherePlan plan;
  std::vector<u128> table;
};

// Dereferences the preflight result unchecked, so callers must pass problems that fit
// PROFILE_BUDGET. The maximal modulus rules out ModulusTooSmall for every base power that fits.
Built built(std::uint64_t dimension, std::uint64_t alphabet, u128 max_ratio = 1) {
  SpherePlan plan = *sphere::preflight_sphere(dimension, alphabet, max_ratio, U128_MAX, PROFILE_BUDGET);
  std::vector<u128> table(plan.table_entries());
  // The count made here borrows the local vector and is dropped at once; tests get their own by
  // building or replaying over the returned table. An ASSERT macro cannot be used here, because it
  // returns void.
  EXPECT_TRUE(sphere::build_table(plan, table).ok());
  return {plan, table};
}

TEST(SphereTable, BuildsReplaysAndUnranksASmallProblem) {
  Built b = built(2, 3);
  // Row 0 is the single 1, row 1 starts at index 1 with 1, 1, 0, 0, 1, and row 2 starts at index
  // 6. The nine entries of row 2 sum to 9, the number of words.
  std::vector<u128> expected = {1, 1, 1, 0, 0, 1, 1, 2, 1, 0, 2, 2, 0, 0, 1};
  EXPECT_EQ(b.table, expected);
  auto replayed = sphere::replay_table(b.plan, b.table);
  ASSERT_TRUE(replayed.ok() && replayed->has_value());
  // The outer dereference opens the Result and the inner one the optional. The reference points
  // into `replayed`, which must stay alive.
  const SphereCount& count = **replayed;
  // Norms 1, 4 and 5 each have two words, so this pins the tie rule: the smallest norm wins.
  EXPECT_EQ(count.squared_norm(), 1U);
  EXPECT_EQ(count.cardinality(), u128{2});
  std::vector<std::uint64_t> digits(2);
  EXPECT_EQ(*count.unrank(0, digits), u128{1});
  EXPECT_EQ(digits, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(*count.unrank(1, digits), u128{3});
  EXPECT_EQ(digits, (std::vector<std::uint64_t>{1, 0}));
  // Rank 2 equals the cardinality, the first value out of range.
  EXPECT_EQ(debug_text(count.unrank(2, digits).error()), "RankOutOfRange");
  std::vector<std::uint64_t> short_digits(1);
  EXPECT_EQ(debug_text(count.unrank(0, short_digits).error()), "Shape { expected: 2, supplied: 1 }");

  // With max_ratio 2 the member is read in base 6.
  Built wide = built(2, 3, 2);
  // Building again over the same slice is fine: max_ratio changes the base of a member but not the
  // counts.
  SphereCount wide_count = *sphere::build_table(wide.plan, wide.table);
  EXPECT_EQ(*wide_count.unrank(1, digits), u128{6});
}

TEST(SphereTable, RefusesWrongShapesAndChangedEntries) {
  Built b = built(2, 3);
  std::vector<u128> short_table(14);
  EXPECT_EQ(debug_text(sphere::build_table(b.plan, short_table).error()), "Shape { expected: 15, supplied: 14 }");
  EXPECT_EQ(debug_text(sphere::replay_table(b.plan, short_table).error()), "Shape { expected: 15, supplied: 14 }");
  // Each pass alters one entry of a fresh copy, zeros and the last row included. A wrong value is
  // not an error: the Result is ok and holds an empty optional, unlike the wrong lengths above.
  for (std::size_t i = 0; i < b.table.size(); ++i) {
    std::vector<u128> changed = b.table;
    changed[i] += 1;
    auto replayed = sphere::replay_table(b.plan, changed);
    ASSERT_TRUE(replayed.ok());
    EXPECT_FALSE(replayed->has_value()) << "entry " << i;
  }
}

TEST(SphereTable, ATrivialAlphabetHasOneWord) {
  Built b = built(5, 1);
  SphereCount count = *sphere::build_table(b.plan, b.table);
  EXPECT_EQ(count.cardinality(), u128{1});
  EXPECT_EQ(count.squared_norm(), 0U);
  // The filler 9 shows that unrank writes every digit, even though all of them are 0. With s = 0
  // each row has one entry, so norm 0 is the only norm.
  std::vector<std::uint64_t> digits(5, 9);
  EXPECT_EQ(*count.unrank(0, digits), u128{0});
  EXPECT_EQ(digits, std::vector<std::uint64_t>(5, 0));
}

// Every word of every small problem, enumerated: the counts of each norm,
// the selected sphere, and the words of every rank in lexicographic order.
TEST(SphereTable, AgreesWithBruteForceEnumeration) {
  for (std::uint64_t dimension = 1; dimension <= 5; ++dimension) {
    for (std::uint64_t alphabet = 1; alphabet <= 5; ++alphabet) {
      Built b = built(dimension, alphabet, 2);
      SphereCount count = *sphere::build_table(b.plan, b.table);
      std::map<std::uint64_t, std::vector<std::vector<std::uint64_t>>> spheres;
      std::vector<std::uint64_t> word(dimension, 0);
      for (;;) {
        std::uint64_t norm = 0;
        for (std::uint64_t digit : word) norm += digit * digit;
        spheres[norm].push_back(word);  // produced in lexicographic order
        // Steps the word like an odometer with the last digit fastest. Trailing digits at their
        // maximum return to 0 and the next one to the left grows: with alphabet 3, 0 2 becomes 1
        // 0.
        std::size_t position = dimension;
        while (position > 0 && word[position - 1] == alphabet - 1) word[--position] = 0;
        // Every digit was at its maximum, so the word has wrapped to zeros and all words are
        // listed. Alphabet 1 ends here after its single word.
        if (position == 0) break;
        ++word[position - 1];
      }
      std::uint64_t best = 0;
      std::size_t best_size = 0;
      for (const auto& [norm, words] : spheres) {
        // The map runs through norms in ascending order, so the strict comparison keeps the
        // smallest norm on a tie, as SphereCount does.
        if (words.size() > best_size) {
          best = norm;
          best_size = words.size();
        }
      }
      ASSERT_EQ(count.squared_norm(), best) << dimension << "x" << alphabet;
      // This must stop the test on a mismatch, since the loop below dereferences unrank for every
      // rank under best_size.
      ASSERT_EQ(count.cardinality(), u128{best_size});
      std::vector<std::uint64_t> digits(dimension);
      for (std::size_t rank = 0; rank < best_size; ++rank) {
        u128 member = *count.unrank(rank, digits);
        ASSERT_EQ(digits, spheres[best][rank]) << dimension << "x" << alphabet << " rank " << rank;
        u128 expected_member = 0;
        // The factor is 2 * alphabet because these plans use max_ratio 2.
        for (std::uint64_t digit : digits) expected_member = expected_member * (2 * alphabet) + digit;
        ASSERT_EQ(member, expected_member);
      }
      EXPECT_GE(count.cardinality(), b.plan.lower_bound());
    }
  }
  Built four = built(4, 5);
  SphereCount count = *sphere::build_table(four.plan, four.table);
  // Norm 18 comes from the digits 4 1 1 0 in 12 orders, 3 3 0 0 in 6 and 3 2 2 1 in 12, which
  // makes 30.
  EXPECT_EQ(count.squared_norm(), 18U);
  EXPECT_EQ(count.cardinality(), u128{30});
}

}  // namespace
}  // namespace quorvatrine::finite_combinatorics
