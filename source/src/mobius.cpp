#include "mobius.hpp"

#include <algorithm>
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

// sum ± value, by the sign of a nonzero Moebius value.
Result<Rational128, WideError> signed_add(const Rational128& sum, int sign, const Rational128& value) {
  return sign > 0 ? sum.checked_add(value) : sum.checked_sub(value);
}

}  // namespace

void mobius_table(std::span<std::int8_t> table) {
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
