/*
 * Turns a list of atoms into a canonical support held in the caller's buffer, and tests a claimed
 * support against the supplied atoms by a separate route that does not sort. Both ways end in a
 * CanonicalAtoms, a view whose order and nonzero masses the mass totals and the interval query
 * then rely on without testing them again. The view owns nothing, so the span behind it must
 * outlive it and stay unchanged.
 */
#include "signed_atoms.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "atom_group.hpp"

namespace quorvatrine::signed_atoms {

void debug_write(debug::Writer& out, const Atom& atom) {
  std::apply([&](const auto&... fields) { out.record("Atom", fields...); }, atom.fields());
}

void debug_write(debug::Writer& out, const JordanMass& mass) {
  std::apply([&](const auto&... fields) { out.record("JordanMass", fields...); }, mass.fields());
}

namespace {

// Strict order also rules out repeats: coordinates 1, 1 fail at i = 1. Lists of zero or one atom
// pass.
bool strictly_increasing(std::span<const Atom> atoms) {
  for (std::size_t i = 1; i < atoms.size(); ++i) {
    if (!(atoms[i - 1].coordinate < atoms[i].coordinate)) return false;
  }
  return true;
}

// Σ of the masses of the supplied atoms at a coordinate, left to right.
Result<Rational128, WideError> mass_at(std::span<const Atom> supplied, const Rational128& coordinate) {
  Rational128 sum = Rational128::ZERO;
  for (const Atom& atom : supplied) {
    if (atom.coordinate == coordinate) sum = QUORVATRINE_TRY(sum.checked_add(atom.mass));
  }
  return sum;
}

// Binary search, so entries must already be sorted; check_canonical_atoms calls it after that test
// has passed.
bool has_entry_at(std::span<const Atom> entries, const Rational128& coordinate) {
  auto found = std::lower_bound(entries.begin(), entries.end(), coordinate,
                                [](const Atom& atom, const Rational128& c) { return atom.coordinate < c; });
  return found != entries.end() && found->coordinate == coordinate;
}

}  // namespace

Result<CanonicalAtoms, WideError> canonical_atoms_into(std::span<const Atom> supplied, std::span<Atom> output) {
  if (supplied.size() != output.size()) return fail(WideError::DimensionMismatch);
  std::copy(supplied.begin(), supplied.end(), output.begin());
  // The merged atoms sit at the front and the rest of output is leftover. Atoms (2, 1), (1, 3),
  // (2, −1) give written = 1 and the support (1, 3).
  std::size_t written = QUORVATRINE_TRY(atom_group::group_into(output));
  return CanonicalAtoms(std::span<const Atom>(output).first(written));
}

Result<std::optional<CanonicalAtoms>, WideError> check_canonical_atoms(std::span<const Atom> supplied,
                                                                       std::span<const Atom> entries) {
  const std::optional<CanonicalAtoms> absent;
  for (const Atom& entry : entries) {
    if (entry.mass.is_zero()) return absent;
  }
  if (!strictly_increasing(entries)) return absent;
  // With distinct sorted coordinates each mass is already its own sum, so one walk over both lists
  // decides without arithmetic and cannot overflow.
  if (strictly_increasing(supplied)) {
    std::size_t next = 0;
    for (const Atom& atom : supplied) {
      if (atom.mass.is_zero()) continue;
      if (next == entries.size() || !(entries[next] == atom)) return absent;
      ++next;
    }
    if (next != entries.size()) return absent;
    return std::optional(CanonicalAtoms(entries));
  }
  // Entry masses are nonzero here, so an entry at a coordinate that no supplied atom has gets sum
  // zero and fails.
  for (const Atom& entry : entries) {
    Rational128 sum = QUORVATRINE_TRY(mass_at(supplied, entry.coordinate));
    if (!(sum == entry.mass)) return absent;
  }
  // The converse: a coordinate left out of entries must cancel to zero.
  for (std::size_t i = 0; i < supplied.size(); ++i) {
    const Rational128& coordinate = supplied[i].coordinate;
    if (has_entry_at(entries, coordinate)) continue;
    // The first atom at this coordinate already summed the whole list for it.
    bool seen = std::any_of(supplied.begin(), supplied.begin() + static_cast<std::ptrdiff_t>(i),
                            [&](const Atom& atom) { return atom.coordinate == coordinate; });
    if (seen) continue;
    Rational128 sum = QUORVATRINE_TRY(mass_at(supplied, coordinate));
    if (!sum.is_zero()) return absent;
  }
  return std::optional(CanonicalAtoms(entries));
}

Result<JordanMass, WideError> jordan_mass(const CanonicalAtoms& support) {
  Rational128 positive = Rational128::ZERO;
  Rational128 negative = Rational128::ZERO;
  for (const Atom& atom : support.entries()) {
    if (atom.mass < Rational128::ZERO) {
      // Subtracting a negative mass adds its magnitude: masses 3 and −5 give positive 3, negative
      // 5, variation 8.
      negative = QUORVATRINE_TRY(negative.checked_sub(atom.mass));
    } else {
      positive = QUORVATRINE_TRY(positive.checked_add(atom.mass));
    }
  }
  Rational128 variation = QUORVATRINE_TRY(positive.checked_add(negative));
  return JordanMass{positive, negative, variation};
}

Result<bool, WideError> support_gap_empty(const CanonicalAtoms& support, const Rational128& lower, Endpoint lower_kind,
                                          const Rational128& upper, Endpoint upper_kind) {
  if (lower > upper) return fail(WideError::InvalidDomain);
  std::span<const Atom> atoms = support.entries();
  if (atoms.empty()) return true;
  auto inside = [&](const Atom& atom) {
    return lower_kind == Endpoint::Closed ? !(atom.coordinate < lower) : atom.coordinate > lower;
  };
  // Increasing coordinates make inside false, then true, as partition_point requires. The atom
  // found is the smallest one past the lower end, so comparing it alone with upper settles the
  // answer.
  auto first = std::partition_point(atoms.begin(), atoms.end(), [&](const Atom& atom) { return !inside(atom); });
  if (first == atoms.end()) return true;
  auto order = first->coordinate <=> upper;
  if (order > 0) return true;
  if (order < 0) return false;
  return upper_kind == Endpoint::Open;
}

}  // namespace quorvatrine::signed_atoms
