// The Moebius function on 1..n and the hyperbola split of a Moebius-weighted
// sum.
//
// mobius_table is self-contained: it takes n from the table's length,
// ignores the table's previous contents, cannot fail and allocates nothing,
// so any caller that only needs mu can use it on its own.
//
// hyperbola_terms splits Σ mu(k)·w(k) at c = floor(sqrt(n)) into three exact
// sums with u = 2e − t, an identity a caller can re-check: on 1..n,
// mu = 2·mu_c − mu_c * mu_c * 1, where mu_c is mu cut off above c, because
// (c + 1)^2 > n leaves no term with both factors above c.
#pragma once

#include <cstdint>
#include <span>

#include "support/debug.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::mobius {

// Slot k becomes mu(k + 1) in {-1, 0, 1}, by a sieve over the primes.
void mobius_table(std::span<std::int8_t> table);

// The three terms of the split of the weights w on 1..n.
struct HyperbolaTerms {
  std::uint64_t cutoff = 0;  // floor(sqrt(n))
  Rational128 u;             // Σ_{k ≤ n} mu(k)·w(k)
  Rational128 e;             // Σ_{k ≤ cutoff} mu(k)·w(k)
  Rational128 t;             // Σ_{m, j ≤ cutoff} mu(m)·mu(j)·Σ_{m·j | k ≤ n} w(k)

  friend bool operator==(const HyperbolaTerms&, const HyperbolaTerms&) = default;
};

// HyperbolaTerms { cutoff: 2, u: Rational128(...), e: ..., t: ... }
void debug_write(debug::Writer& out, const HyperbolaTerms& terms);

// Fills mu (of the weights' length, else DimensionMismatch before any write)
// with the Moebius table and answers the split; Overflow from the sums.
Result<HyperbolaTerms, WideError> hyperbola_terms(std::span<const Rational128> weights, std::span<std::int8_t> mu);

}  // namespace quorvatrine::mobius
