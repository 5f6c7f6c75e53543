/*
 * Works with the defects left after subtracting, at each argument, the sum of a sequence over its
 * divisors from the Dirichlet identity. One routine builds the defects by a sieve over multiples,
 * another tests given defects by convolving them with the Moebius table, and a third sums their
 * weighted squares over a list of indices. The omission certificate chains these steps: it
 * validates the list through the marks, confirms that the divisors are listed, then recomputes the
 * defects and sums their energy. Callers supply the working storage, and its contents are
 * overwritten.
 */
#include "divisor_defect.hpp"

#include <algorithm>
#include <cstddef>

#include "mobius.hpp"

namespace quorvatrine::divisor_defect {
namespace {

// Clears the marks and marks each listed index; 0, an index above n or a
// repeat is InvalidDomain (the marks set so far remain).
Result<void, WideError> mark_indices(std::span<const std::uint64_t> indices, std::span<bool> selected) {
  std::fill(selected.begin(), selected.end(), false);
  for (std::uint64_t index : indices) {
    // The zero test must come first, because index - 1 would wrap before the lookup. The list 2,
    // 3, 2 fails at its third entry, which would otherwise count index 2 twice in the energy.
    if (index == 0 || index > selected.size() || selected[index - 1]) return fail(WideError::InvalidDomain);
    selected[index - 1] = true;
  }
  return {};
}

Rational128 mobius_value(std::int8_t value) { return Rational128::from_integer(value); }

}  // namespace

Result<void, WideError> divisor_defects_into(std::span<const Rational128> x, std::span<Rational128> output) {
  if (x.size() != output.size()) return fail(WideError::DimensionMismatch);
  const std::size_t n = output.size();
  if (n == 0) return {};
  std::fill(output.begin(), output.end(), Rational128::ZERO);
  // The early return for n = 0 guarantees that this slot exists.
  output[0] = Rational128::ONE;
  for (std::size_t b = 1; b <= n; ++b) {
    if (x[b - 1].is_zero()) continue;
    // Bounding i by n / b keeps b * i within n, so the index neither wraps nor leaves the slice.
    // For x = 1, -1, -1, 0 the slots go from 1, 0, 0, 0 to 0, -1, -1, -1 after b = 1, and b = 2
    // and b = 3 bring them to zero. x is still read while output changes, so the two must not
    // overlap.
    for (std::size_t i = 1; i <= n / b; ++i) {
      Rational128& slot = output[b * i - 1];
      slot = QUORVATRINE_TRY(slot.checked_sub(x[b - 1]));
    }
  }
  return {};
}

Result<bool, WideError> check_divisor_defects(std::span<const Rational128> x, std::span<const Rational128> defects,
                                              std::span<std::int8_t> mu, std::span<Rational128> inverse_scratch) {
  const std::size_t n = x.size();
  if (defects.size() != n || mu.size() != n || inverse_scratch.size() != n) {
    return fail(WideError::DimensionMismatch);
  }
  mobius::mobius_table(mu);
  std::fill(inverse_scratch.begin(), inverse_scratch.end(), Rational128::ZERO);
  for (std::size_t c = 1; c <= n; ++c) {
    if (mu[c - 1] == 0) continue;
    for (std::size_t i = 1; i <= n / c; ++i) {
      if (defects[i - 1].is_zero()) continue;
      Rational128& slot = inverse_scratch[c * i - 1];
      // A nonzero mu is 1 or -1, so an addition or a subtraction replaces the multiplication.
      slot = QUORVATRINE_TRY(mu[c - 1] > 0 ? slot.checked_add(defects[i - 1]) : slot.checked_sub(defects[i - 1]));
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    Rational128 expected = QUORVATRINE_TRY(mobius_value(mu[k]).checked_sub(x[k]));
    if (inverse_scratch[k] != expected) return false;
  }
  return true;
}

// Does no range check: an index of 0 or above the length would read outside defects, so
// mark_indices must have accepted the list first.
Result<Rational128, WideError> selected_energy(std::span<const Rational128> defects,
                                               std::span<const std::uint64_t> indices) {
  Rational128 energy = Rational128::ZERO;
  for (std::uint64_t index : indices) {
    const Rational128& defect = defects[index - 1];
    if (defect.is_zero()) continue;
    // Dividing before multiplying lets the index cancel early: a defect of 6 at index 6 gives 1,
    // then 6, without forming 36.
    Rational128 scaled = QUORVATRINE_TRY(defect.checked_div(Rational128::from_integer(index)));
    Rational128 term = QUORVATRINE_TRY(scaled.checked_mul(defect));
    energy = QUORVATRINE_TRY(energy.checked_add(term));
  }
  return energy;
}

Result<Rational128, WideError> divisor_defect_energy(std::span<const Rational128> defects,
                                                     std::span<const std::uint64_t> indices,
                                                     std::span<bool> selected) {
  if (defects.size() != selected.size()) return fail(WideError::DimensionMismatch);
  QUORVATRINE_TRY(mark_indices(indices, selected));
  return selected_energy(defects, indices);
}

Result<OmissionCertificate, WideError> squarefree_omission_certificate(std::span<const Rational128> x,
                                                                       std::uint64_t index,
                                                                       std::span<const std::uint64_t> indices,
                                                                       std::span<Rational128> defects,
                                                                       std::span<std::int8_t> mu,
                                                                       std::span<bool> selected) {
  const std::size_t n = x.size();
  if (defects.size() != n || mu.size() != n || selected.size() != n) return fail(WideError::DimensionMismatch);
  // x(m) = 0 is tested before squarefreeness.
  if (index == 0 || index > n || !x[index - 1].is_zero()) return fail(WideError::InvalidDomain);
  QUORVATRINE_TRY(mark_indices(indices, selected));

  i128 divisor_sum = 0;
  // Comparing g with index / g visits each divisor pair once and avoids the overflow that g * g
  // could cause. For index 6 the pairs 1, 6 and 2, 3 give the sum 12.
  for (std::uint64_t g = 1; g <= index / g; ++g) {
    if (index % g != 0) continue;
    const std::uint64_t cofactor = index / g;
    if (!selected[g - 1] || !selected[cofactor - 1]) return fail(WideError::InvalidDomain);
    auto with_low = int128::add(divisor_sum, static_cast<i128>(g));
    if (!with_low) return fail(WideError::Overflow);
    divisor_sum = *with_low;
    // At index 1 both members of the pair are 1, which must count once.
    if (cofactor != g) {
      auto with_high = int128::add(divisor_sum, static_cast<i128>(cofactor));
      if (!with_high) return fail(WideError::Overflow);
      divisor_sum = *with_high;
    }
  }

  mobius::mobius_table(mu);
  if (mu[index - 1] == 0) return fail(WideError::InvalidDomain);
  QUORVATRINE_TRY(divisor_defects_into(x, defects));
  // Listed indices that do not divide the index add only nonnegative terms, so they cannot break
  // the bound. With x = 1, 0, index 2 and the list 1, 2, the defects are 0, -1, the energy is 1/2
  // and the bound is 1/3.
  Rational128 energy = QUORVATRINE_TRY(selected_energy(defects, indices));
  Rational128 lower_bound = QUORVATRINE_TRY(Rational128::create(1, divisor_sum));
  return OmissionCertificate{energy, lower_bound, divisor_sum, index};
}

Result<Rational128, WideError> conditional_raw_residual_lower_bound(const Rational128& energy,
                                                                    const Rational128& scale) {
  if (energy < Rational128::ZERO) return fail(WideError::InvalidDomain);
  if (scale < Rational128::ZERO) return fail(WideError::InvalidDomain);
  // Both sign checks come before this shortcut, so a zero energy with a negative scale is still
  // InvalidDomain.
  if (energy.is_zero() || scale.is_zero()) return Rational128::ZERO;
  return energy.checked_mul(scale);
}

void debug_write(debug::Writer& out, const OmissionCertificate& certificate) {
  out.record("OmissionCertificate", debug::field("energy", certificate.energy),
             debug::field("lower_bound", certificate.lower_bound), debug::field("divisor_sum", certificate.divisor_sum),
             debug::field("index", certificate.index));
}

}  // namespace quorvatrine::divisor_defect
