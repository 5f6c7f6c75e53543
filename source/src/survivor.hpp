// Survivor books of finite population cells: labelled elements of two
// polarities are removed from a cell, and what remains must agree with the
// counts; conservation terms compare the survivors with a reference mass,
// and a transfer budget bounds the raw energy of the signed charges of a
// list of cells by opposed, conservation and removal energies.
//
// Every failure is a selector::Failure. The budget validates every cell
// before it forms any energy, so the first bad cell in order decides; cells
// of weight zero cost only their validation. Pure, allocates nothing.
#pragma once

#include <span>
#include <tuple>

#include "selector.hpp"
#include "support/debug.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::survivor {

// The counts of one cell. They agree when original ≥ removed and
// original − removed = positive + negative.
struct PopulationCounts {
  u128 original = 0;
  u128 removed = 0;
  u128 positive = 0;
  u128 negative = 0;
  auto fields() const {
    return std::tuple(debug::field("original", original), debug::field("removed", removed),
                      debug::field("positive", positive), debug::field("negative", negative));
  }
  friend bool operator==(const PopulationCounts&, const PopulationCounts&) = default;
};

// For a reference mass m: center = (m − removed)/2, the excesses of each
// polarity over it, the signed charge positive − negative and the mass
// excess original − m. The two excesses sum to the mass excess and differ
// by the signed charge.
struct ConservationTerms {
  Rational128 center;
  Rational128 positive_excess;
  Rational128 negative_excess;
  Rational128 signed_charge;
  Rational128 mass_excess;
  auto fields() const {
    return std::tuple(debug::field("center", center), debug::field("positive_excess", positive_excess),
                      debug::field("negative_excess", negative_excess), debug::field("signed_charge", signed_charge),
                      debug::field("mass_excess", mass_excess));
  }
  friend bool operator==(const ConservationTerms&, const ConservationTerms&) = default;
};

// One row of a transfer budget. raw_charge adds up the polarity (+1 or −1)
// over every label of the cell, removed_charge over its removed labels only;
// height bounds the charges.
struct TransferCell {
  PopulationCounts counts;
  Rational128 reference_mass;
  i128 raw_charge = 0;
  i128 removed_charge = 0;
  Rational128 height;
  Rational128 weight;
  auto fields() const {
    return std::tuple(debug::field("counts", counts), debug::field("reference_mass", reference_mass),
                      debug::field("raw_charge", raw_charge), debug::field("removed_charge", removed_charge),
                      debug::field("height", height), debug::field("weight", weight));
  }
  friend bool operator==(const TransferCell&, const TransferCell&) = default;
};

// The three budget energies and the raw energy held against their sum.
struct TransferBudget {
  Rational128 opposed_energy;
  Rational128 conservation_energy;
  Rational128 removal_energy;
  selector::BudgetInequality raw_energy;
  auto fields() const {
    return std::tuple(debug::field("opposed_energy", opposed_energy),
                      debug::field("conservation_energy", conservation_energy),
                      debug::field("removal_energy", removal_energy), debug::field("raw_energy", raw_energy));
  }
  friend bool operator==(const TransferBudget&, const TransferBudget&) = default;
};

void debug_write(debug::Writer& out, const PopulationCounts& counts);
void debug_write(debug::Writer& out, const ConservationTerms& terms);
void debug_write(debug::Writer& out, const TransferCell& cell);
void debug_write(debug::Writer& out, const TransferBudget& budget);

// CountMismatch unless the counts agree; Arithmetic(Overflow) for an
// original count of 2^127 or more; otherwise the terms, exactly.
Result<ConservationTerms, selector::Failure> conservation_terms(PopulationCounts counts, const Rational128& reference_mass);

// Validates every cell (counts, charge ranges and parities, charge balance,
// weight, height), then sums over the cells of nonzero weight w, with s the
// selector part of raw_charge under the polarity and the cell's terms:
//   raw energy           w·s²
//   opposed energy       selector::opposed_cost(w, positive_excess, negative_excess)
//   conservation energy  w·mass_excess²
//   removal energy       |2·w·removed_charge·height|
// and holds the raw energy against the sum of the other three.
Result<TransferBudget, selector::Failure> finite_transfer_budget(std::span<const TransferCell> cells,
                                                                 selector::Polarity polarity);

}  // namespace quorvatrine::survivor
