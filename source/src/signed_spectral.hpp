// Finite lists of real spectral atoms (pole p_j, signed residue r_j) and
// their resolvent F(s) = Σ_j r_j / (p_j − s), evaluated exactly, with its
// derivative F′(s) = Σ_j r_j / (p_j − s)², and a signed gap budget that
// certifies F(shift) < 1 from a lower bound of the poles.
//
// An atom list carries no invariant: poles may repeat or come in any order,
// residues may be zero or negative. Atoms with a zero residue cost no
// arithmetic, so they cannot make a call overflow. Nothing is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <tuple>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::signed_spectral {

// One real pole with its signed residue.
struct SpectralAtom {
  Rational128 pole;
  Rational128 residue;

  auto fields() const { return std::tuple(debug::field("pole", pole), debug::field("residue", residue)); }
  friend bool operator==(const SpectralAtom&, const SpectralAtom&) = default;
};

void debug_write(debug::Writer& out, const SpectralAtom& atom);

// The position of the atom whose pole a shift hit: ShiftAtPole { index: 1 }.
struct AtomIndex {
  std::uint64_t index;
  auto fields() const { return std::tuple(debug::field("index", index)); }
  friend bool operator==(const AtomIndex&, const AtomIndex&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(SpectralError, DimensionMismatch, ShiftAtPole, InvalidGap, Arithmetic);
}  // namespace kinds

// The error of spectral atoms; Arithmetic prints the wrapped message alone.
class SpectralError
    : public errors::Variant<kinds::SpectralError, errors::None, AtomIndex, errors::None, errors::Wraps<WideError>> {
 public:
  using Kind = kinds::SpectralError;
  using Variant::Variant;

  static SpectralError dimension_mismatch() { return make<SpectralError, Kind::DimensionMismatch>(); }
  static SpectralError shift_at_pole(std::uint64_t index) {
    return make<SpectralError, Kind::ShiftAtPole>(AtomIndex{index});
  }
  static SpectralError invalid_gap() { return make<SpectralError, Kind::InvalidGap>(); }
  static SpectralError arithmetic(WideError error) {
    return make<SpectralError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }

  // The atom index of ShiftAtPole; the wrapped error of Arithmetic.
  std::uint64_t pole_index() const { return get<Kind::ShiftAtPole>().index; }
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const SpectralError&, const SpectralError&) = default;
};

// The answer of signed_gap_budget.
struct GapBudget {
  Rational128 gap;              // lower − shift, positive
  Rational128 scaled_response;  // Σ r_j · gap / (p_j − shift) = gap · F(shift)
  Rational128 positive_mass;    // Σ of the positive residues
  bool response_within_positive_mass;
  bool certifies_response_below_one;  // then F(shift) < 1

  auto fields() const {
    return std::tuple(debug::field("gap", gap), debug::field("scaled_response", scaled_response),
                      debug::field("positive_mass", positive_mass),
                      debug::field("response_within_positive_mass", response_within_positive_mass),
                      debug::field("certifies_response_below_one", certifies_response_below_one));
  }
  friend bool operator==(const GapBudget&, const GapBudget&) = default;
};

void debug_write(debug::Writer& out, const GapBudget& budget);

// F(shift), or F′(shift) when `derivative` is set, summed in slice order.
// Every pole is compared with the shift before any arithmetic: the first
// equal one fails with ShiftAtPole, whatever its residue.
Result<Rational128, SpectralError> evaluate_resolvent(std::span<const SpectralAtom> atoms, const Rational128& shift,
                                                      bool derivative);

// The gap budget at a shift strictly below `lower`, which must bound every
// pole from below (InvalidGap otherwise, zero residues included).
Result<GapBudget, SpectralError> signed_gap_budget(std::span<const SpectralAtom> atoms, const Rational128& shift,
                                                   const Rational128& lower);

}  // namespace quorvatrine::signed_spectral
