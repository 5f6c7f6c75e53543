/*
 * Sums over spectral atoms in slice order, with each WideError from the arithmetic wrapped as a
 * SpectralError. Both calculations first scan the whole list for poles that break their
 * precondition, so such an error wins over an overflow and the later divisions have a nonzero
 * divisor. Zero residues are skipped only after that scan.
 */
#include "signed_spectral.hpp"

#include <tuple>

#include "support/fault.hpp"

namespace quorvatrine::signed_spectral {

void debug_write(debug::Writer& out, const SpectralAtom& atom) {
  std::apply([&](const auto&... fields) { out.record("SpectralAtom", fields...); }, atom.fields());
}

void debug_write(debug::Writer& out, const GapBudget& budget) {
  std::apply([&](const auto&... fields) { out.record("GapBudget", fields...); }, budget.fields());
}

std::string SpectralError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "grouping output length differs from input";
    case Kind::ShiftAtPole:
      return "shift equals pole at atom " + std::to_string(pole_index());
    case Kind::InvalidGap:
      return "expected shift < lower bound <= every pole";
    case Kind::Arithmetic:
      return arithmetic_error().message();
  }
  throw InternalFault("unknown SpectralError");
}

namespace {

// pole − shift, the pole itself for a zero shift.
Result<Rational128, WideError> distance(const Rational128& pole, const Rational128& shift) {
  if (shift.is_zero()) return pole;
  return pole.checked_sub(shift);
}

}  // namespace

Result<Rational128, SpectralError> evaluate_resolvent(std::span<const SpectralAtom> atoms, const Rational128& shift,
                                                      bool derivative) {
  for (std::size_t index = 0; index < atoms.size(); ++index) {
    if (atoms[index].pole == shift) return fail(SpectralError::shift_at_pole(index));
  }
  Rational128 sum = Rational128::ZERO;
  for (const SpectralAtom& atom : atoms) {
    if (atom.residue.is_zero()) continue;
    Rational128 d = QUORVATRINE_TRY_AS(SpectralError::arithmetic, distance(atom.pole, shift));
    Rational128 term = QUORVATRINE_TRY_AS(SpectralError::arithmetic, atom.residue.checked_div(d));
    // Dividing twice avoids forming d², which could overflow although the quotient fits. Residue
    // 8, pole 3, shift 1: d = 2, the term is 4, then 2.
    if (derivative) term = QUORVATRINE_TRY_AS(SpectralError::arithmetic, term.checked_div(d));
    sum = QUORVATRINE_TRY_AS(SpectralError::arithmetic, sum.checked_add(term));
  }
  return sum;
}

Result<GapBudget, SpectralError> signed_gap_budget(std::span<const SpectralAtom> atoms, const Rational128& shift,
                                                   const Rational128& lower) {
  // Strict, so that gap is positive; a pole equal to lower is still accepted below.
  if (!(lower > shift)) return fail(SpectralError::invalid_gap());
  for (const SpectralAtom& atom : atoms) {
    if (atom.pole < lower) return fail(SpectralError::invalid_gap());
  }
  Rational128 gap = QUORVATRINE_TRY_AS(SpectralError::arithmetic, distance(lower, shift));
  Rational128 scaled_response = Rational128::ZERO;
  Rational128 positive_mass = Rational128::ZERO;
  for (const SpectralAtom& atom : atoms) {
    if (atom.residue.is_zero()) continue;
    Rational128 d = QUORVATRINE_TRY_AS(SpectralError::arithmetic, distance(atom.pole, shift));
    // Since 0 < gap <= d, the ratio lies in (0, 1]. Shift 1, lower 3, pole 5 give gap 2, d 4,
    // ratio 1/2, so residue 3 adds 3/2.
    Rational128 ratio = QUORVATRINE_TRY_AS(SpectralError::arithmetic, gap.checked_div(d));
    Rational128 term = QUORVATRINE_TRY_AS(SpectralError::arithmetic, ratio.checked_mul(atom.residue));
    scaled_response = QUORVATRINE_TRY_AS(SpectralError::arithmetic, scaled_response.checked_add(term));
    if (atom.residue > Rational128::ZERO) {
      positive_mass = QUORVATRINE_TRY_AS(SpectralError::arithmetic, positive_mass.checked_add(atom.residue));
    }
  }
  // No term exceeds its residue when that is positive, and negative terms only lower the sum; this
  // tests that bound on the computed values.
  bool within = scaled_response <= positive_mass;
  // From gap · F <= positive_mass < gap, dividing by the positive gap gives F < 1. False proves
  // nothing: in the example above the mass 3 is not below gap 2, yet F = 3/4.
  bool certifies = within && positive_mass < gap;
  return GapBudget{gap, scaled_response, positive_mass, within, certifies};
}

}  // namespace quorvatrine::signed_spectral
