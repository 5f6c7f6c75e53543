// Divisor defects of a finite sequence: how far x on 1..n is from the
// Moebius function, measured by d = e − 1 * x (e the Dirichlet identity).
//
// All defects vanish exactly when x = mu on 1..n. The module computes them,
// re-checks supplied defects by Moebius inversion, weighs them over a list of
// distinct indices, and certifies that a squarefree index m with x(m) = 0
// forces the energy over the divisors of m up to at least 1 / sigma(m)
// (Cauchy-Schwarz on mu(m) − x(m) = ±1). Lengths are checked before any
// write; index violations are InvalidDomain; an Overflow leaves outputs and
// scratch partly written. Nothing is allocated.
#pragma once

#include <cstdint>
#include <span>

#include "support/debug.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::divisor_defect {

// The omission certificate: energy ≥ lower_bound = 1 / divisor_sum, which
// the caller compares.
struct OmissionCertificate {
  Rational128 energy;
  Rational128 lower_bound;
  i128 divisor_sum = 0;  // sigma(index)
  std::uint64_t index = 0;

  friend bool operator==(const OmissionCertificate&, const OmissionCertificate&) = default;
};

// OmissionCertificate { energy: ..., lower_bound: ..., divisor_sum: 6, index: 5 }
void debug_write(debug::Writer& out, const OmissionCertificate& certificate);

// output(m) = e(m) − Σ_{b | m} x(b).
Result<void, WideError> divisor_defects_into(std::span<const Rational128> x, std::span<Rational128> output);

// Whether defects = e − 1 * x, tested as mu * defects = mu − x; mu and the
// inverse scratch are overwritten. True for n = 0.
Result<bool, WideError> check_divisor_defects(std::span<const Rational128> x, std::span<const Rational128> defects,
                                              std::span<std::int8_t> mu, std::span<Rational128> inverse_scratch);

// Σ_{k in indices} d(k)^2 / k after validating the list: every index in
// 1..n and marked once in `selected` (InvalidDomain otherwise).
Result<Rational128, WideError> divisor_defect_energy(std::span<const Rational128> defects,
                                                     std::span<const std::uint64_t> indices,
                                                     std::span<bool> selected);

// The energy sum over an already validated list, (d(k) / k)·d(k) in list order.
Result<Rational128, WideError> selected_energy(std::span<const Rational128> defects,
                                               std::span<const std::uint64_t> indices);

// The certificate for the omitted index m: 1 ≤ m ≤ n, x(m) = 0, a valid list
// holding every divisor of m, m squarefree (each InvalidDomain, in this
// order); the defects of x are recomputed into `defects`.
Result<OmissionCertificate, WideError> squarefree_omission_certificate(std::span<const Rational128> x,
                                                                       std::uint64_t index,
                                                                       std::span<const std::uint64_t> indices,
                                                                       std::span<Rational128> defects,
                                                                       std::span<std::int8_t> mu,
                                                                       std::span<bool> selected);

// energy·scale for nonnegative operands (InvalidDomain for a negative energy,
// then for a negative scale).
Result<Rational128, WideError> conditional_raw_residual_lower_bound(const Rational128& energy,
                                                                    const Rational128& scale);

}  // namespace quorvatrine::divisor_defect
