// Ratio search: the lowest fitting degree, its coefficients, the exact work
// it spends, and the cases that find nothing or fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arbitrary_precision/ratio.hpp"

namespace quorvatrine::arbitrary_precision::ratio {
namespace {

std::vector<BigInteger> samples_of(const std::vector<std::int64_t>& values) {
  std::vector<BigInteger> samples;
  for (std::int64_t v : values) samples.emplace_back(v);
  return samples;
}

std::string texts(const std::vector<BigRational>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + values[i].to_string();
  return text + "]";
}

// "P [..] Q [..] next x", "none" or the error's debug text.
std::string search_text(const std::vector<std::int64_t>& values, std::uint64_t bits = 16384) {
  ArbitraryBudget budget = *ArbitraryBudget::create(bits, 100000);
  std::vector<BigInteger> samples = samples_of(values);
  auto found = search_ratio(samples, budget);
  if (!found) return debug_text(found.error());
  if (!*found) return "none";
  std::string text = "P " + texts((*found)->numerator) + " Q " + texts((*found)->denominator);
  auto next = next_term(**found, samples.size() - 1, samples.back(), budget);
  return text + " next " + (next ? next->to_string() : debug_text(next.error()));
}

TEST(RatioSearch, FindsTheLowestFittingDegree) {
  struct Case {
    std::vector<std::int64_t> samples;
    std::string expected;
    std::uint64_t bits = 16384;
  };
  const std::vector<Case> cases = {
      {{3, 6, 12, 24}, "P [2] Q [1] next 48"},
      {{1, 1, 2, 6, 24, 120}, "P [1, 1] Q [1, 0] next 720"},
      {{1, 2, 6, 24, 120}, "P [2, 1] Q [1, 0] next 720"},
      {{1, 1, 2, 5, 14, 42, 132, 429}, "P [1, 2] Q [1, 1/2] next 1430"},
      {{1, 2, 6, 20, 70, 252}, "P [2, 4] Q [1, 1] next 924"},
      {{5, 7}, "P [7/5] Q [1] next 49/5"},
      {{1, 0, 0, 0}, "P [0] Q [1] next 0"},
      {{0, 0, 0}, "none"},
      {{1, 2, 5}, "none"},
      {{1, 1, 2, 3, 5, 8, 13, 21}, "none"},
      {{60, 24, 18, 24, 60}, "none"},
      // Degree 3: s(k+1)/s(k) = (k+1)^3, the cubes of the factorials.
      {{1, 1, 8, 216, 13824, 1728000, 373248000, 128024064000}, "P [1, 3, 3, 1] Q [1, 0, 0, 0] next 65548320768000"},
      // The same law with one sample fewer never reaches degree 3.
      {{1, 1, 8, 216, 13824, 1728000, 373248000}, "none"},
      // With 2 bits the index 4 (bit length 3) cannot be formed.
      {{1, 1, 1, 1, 1}, "P [1] Q [1] next Arithmetic(Capacity)", 2},
      {{1, 1, 1, 1, 1, 1}, "Arithmetic(Capacity)", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search_text(c.samples, c.bits), c.expected) << ::testing::PrintToString(c.samples);
  }
}

TEST(RatioSearch, SpendsTheStatedWork) {
  ArbitraryBudget budget = *ArbitraryBudget::create(16384, 100000);
  std::vector<BigInteger> samples = samples_of({3, 6, 12, 24});
  auto found = search_ratio(samples, budget);
  ASSERT_TRUE(found.ok() && found->has_value());
  EXPECT_EQ(budget.remaining_work(), 100000 - 28U);
  auto next = next_term(**found, 3, samples.back(), budget);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->to_string(), "48");
  EXPECT_EQ(budget.remaining_work(), 100000 - 36U);
}

TEST(RatioSearch, AnErrorEndsTheSearch) {
  // Too little work for the acceptance test of degree 0.
  ArbitraryBudget budget = *ArbitraryBudget::create(16384, 20);
  std::vector<BigInteger> samples = samples_of({3, 6, 12, 24});
  auto found = search_ratio(samples, budget);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(debug_text(found.error()), "WorkLimitExceeded");
  // A candidate whose Q vanishes at the index.
  RatioCandidate vanishing{{BigRational{BigInteger(1), BigInteger(1)}},
                           {BigRational{BigInteger(1), BigInteger(1)}, BigRational{BigInteger(-1), BigInteger(1)}}};
  ArbitraryBudget spare = *ArbitraryBudget::create(64, 100);
  auto next = next_term(vanishing, 1, BigInteger(5), spare);
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(debug_text(next.error()), "Arithmetic(DivisionByZero)");
}

}  // namespace
}  // namespace quorvatrine::arbitrary_precision::ratio
