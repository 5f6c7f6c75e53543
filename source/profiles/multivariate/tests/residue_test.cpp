// Residue polynomial sum and product: check order, pricing by untrimmed
// lengths, trimming of results, and products against a direct computation.
#include "multivariate/residue.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "printing.hpp"

namespace quorvatrine::multivariate::residue {
namespace {

using Coefficients = std::vector<std::uint64_t>;
// Serves as a modulus for which the sum of two reduced coefficients can pass 64 bits.
constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();

// One call and its outcome. Without an error, `result` is the trimmed coefficient list expected in
// the output; rows that expect an error leave it empty and it is not read.
struct Case {
  const char* name;
  RingOperation operation;
  Coefficients left, right;
  std::uint64_t modulus;
  std::size_t out_len, degree_cap;
  std::uint64_t work;
  std::optional<MultivariateError> error;
  Coefficients result;
};

TEST(ResidueRing, CasesInCheckOrder) {
  const MultivariateError domain = MultivariateError::InvalidDomain;
  const MultivariateError capacity = MultivariateError::Capacity;
  // Squaring 256 ones gives degree 510 with a leading coefficient of 1, so none of the 511
  // coefficients is trimmed.
  std::vector<std::uint64_t> top_heavy(256, 1);
  // Rows with neighbouring budgets fix the exact price: (1 + x)^2 mod 2 needs 2 + 2 + 4 + 3 = 11
  // units and fails with 10. In the last row the plain sum 2m − 3 does not fit 64 bits, yet the
  // answer must be m − 3.
  const std::vector<Case> cases = {
      {"modulus 0", add_into, {}, {}, 0, 4, 10, 0, domain, {}},
      {"modulus 1 before work", multiply_into, {5}, {}, 1, 4, 10, 0, domain, {}},
      {"left priced before checked", add_into, {7}, {}, 7, 4, 10, 0, capacity, {}},
      {"coefficient equal to m", add_into, {7}, {}, 7, 4, 10, 1, domain, {}},
      {"right priced after left", add_into, {1}, {1}, 7, 4, 10, 1, capacity, {}},
      {"(m-1) + 1 is zero", add_into, {6}, {1}, 7, 4, 10, 3, std::nullopt, {}},
      {"trailing zeros cost work", add_into, {1, 0, 0}, {2}, 7, 4, 0, 5, std::nullopt, {3}},
      {"one unit short", add_into, {1, 0, 0}, {2}, 7, 4, 0, 4, capacity, {}},
      {"sum past the degree cap", add_into, {1, 1}, {}, 7, 4, 0, 10, capacity, {}},
      {"sum longer than out", add_into, {1, 1}, {}, 7, 1, 10, 10, capacity, {}},
      {"4x^2 vanishes mod 4", multiply_into, {0, 2}, {0, 2}, 4, 3, 10, 100, std::nullopt, {}},
      {"zero operand ignores cap and work", multiply_into, {0, 0}, {1, 2, 3}, 7, 0, 0, 5, std::nullopt, {}},
      {"product priced exactly", multiply_into, {1, 1}, {1, 1}, 2, 3, 2, 2 + 2 + 4 + 3, std::nullopt, {1, 0, 1}},
      {"product one unit short", multiply_into, {1, 1}, {1, 1}, 2, 3, 2, 2 + 2 + 4 + 2, capacity, {}},
      {"product past the cap", multiply_into, {1, 1}, {1, 1}, 2, 3, 1, 100, capacity, {}},
      {"degree 510 within cap", multiply_into, top_heavy, top_heavy, 3, 511, 510, 100000, std::nullopt, {}},
      {"degree 510 past cap 509", multiply_into, top_heavy, top_heavy, 3, 511, 509, 100000, capacity, {}},
      {"large modulus without overflow", add_into, {U64_MAX - 1}, {U64_MAX - 2}, U64_MAX, 1, 0, 3, std::nullopt,
       {U64_MAX - 3}},
  };
  for (const Case& c : cases) {
    // The filler 99 shows whether a failed call wrote anything.
    std::vector<std::uint64_t> out(c.out_len, 99);
    auto written = c.operation(c.left, c.right, c.modulus, out, c.degree_cap, c.work);
    if (c.error) {
      ASSERT_FALSE(written.ok()) << c.name;
      EXPECT_EQ(written.error(), *c.error) << c.name;
      EXPECT_EQ(out, std::vector<std::uint64_t>(c.out_len, 99)) << c.name << ": out untouched";
    } else if (c.result.empty() && c.left.size() == 256) {
      ASSERT_TRUE(written.ok()) << c.name;
      // The square of top_heavy has no coefficient list in the table, so only its length is
      // compared.
      EXPECT_EQ(*written, 511U) << c.name;
    } else {
      ASSERT_TRUE(written.ok()) << c.name;
      EXPECT_EQ(Coefficients(out.begin(), out.begin() + *written), c.result) << c.name;
    }
  }
}

// Modulus 12 has zero divisors, so a leading product can vanish, as 6·2 ≡ 0 does, and the product
// then has to be trimmed below its usual length.
TEST(ResidueRing, ProductAgreesWithDirectConvolution) {
  std::mt19937_64 rng(7);
  for (std::uint64_t modulus : std::vector<std::uint64_t>{2, 12, 1000000007, U64_MAX}) {
    // Both bounds are inclusive, so every coefficient is below the modulus, as the operations
    // demand.
    std::uniform_int_distribution<std::uint64_t> coefficient(0, modulus - 1);
    for (int round = 0; round < 50; ++round) {
      Coefficients a(rng() % 6), b(rng() % 6);
      for (auto& x : a) x = coefficient(rng);
      for (auto& x : b) x = coefficient(rng);
      std::vector<unsigned __int128> direct(a.size() + b.size() + 1, 0);
      for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
          // Each product of two 64-bit values fits 128 bits, and reducing it before the addition
          // keeps the running sum below twice the modulus.
          direct[i + j] = (direct[i + j] + static_cast<unsigned __int128>(a[i]) * b[j] % modulus) % modulus;
        }
      }
      // The entries are already reduced, so narrowing them to 64 bits loses nothing.
      Coefficients expected(direct.begin(), direct.end());
      while (!expected.empty() && expected.back() == 0) expected.pop_back();
      // Lengths reach at most 5 + 5, so the degree is at most 8 and the cap of 510 plays no part.
      Coefficients out(a.size() + b.size());
      const std::size_t len = multiply_into(a, b, modulus, out, 510, 100000).value();
      EXPECT_EQ(Coefficients(out.begin(), out.begin() + len), expected);
    }
  }
}

}  // namespace
}  // namespace quorvatrine::multivariate::residue
