// Prime-power moduli q = p^k, powers and inverses modulo q, the p-free part
// of a factorial and the weight p^(n·f) / M of an exponent vector modulo q, M
// its multinomial coefficient.
//
// A charge of one unit fails with Capacity when the counter is 0. The two
// entry routines keep a private counter from a budget passed by value; the
// others spend from the counter their caller hands them.
#pragma once

#include <cstdint>
#include <span>

#include "multivariate/error.hpp"

namespace quorvatrine::multivariate::residue {

struct PrimePower {
  std::uint64_t prime;
  std::uint64_t modulus;  // prime^power
};

// Checks p prime by trial division (after forming p^k) and answers (p, p^k).
MultivariateResult<PrimePower> prime_power_modulus(std::uint64_t p, std::uint32_t k, std::uint64_t work);

// base^exponent mod m, one unit per round of binary powering.
MultivariateResult<std::uint64_t> mod_pow(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus,
                                          std::uint64_t& counter);

// The inverse of value modulo m in [0, m), one unit per Euclid step;
// InvalidDomain when there is none.
MultivariateResult<std::uint64_t> mod_inverse(std::uint64_t value, std::uint64_t modulus, std::uint64_t& counter);

// unit(n!) mod q: the product of 2 … n with every factor p removed.
MultivariateResult<std::uint64_t> factorial_unit(std::uint64_t p, std::uint64_t q, std::uint64_t n,
                                                 std::uint64_t& counter);

// p^(n·f) / M modulo q for exponents e_1 … e_n, M = s! / (e_1! ⋯ e_n!).
MultivariateResult<std::uint64_t> multinomial_weight(std::span<const std::uint32_t> exponents, std::uint32_t f,
                                                     std::uint64_t p, std::uint64_t q, std::uint64_t work);

}  // namespace quorvatrine::multivariate::residue
