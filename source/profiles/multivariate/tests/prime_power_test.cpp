// Prime-power moduli, modular powers, factorial units and multinomial
// weights: check order and exact work totals, and weights against a direct
// big-integer factorial computation.
#include "multivariate/prime_power.hpp"

#include <gmp.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "printing.hpp"

namespace quorvatrine::multivariate::residue {
namespace {

// Several rows break more than one rule, so the expected error pins which check runs first: 15^63
// is refused for its size although 15 is not prime.
TEST(PrimePowerModulus, ChecksInOrder) {
  struct Case {
    std::uint64_t p;
    std::uint32_t k;
    std::uint64_t work;
    std::optional<MultivariateError> error;
    std::uint64_t q;
  };
  const MultivariateError domain = MultivariateError::InvalidDomain;
  const MultivariateError capacity = MultivariateError::Capacity;
  // 3^40 is the largest power of 3 below 2^64, so 3^41 no longer fits. Trial division pays one
  // unit per odd divisor, so 25 needs two units, for 3 and 5, before it is known to be composite.
  for (const Case& c : std::vector<Case>{
           {3, 40, 0, std::nullopt, 12157665459056928801ULL},
           {3, 41, 100000, capacity, 0},
           {3, 63, 100000, capacity, 0},  // before trial division, though 3 is prime
           {15, 63, 100000, capacity, 0},
           {9, 1, 100000, domain, 0},
           {1000000, 1, 100000, domain, 0},  // even before the power
           {1, 1, 100000, domain, 0},
           {7, 0, 100000, domain, 0},
           {2, 63, 0, std::nullopt, 1ULL << 63},
           {7, 1, 0, std::nullopt, 7},  // below 9: no trial division
           {25, 1, 1, capacity, 0},     // 3 passes, no unit left for 5
           {25, 1, 2, domain, 0},
           {11, 1, 1, std::nullopt, 11},
           {11, 1, 0, capacity, 0},
       }) {
    auto answer = prime_power_modulus(c.p, c.k, c.work);
    if (c.error) {
      ASSERT_FALSE(answer.ok()) << c.p << "^" << c.k;
      EXPECT_EQ(answer.error(), *c.error) << c.p << "^" << c.k;
    } else {
      ASSERT_TRUE(answer.ok()) << c.p << "^" << c.k;
      EXPECT_EQ(answer->prime, c.p);
      EXPECT_EQ(answer->modulus, c.q) << c.p << "^" << c.k;
    }
  }
  // A prime below one million needs one divisor per odd number from 3 to its
  // square root: 999983 has 499 of them (3 … 999).
  EXPECT_TRUE(prime_power_modulus(999983, 1, 499).ok());
  // (999 − 3) / 2 + 1 = 499, so 498 units run out before the last divisor.
  EXPECT_EQ(prime_power_modulus(999983, 1, 498).error(), MultivariateError::Capacity);
}

TEST(ModularSteps, ChargeAsStated) {
  std::uint64_t counter = 1;
  // Exponent 2 has two binary digits and takes two rounds; the first unit stays spent when the
  // second cannot be paid.
  EXPECT_EQ(mod_pow(3, 2, 7, counter).error(), MultivariateError::Capacity);
  EXPECT_EQ(counter, 0U);
  counter = 0;
  // Exponent 0 takes no round, so an empty counter is enough.
  EXPECT_EQ(mod_pow(3, 0, 7, counter).value(), 1U);
  counter = 3;
  EXPECT_EQ(mod_pow(10, 5, 7, counter).value(), 5U);  // 10^5 = 100000 ≡ 5
  EXPECT_EQ(counter, 0U);

  counter = 6;
  // 4! = 24 = 2^3·3, and the factor left after removing the twos is 3; six units are exactly
  // enough.
  EXPECT_EQ(factorial_unit(2, 1ULL << 20, 4, counter).value(), 3U);
  EXPECT_EQ(counter, 0U);
  counter = 5;
  EXPECT_EQ(factorial_unit(2, 1ULL << 20, 4, counter).error(), MultivariateError::Capacity);

  counter = 10;
  // 2·14 = 28 ≡ 1 mod 27. Neither 3, which shares a factor with 27, nor 0 has an inverse.
  EXPECT_EQ(mod_inverse(2, 27, counter).value(), 14U);
  EXPECT_EQ(counter, 8U);
  EXPECT_EQ(mod_inverse(3, 27, counter).error(), MultivariateError::InvalidDomain);
  EXPECT_EQ(mod_inverse(0, 27, counter).error(), MultivariateError::InvalidDomain);
}

TEST(MultinomialWeight, StatedWeightsAndTotals) {
  const std::vector<std::uint32_t> ones = {1, 1};
  // M = 2! / (1!·1!) = 2 holds no factor 3, so the weight is 3^2 / 2 ≡ 9·14 = 126 ≡ 18 mod 27.
  EXPECT_EQ(multinomial_weight(ones, 1, 3, 27, 199).value(), 18U);
  EXPECT_EQ(multinomial_weight(ones, 1, 3, 27, 198).error(), MultivariateError::Capacity);
  EXPECT_EQ(multinomial_weight(ones, 1, 2, 4, 100000).error(), MultivariateError::InvalidDomain);  // s reaches p^f

  const std::vector<std::uint32_t> zero = {0};
  // A single exponent of zero gives M = 1, so the weight is 5^1 = 5.
  EXPECT_EQ(multinomial_weight(zero, 1, 5, 125, 131).value(), 5U);
  EXPECT_EQ(multinomial_weight(zero, 1, 5, 125, 130).error(), MultivariateError::Capacity);

  // f = 0 before the work check; the n units come before the sum.
  EXPECT_EQ(multinomial_weight(ones, 0, 3, 27, 0).error(), MultivariateError::InvalidDomain);
  EXPECT_EQ(multinomial_weight(ones, 1, 3, 27, 1).error(), MultivariateError::Capacity);
  // p^(n·f − v) ≡ 0 answers 0 without the factorial units.
  EXPECT_EQ(multinomial_weight(ones, 2, 3, 9, 2 + 64 + 128 + 3).value(), 0U);
}

// p^(n·f) / M mod q computed directly: M from big factorials, its p-part
// split off, the unit part inverted modulo q.
std::uint64_t direct_weight(const std::vector<std::uint32_t>& exponents, std::uint32_t f, std::uint64_t p,
                            std::uint64_t q) {
  mpz_t m, part, pz, qz, result;
  mpz_inits(m, part, pz, qz, result, nullptr);
  unsigned long s = 0;
  for (std::uint32_t e : exponents) s += e;
  mpz_fac_ui(m, s);
  for (std::uint32_t e : exponents) {
    mpz_fac_ui(part, e);
    // Each partial quotient is an integer, as mpz_divexact requires.
    mpz_divexact(m, m, part);
  }
  mpz_set_ui(pz, p);
  mpz_set_ui(qz, q);
  // mpz_remove strips every factor p from m and answers how many there were; what is left is
  // coprime to q, so the inverse taken below exists.
  const unsigned long v = mpz_remove(m, m, pz);
  const unsigned long nf = exponents.size() * f;
  mpz_invert(m, m, qz);
  // nf − v is unsigned and must not pass below zero, so callers need s < p^f. Then every exponent
  // has at most f digits in base p, and by Legendre's formula v is at most n·f.
  mpz_powm_ui(result, pz, nf - v, qz);
  mpz_mul(result, result, m);
  mpz_mod(result, result, qz);
  const std::uint64_t answer = mpz_get_ui(result);
  mpz_clears(m, part, pz, qz, result, nullptr);
  return answer;
}

// The fixed seed repeats the same cases. Up to four exponents below 40 give s at most 156, so a
// small p^f reaches the refusal and a larger one the weight itself.
TEST(MultinomialWeight, AgreesWithDirectFactorials) {
  std::mt19937 rng(113);
  const std::vector<std::pair<std::uint64_t, std::uint32_t>> moduli = {{2, 10}, {3, 5}, {5, 3}, {7, 2}, {101, 1}, {3, 40}};
  for (const auto& [p, k] : moduli) {
    const std::uint64_t q = prime_power_modulus(p, k, 100000).value().modulus;
    for (int round = 0; round < 40; ++round) {
      std::vector<std::uint32_t> exponents(1 + rng() % 4);
      for (auto& e : exponents) e = rng() % 40;
      const std::uint32_t f = 1 + rng() % 6;
      auto weight = multinomial_weight(exponents, f, p, q, 100000);
      std::uint64_t s = 0;
      for (auto e : exponents) s += e;
      std::uint64_t p_to_f = 1;
      bool fits = true;
      // An overflowing p^f is larger than s, so it leaves `fits` false and the weight is expected
      // to succeed.
      for (std::uint32_t i = 0; i < f && fits; ++i) fits = !__builtin_mul_overflow(p_to_f, p, &p_to_f);
      if (fits && s >= p_to_f) {
        EXPECT_EQ(weight.error(), MultivariateError::InvalidDomain);
        continue;
      }
      ASSERT_TRUE(weight.ok()) << p << " " << f << " " << s;
      EXPECT_EQ(*weight, direct_weight(exponents, f, p, q)) << p << "^" << k << " f " << f;
    }
  }
}

}  // namespace
}  // namespace quorvatrine::multivariate::residue
