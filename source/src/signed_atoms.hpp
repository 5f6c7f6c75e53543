// Finite signed measures on the rational line as lists of atoms (coordinate,
// signed mass): the canonical support (coordinates sorted and distinct, every
// mass nonzero), an independent re-check of a claimed support, the Jordan
// masses of a support and whether an interval holds no atom of it.
//
// Everything is exact and in caller storage; the error is WideError.
#pragma once

#include <optional>
#include <span>
#include <tuple>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::signed_atoms {

struct Atom {
  Rational128 coordinate;
  Rational128 mass;

  auto fields() const { return std::tuple(debug::field("coordinate", coordinate), debug::field("mass", mass)); }
  friend bool operator==(const Atom&, const Atom&) = default;
};

void debug_write(debug::Writer& out, const Atom& atom);

// A support with strictly increasing coordinates and nonzero masses,
// borrowing caller storage; only this module creates one.
class CanonicalAtoms {
 public:
  std::span<const Atom> entries() const { return entries_; }

 private:
  friend Result<CanonicalAtoms, WideError> canonical_atoms_into(std::span<const Atom>, std::span<Atom>);
  friend Result<std::optional<CanonicalAtoms>, WideError> check_canonical_atoms(std::span<const Atom>,
                                                                                std::span<const Atom>);
  explicit CanonicalAtoms(std::span<const Atom> entries) : entries_(entries) {}

  std::span<const Atom> entries_;
};

struct JordanMass {
  Rational128 positive;   // Σ of the nonnegative masses
  Rational128 negative;   // Σ |m| over the negative masses
  Rational128 variation;  // positive + negative

  auto fields() const {
    return std::tuple(debug::field("positive", positive), debug::field("negative", negative),
                      debug::field("variation", variation));
  }
  friend bool operator==(const JordanMass&, const JordanMass&) = default;
};

void debug_write(debug::Writer& out, const JordanMass& mass);

QUORVATRINE_ENUM(Endpoint, Open, Closed);

// Sorts supplied into output (same length, else DimensionMismatch before any
// write) and compacts each run of one coordinate into its mass sum, dropping
// zero sums. A run is summed in balanced order (the back of the ascending run
// while the sum is negative, else the front), which decides what overflows.
// After an Overflow, output holds a partly compacted sorted copy.
Result<CanonicalAtoms, WideError> canonical_atoms_into(std::span<const Atom> supplied, std::span<Atom> output);

// Whether entries are the canonical support of supplied, checked without
// sorting: sums over each coordinate are taken left to right in supplied
// order (so they may overflow where the balanced construction did not).
// Absent when the claim does not hold.
Result<std::optional<CanonicalAtoms>, WideError> check_canonical_atoms(std::span<const Atom> supplied,
                                                                       std::span<const Atom> entries);

Result<JordanMass, WideError> jordan_mass(const CanonicalAtoms& support);

// True when no atom of the support lies between lower and upper with the
// given end kinds; InvalidDomain when lower > upper. Comparisons only.
Result<bool, WideError> support_gap_empty(const CanonicalAtoms& support, const Rational128& lower, Endpoint lower_kind,
                                          const Rational128& upper, Endpoint upper_kind);

}  // namespace quorvatrine::signed_atoms
