#include "mobius.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace quorvatrine::mobius {
namespace {

// A slot the sieve has not reached yet.
constexpr std::int8_t UNVISITED = 2;

// floor(sqrt(n)) exactly: a floating estimate corrected by integer tests.
std::uint64_t floor_sqrt(std::uint64_t n) {
  auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (root > 0 && root > n / root) --root;
  while (root + 1 <= n / (root + 1)) ++root;
  return root;
}

// The Moebius table by the plain sieve over all of 1 .. n: every prime's
// multiples and every prime square's multiples, in one pass each.
void direct_table(std::span<std::int8_t> table) {
  const std::size_t n = table.size();
  if (n == 0) return;
  table[0] = 1;
  for (std::size_t k = 1; k < n; ++k) table[k] = UNVISITED;
  // A composite is reached from its smallest prime factor before the loop
  // comes to it, so a slot still unvisited there is a prime.
  for (std::size_t a = 2; a <= n; ++a) {
    if (table[a - 1] != UNVISITED) continue;
    table[a - 1] = -1;
    for (std::size_t i = 2; i <= n / a; ++i) {
      std::int8_t& slot = table[a * i - 1];
      slot = slot == UNVISITED ? std::int8_t{-1} : static_cast<std::int8_t>(-slot);
    }
    if (a <= n / a) {
      const std::size_t square = a * a;
      for (std::size_t i = 1; i <= n / square; ++i) table[square * i - 1] = 0;
    }
  }
}

// Slot k becomes 1 when k + 1 is prime, else 0.
void mark_primes(std::span<std::int8_t> flags) {
  const std::size_t n = flags.size();
  std::fill(flags.begin(), flags.end(), std::int8_t{1});
  if (n > 0) flags[0] = 0;
  for (std::size_t p = 2; p <= n / p; ++p) {
    if (flags[p - 1] == 0) continue;
    for (std::size_t m = p * p; m <= n; m += p) flags[m - 1] = 0;
  }
}

// Bytes of running products per segment: few enough to stay in the fast
// caches while every prime passes over them, enough that the first
// multiple of each prime is computed rarely.
constexpr std::size_t SEGMENT_BYTES = 131072;

// The smallest primes are laid down by a repeating pattern instead of a
// pass each: the factors -2, -3, -5 and -7 and the zeros of 4 and 9
// repeat with period 4 * 9 * 5 * 7.
constexpr std::size_t PATTERN_PERIOD = 1260;
constexpr unsigned FIRST_SIEVED_PRIME = 11;

constexpr std::array<std::int32_t, PATTERN_PERIOD> PATTERN = [] {
  std::array<std::int32_t, PATTERN_PERIOD> pattern{};
  for (std::size_t r = 0; r < PATTERN_PERIOD; ++r) {
    std::int32_t value = 1;
    for (std::int32_t p : {2, 3, 5, 7}) {
      if (r % static_cast<std::size_t>(p) == 0) value *= -p;
    }
    pattern[r] = r % 4 == 0 || r % 9 == 0 ? 0 : value;
  }
  return pattern;
}();

// The slots of root + 1 .. n, one segment at a time, from the primes up to
// root, which slots 0 .. root - 1 mark. Each number m collects the product
// of -p over its small prime factors p, so its sign is (-1)^(their count),
// and a square of one of them sets it to 0 for good. Since (root + 1)^2 > n,
// a squarefree m has at most one prime factor that is not collected (the
// pattern's primes always are, whatever root is), present exactly when the
// product's magnitude falls short of m; that factor flips the sign once
// more. Magnitudes divide m, so the products only have to hold n.
void sieve_segments(std::span<std::int8_t> table, std::size_t root) {
  // n < 2^31, so the products fit 32 bits, and every multiple the loops
  // step to (at most n + root) fits an unsigned 32-bit number.
  using Product = std::int32_t;
  using Number = std::uint32_t;
  const auto n = static_cast<Number>(table.size());
  const auto last_prime = static_cast<Number>(root);
  // First multiple of d at or above low.
  auto first_multiple = [](Number low, Number d) { return (low + d - 1) / d * d; };
  constexpr Number SEGMENT = SEGMENT_BYTES / sizeof(Product);
  std::array<Product, SEGMENT> product;
  for (Number low = last_prime + 1, length = 0; low <= n; low += length) {
    length = std::min<Number>(SEGMENT, n - low + 1);
    const Number high = low + length - 1;
    for (Number i = 0, r = low % PATTERN_PERIOD; i < length;) {
      const Number run = std::min<Number>(length - i, PATTERN_PERIOD - r);
      std::copy_n(PATTERN.begin() + r, run, product.begin() + i);
      i += run;
      r = 0;
    }
    for (Number square : {Number{25}, Number{49}}) {
      for (Number m = first_multiple(low, square); m <= high; m += square) product[m - low] = 0;
    }
    for (Number p = FIRST_SIEVED_PRIME; p <= last_prime && p <= high / p; ++p) {
      if (table[p - 1] == 0) continue;
      const Product factor = -static_cast<Product>(p);
      for (Number m = first_multiple(low, p); m <= high; m += p) product[m - low] *= factor;
      const Number square = p * p;
      for (Number m = first_multiple(low, square); m <= high; m += square) product[m - low] = 0;
    }
    std::int8_t* mu = table.data() + (low - 1);
    for (Number i = 0; i < length; ++i) {
      const Product value = product[i];
      const auto number = static_cast<Product>(low + i);
      const int sign = (value > 0) - (value < 0);
      mu[i] = static_cast<std::int8_t>(value == number || value == -number ? sign : -sign);
    }
  }
}

// sum ± value, by the sign of a nonzero Moebius value.
Result<Rational128, WideError> signed_add(const Rational128& sum, int sign, const Rational128& value) {
  return sign > 0 ? sum.checked_add(value) : sum.checked_sub(value);
}

}  // namespace

void mobius_table(std::span<std::int8_t> table) {
  const std::size_t n = table.size();
  // Beyond 2^31 - 1 the segments' 32-bit products would not hold n.
  if (n > INT32_MAX) return direct_table(table);
  const auto root = static_cast<std::size_t>(floor_sqrt(n));
  // The slots of 1 .. root first hold which of them are primes: the
  // segments above root need exactly those primes.
  mark_primes(table.first(root));
  sieve_segments(table, root);
  direct_table(table.first(root));
}

Result<HyperbolaTerms, WideError> hyperbola_terms(std::span<const Rational128> weights, std::span<std::int8_t> mu) {
  if (weights.size() != mu.size()) return fail(WideError::DimensionMismatch);
  const std::size_t n = weights.size();
  mobius_table(mu);
  HyperbolaTerms terms;
  terms.cutoff = floor_sqrt(n);
  const auto cutoff = static_cast<std::size_t>(terms.cutoff);

  Rational128 running = Rational128::ZERO;
  for (std::size_t k = 1; k <= n; ++k) {
    if (mu[k - 1] != 0 && !weights[k - 1].is_zero()) {
      running = QUORVATRINE_TRY(signed_add(running, mu[k - 1], weights[k - 1]));
    }
    if (k == cutoff) terms.e = running;
  }
  terms.u = running;

  for (std::size_t m = 1; m <= cutoff; ++m) {
    if (mu[m - 1] == 0) continue;
    const std::size_t j_end = std::min(cutoff, n / m);
    for (std::size_t j = 1; j <= j_end; ++j) {
      const int sign = mu[m - 1] * mu[j - 1];
      if (sign == 0) continue;
      const std::size_t step = m * j;
      for (std::size_t i = 1; i <= n / step; ++i) {
        const Rational128& weight = weights[step * i - 1];
        if (weight.is_zero()) continue;
        terms.t = QUORVATRINE_TRY(signed_add(terms.t, sign, weight));
      }
    }
  }
  return terms;
}

void debug_write(debug::Writer& out, const HyperbolaTerms& terms) {
  out.record("HyperbolaTerms", debug::field("cutoff", terms.cutoff), debug::field("u", terms.u),
             debug::field("e", terms.e), debug::field("t", terms.t));
}

}  // namespace quorvatrine::mobius
