/*
 * Computes p^(n·f) / M modulo a prime power without forming the factorials themselves. A caller
 * first gets q = p^k from prime_power_modulus and hands it to multinomial_weight, which splits
 * each factorial into its power of p and a p-free rest. The powers of p are handled as exponents
 * and merely subtracted; the rests are multiplied modulo q, and the one of s! is inverted, which
 * works because it shares no factor with p. One counter runs through all these steps, so a single
 * budget bounds the whole weight.
 */
#include "multivariate/prime_power.hpp"

#include <optional>

#include "integer_lattice/lattice.hpp"
#include "multivariate/residue.hpp"
#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::multivariate::residue {

namespace {

// base^exponent in checked 64-bit binary powering, squaring only while bits
// remain; nothing when it does not fit.
std::optional<std::uint64_t> checked_power(std::uint64_t base, std::uint64_t exponent) {
  std::uint64_t result = 1;
  for (;;) {
    if ((exponent & 1U) != 0 && __builtin_mul_overflow(result, base, &result)) return std::nullopt;
    exponent >>= 1;
    // Leaving before the square matters: 2^63 takes its last factor from 2^32, and squaring that
    // once more would overflow although the power fits.
    if (exponent == 0) return result;
    // A higher bit is still set, so the result would contain this square; if the square overflows,
    // so does the power.
    if (__builtin_mul_overflow(base, base, &base)) return std::nullopt;
  }
}

// v_p(x!) by Legendre's formula: the quotients of repeated division by p.
std::uint64_t factorial_valuation(std::uint64_t x, std::uint64_t p) {
  std::uint64_t valuation = 0;
  // For x = 10 and p = 2 the quotients 5, 2 and 1 add up to 8, and 10! = 2^8 · 14175.
  while (x > 0) {
    x /= p;
    valuation += x;
  }
  return valuation;
}

// Each Legendre computation costs a flat 64 units: p ≥ 2 bounds its
// divisions by 64.
constexpr std::uint64_t LEGENDRE_UNITS = 64;

}  // namespace

MultivariateResult<PrimePower> prime_power_modulus(std::uint64_t p, std::uint32_t k, std::uint64_t work) {
  if (p < 2 || k == 0 || (p % 2 == 0 && p != 2)) return fail(MultivariateError::InvalidDomain);
  const std::optional<std::uint64_t> q = checked_power(p, k);
  if (!q) return fail(MultivariateError::Capacity);
  // The odd values below 9 that get here are 3, 5 and 7, so they and 2 pass without spending work.
  if (p >= 9) {
    for (std::uint64_t divisor = 3;; divisor += 2) {
      if (work == 0) return fail(MultivariateError::Capacity);
      if (p % divisor == 0) return fail(MultivariateError::InvalidDomain);
      --work;
      // Dividing instead of squaring the next divisor avoids overflow. p = 23 stops after 3, since
      // 5 > 23 / 5 = 4; p = 25 goes on to 5 and is rejected.
      if (divisor + 2 > p / (divisor + 2)) break;
    }
  }
  return PrimePower{p, *q};
}

MultivariateResult<std::uint64_t> mod_pow(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus,
                                          std::uint64_t& counter) {
  std::uint64_t result = 1;
  if (exponent == 0) return result;
  for (;;) {
    QUORVATRINE_TRY(charge(counter, 1));
    if ((exponent & 1U) != 0) result = mul_mod(result, base, modulus);
    if (exponent == 1) return result;
    base = mul_mod(base, base, modulus);
    exponent >>= 1;
  }
}

MultivariateResult<std::uint64_t> mod_inverse(std::uint64_t value, std::uint64_t modulus, std::uint64_t& counter) {
  auto coprime = integer_lattice::is_coprime(static_cast<i128>(value), modulus);
  if (!coprime.ok() || !*coprime) return fail(MultivariateError::InvalidDomain);
  // Each r stays congruent to its s times value modulo the modulus, so when r1 reaches 0, r0 is
  // the gcd 1 and s0 the inverse. For 3 modulo 7, s0 ends at -2. Signed 128-bit variables hold
  // both the full 64-bit inputs and negative s.
  i128 r0 = modulus, r1 = value, s0 = 0, s1 = 1;
  while (r1 != 0) {
    QUORVATRINE_TRY(charge(counter, 1));
    const i128 t = r0 / r1;
    const std::optional<i128> r_next = int128::mul(t, r1).and_then([&](i128 p) { return int128::sub(r0, p); });
    const std::optional<i128> s_next = int128::mul(t, s1).and_then([&](i128 p) { return int128::sub(s0, p); });
    if (!r_next || !s_next) return fail(MultivariateError::Arithmetic);
    r0 = r1;
    r1 = *r_next;
    s0 = s1;
    s1 = *s_next;
  }
  i128 inverse = s0 % static_cast<i128>(modulus);
  // The remainder takes the sign of s0, so -2 modulo 7 is lifted to 5, and 3 · 5 = 15 leaves 1.
  if (inverse < 0) inverse += modulus;
  return static_cast<std::uint64_t>(inverse);
}

MultivariateResult<std::uint64_t> factorial_unit(std::uint64_t p, std::uint64_t q, std::uint64_t n,
                                                 std::uint64_t& counter) {
  ensure(p != 0 && q != 0, "factorial unit needs a prime and a modulus");
  std::uint64_t d = 1;
  if (n < 2) return d;
  for (std::uint64_t factor = 2;; ++factor) {
    QUORVATRINE_TRY(charge(counter, 1));
    std::uint64_t k = factor;
    while (k % p == 0) {
      QUORVATRINE_TRY(charge(counter, 1));
      k /= p;
    }
    d = mul_mod(d, k % q, q);
    // Testing for n here, not in the loop head, keeps factor from wrapping when n is the largest
    // 64-bit value. For p = 3, q = 9, n = 6 the factors 2, 1, 4, 5, 2 give 80, so 8.
    if (factor == n) return d;
  }
}

MultivariateResult<std::uint64_t> multinomial_weight(std::span<const std::uint32_t> exponents, std::uint32_t f,
                                                     std::uint64_t p, std::uint64_t q, std::uint64_t work) {
  if (f == 0) return fail(MultivariateError::InvalidDomain);
  // p and q come from prime_power_modulus; a base below 2 would never end
  // Legendre's division loop.
  ensure(p >= 2 && q != 0, "multinomial weight needs a prime power");
  std::uint64_t counter = work;
  QUORVATRINE_TRY(charge(counter, exponents.size()));
  std::uint64_t s = 0;
  for (std::uint32_t e : exponents) {
    if (__builtin_add_overflow(s, e, &s)) return fail(MultivariateError::Capacity);
  }
  const std::optional<std::uint64_t> p_to_f = checked_power(p, f);
  // A p^f that does not fit in 64 bits is larger than any s, so the bound then holds by itself.
  if (p_to_f && s >= *p_to_f) return fail(MultivariateError::InvalidDomain);
  std::uint64_t nf;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(exponents.size()), f, &nf)) {
    return fail(MultivariateError::Capacity);
  }
  QUORVATRINE_TRY(charge(counter, LEGENDRE_UNITS));
  std::uint64_t valuation = factorial_valuation(s, p);
  for (std::uint32_t e : exponents) {
    QUORVATRINE_TRY(charge(counter, LEGENDRE_UNITS));
    const std::uint64_t part = factorial_valuation(e, p);
    if (part > valuation) return fail(MultivariateError::Arithmetic);
    valuation -= part;
  }
  // valuation is now that of M; above n·f the quotient would keep a p in its denominator and have
  // no residue modulo q.
  if (valuation > nf) return fail(MultivariateError::InvalidDomain);
  const std::uint64_t power = QUORVATRINE_TRY(mod_pow(p % q, nf - valuation, q, counter));
  if (power == 0) return std::uint64_t{0};
  std::uint64_t units = 1;
  for (std::uint32_t e : exponents) units = mul_mod(units, QUORVATRINE_TRY(factorial_unit(p, q, e, counter)), q);
  const std::uint64_t sum_unit = QUORVATRINE_TRY(factorial_unit(p, q, s, counter));
  const std::uint64_t inverse = QUORVATRINE_TRY(mod_inverse(sum_unit, q, counter));
  // Exponents 1, 1, 1 with p = 2, f = 2, q = 128: M = 6 has valuation 1, so power is 2^(6-1) = 32;
  // unit(3!) = 3 has inverse 43, and 32 · 43 gives 96. Indeed 96 · 6 leaves 64 = 2^6.
  return mul_mod(mul_mod(units, power, q), inverse, q);
}

}  // namespace quorvatrine::multivariate::residue
