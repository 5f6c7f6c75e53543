// Division by roots and its replay: the stated examples with their exact
// work totals, the no-division answers, and random quotients multiplied back
// to their dividend.
#include "multivariate/root_division.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "multivariate/residue.hpp"
#include "printing.hpp"

namespace quorvatrine::multivariate::residue {
namespace {

using Coefficients = std::vector<std::uint64_t>;

TEST(RootDivision, StatedExamplesAndTotals) {
  const Coefficients f = {6, 0, 1};  // x^2 − 1 mod 7
  const Coefficients roots = {1, 6};
  Coefficients out(3);
  auto division = divide_by_roots(f, roots, 1, 7, out, 12);
  ASSERT_TRUE(division.ok());
  ASSERT_TRUE(division->has_value());
  EXPECT_EQ(**division, (RootDivision{2, 2, 1}));
  EXPECT_EQ(out[0], 1U);
  EXPECT_EQ(divide_by_roots(f, roots, 1, 7, out, 11).error(), MultivariateError::Capacity);

  Coefficients scratch(3);
  const Coefficients quotient = {1};
  EXPECT_EQ(check_root_quotient(f, roots, 1, quotient, 7, scratch, 14).value(), true);
  EXPECT_EQ(check_root_quotient(f, roots, 1, quotient, 7, scratch, 13).error(), MultivariateError::Capacity);

  const Coefficients square = {1, 2, 1};  // (x + 1)^2 mod 7
  const Coefficients six = {6};
  EXPECT_EQ(divide_by_roots(square, six, 2, 7, out, 10).value(), (RootDivision{2, 2, 1}));
  EXPECT_EQ(divide_by_roots(square, six, 2, 7, out, 9).error(), MultivariateError::Capacity);
}

TEST(RootDivision, RefusalsAndDomains) {
  Coefficients out(4), scratch(4);
  const Coefficients x_squared = {0, 0, 1}, x_plus_1 = {1, 1};
  const Coefficients zero_two = {0, 2};
  const std::optional<RootDivision> none;
  // 2 is no unit modulo 4; with x + 1 the total multiplicity already decides.
  EXPECT_EQ(divide_by_roots(x_squared, zero_two, 1, 4, out, 100).value(), none);
  EXPECT_EQ(divide_by_roots(x_plus_1, zero_two, 1, 4, out, 100).value(), none);
  const Coefficients repeated = {1, 1};
  EXPECT_EQ(divide_by_roots(Coefficients{6, 0, 1}, repeated, 1, 7, out, 100).value(), none);
  EXPECT_EQ(check_root_quotient(Coefficients{6, 0, 1}, repeated, 1, Coefficients{1}, 7, scratch, 100).value(), false);
  // A root that is no root of f leaves a remainder.
  EXPECT_EQ(divide_by_roots(Coefficients{6, 0, 1}, Coefficients{2}, 1, 7, out, 100).value(), none);

  const MultivariateError domain = MultivariateError::InvalidDomain;
  EXPECT_EQ(divide_by_roots(Coefficients{1}, Coefficients{0}, 1, 1, out, 100).error(), domain);
  EXPECT_EQ(divide_by_roots(Coefficients{7}, Coefficients{0}, 1, 7, out, 100).error(), domain);
  EXPECT_EQ(divide_by_roots(Coefficients{0, 0}, Coefficients{0}, 1, 7, out, 100).error(), domain);
  EXPECT_EQ(divide_by_roots(Coefficients{1, 1}, Coefficients{0}, 0, 7, out, 100).error(), domain);
  EXPECT_EQ(divide_by_roots(Coefficients{1, 1}, Coefficients{7}, 1, 7, out, 100).error(), domain);
  // The coefficient check comes before the roots are priced.
  EXPECT_EQ(divide_by_roots(Coefficients{7, 1}, Coefficients{0}, 1, 7, out, 2).error(), domain);
  EXPECT_EQ(divide_by_roots(Coefficients{1, 1}, Coefficients{0}, 1, 7, out, 2).error(), MultivariateError::Capacity);
  // Trailing zeros are charged but ignored: 4 + 1 + 2 + 1 units.
  EXPECT_EQ(divide_by_roots(Coefficients{1, 1, 0, 0}, Coefficients{6}, 1, 7, out, 8).value(), (RootDivision{1, 1, 1}));
  EXPECT_EQ(divide_by_roots(Coefficients{1, 1, 0, 0}, Coefficients{6}, 1, 7, out, 7).error(), MultivariateError::Capacity);
  // A quotient of the wrong trimmed length is refused before multiplying.
  EXPECT_EQ(check_root_quotient(Coefficients{6, 0, 1}, Coefficients{1, 6}, 1, Coefficients{1, 1}, 7, scratch, 9).value(), false);
  EXPECT_EQ(check_root_quotient(Coefficients{6, 0, 1}, Coefficients{1, 6}, 1, Coefficients{8}, 7, scratch, 100).error(), domain);
}

TEST(RootDivision, QuotientsMultiplyBackToTheDividend) {
  std::mt19937_64 rng(114);
  for (std::uint64_t m : std::vector<std::uint64_t>{7, 101, 1000003, 18446744073709551557ULL}) {
    for (int round = 0; round < 40; ++round) {
      // f = g · ∏ (x − r_j)^s with distinct roots, built by residue products.
      const std::size_t root_count = 1 + rng() % 3;
      Coefficients roots;
      while (roots.size() < root_count) {
        const std::uint64_t r = rng() % m;
        if (std::find(roots.begin(), roots.end(), r) == roots.end()) roots.push_back(r);
      }
      const std::uint64_t s = 1 + rng() % 3;
      Coefficients g(1 + rng() % 4);
      for (auto& c : g) c = rng() % m;
      g.back() = 1 + rng() % (m - 1);
      Coefficients f = g;
      for (std::uint64_t r : roots) {
        const Coefficients factor = {r == 0 ? 0 : m - r, 1};
        for (std::uint64_t i = 0; i < s; ++i) {
          Coefficients product(f.size() + 1);
          product.resize(multiply_into(f, factor, m, product, 510, 100000).value());
          f = product;
        }
      }
      Coefficients quotient(f.size()), scratch(f.size());
      auto division = divide_by_roots(f, roots, s, m, quotient, 100000).value();
      // Roots differ by units modulo a prime, so the division goes through.
      ASSERT_TRUE(division.has_value());
      ASSERT_EQ(division->quotient_len, g.size());
      EXPECT_EQ(Coefficients(quotient.begin(), quotient.begin() + division->quotient_len), g);
      EXPECT_TRUE(check_root_quotient(f, roots, s, std::span(quotient).first(division->quotient_len), m, scratch, 100000)
                      .value());
      // A changed quotient does not multiply back.
      Coefficients wrong(g);
      wrong[0] = (wrong[0] + 1) % m;
      EXPECT_FALSE(check_root_quotient(f, roots, s, wrong, m, scratch, 100000).value());
    }
  }
}

}  // namespace
}  // namespace quorvatrine::multivariate::residue
