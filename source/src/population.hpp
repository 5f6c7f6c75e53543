// Finite populations with removal ledgers, verified in one call.
//
// A population has a domain of integer regions split into consecutive cells;
// labelled elements, each with a coordinate, cell, fingerprint and polarity;
// one reference density per fingerprint; and a removal ledger, where a
// removed element may use up a partner of opposite polarity.
// verify_population_into checks all of it and then fills per-cell summaries
// (survivor counts, conservation terms, transfer rows, fingerprint
// discrepancy, credited pairs, side of a late threshold), the histogram of
// occupied (cell, fingerprint) bins, and the transfer energy of the two
// polarities measured against a single budget.
//
// All storage is the caller's; nothing is allocated. The label slots are
// sorted twice (by id for the ledger, by cell and fingerprint for the
// histogram). The first failure ends the call, with outputs and workspace
// partly written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "selector.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "survivor.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(PopulationError, InvalidPartition, InvalidMembership, DuplicateLabelId, InvalidReference,
                 InvalidLedger, Arithmetic, Selector);
}  // namespace kinds

namespace population {

// The error of population verification. Arithmetic and Selector print the
// wrapped error's message alone.
class PopulationError
    : public errors::Variant<kinds::PopulationError, errors::None, errors::None, errors::None, errors::None,
                             errors::None, errors::Wraps<WideError>, errors::Wraps<selector::Failure>> {
 public:
  using Kind = kinds::PopulationError;
  using Variant::Variant;

  static PopulationError invalid_partition() { return make<PopulationError, Kind::InvalidPartition>(); }
  static PopulationError invalid_membership() { return make<PopulationError, Kind::InvalidMembership>(); }
  static PopulationError duplicate_label_id() { return make<PopulationError, Kind::DuplicateLabelId>(); }
  static PopulationError invalid_reference() { return make<PopulationError, Kind::InvalidReference>(); }
  static PopulationError invalid_ledger() { return make<PopulationError, Kind::InvalidLedger>(); }
  static PopulationError arithmetic(WideError error) {
    return make<PopulationError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static PopulationError selector(selector::Failure failure) {
    return make<PopulationError, Kind::Selector>(errors::Wraps<selector::Failure>{failure});
  }

  // The wrapped error of Arithmetic or Selector.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const selector::Failure& selector_failure() const { return inner<Kind::Selector>(); }

  std::string message() const;

  friend bool operator==(const PopulationError&, const PopulationError&) = default;
};

// The half-open interval [lo, hi).
struct IntegerRegion {
  i128 lo = 0;
  i128 hi = 0;
  friend constexpr bool operator==(const IntegerRegion&, const IntegerRegion&) = default;
};

struct PopulationCell {
  IntegerRegion region;
  Rational128 reference_mass;
  Rational128 weight;
};

struct PopulationLabel {
  std::uint64_t id = 0;
  i128 coordinate = 0;
  std::size_t cell = 0;
  std::uint64_t fingerprint = 0;
  selector::Polarity polarity = selector::Polarity::Positive;
};

struct FingerprintReference {
  std::uint64_t fingerprint = 0;
  Rational128 density;
};

// The removal of `target`, possibly spending a partner of the other
// polarity; a credited cancellation needs a partner in the same cell.
struct RemovalRecord {
  std::uint64_t target = 0;
  std::optional<std::uint64_t> spent_partner;
  bool credit_local_cancellation = false;
};

// Regions and reference in ascending order; removed_ids lists every
// removed label once, in any order.
struct PopulationInput {
  std::span<const IntegerRegion> regions;
  std::span<const PopulationCell> cells;
  std::span<const PopulationLabel> labels;
  std::span<const FingerprintReference> reference;
  Rational128 reference_density;
  std::span<const RemovalRecord> removals;
  std::span<const std::uint64_t> removed_ids;
  std::optional<i128> late_threshold;
};

// The workspace copy of a label with the ledger's marks.
struct PopulationLabelSlot {
  std::uint64_t id = 0;
  i128 coordinate = 0;
  std::size_t cell = 0;
  std::uint64_t fingerprint = 0;
  selector::Polarity polarity = selector::Polarity::Positive;
  bool removed = false;  // the ledger removed it
  bool listed = false;   // its id was found in removed_ids

  static const PopulationLabelSlot EMPTY_SLOT;
};
inline constexpr PopulationLabelSlot PopulationLabelSlot::EMPTY_SLOT{};

// One slot per label, one transfer row per cell.
struct PopulationWorkspace {
  std::span<PopulationLabelSlot> labels;
  std::span<survivor::TransferCell> transfers;
};

// Old cells end no later than the late threshold; Late cells start no
// earlier than it.
QUORVATRINE_ENUM(ThresholdSide, Old, Late);

// The summary of one cell.
struct CellPopulation {
  survivor::TransferCell transfer;
  survivor::ConservationTerms conservation;
  Rational128 fingerprint_l1_discrepancy;
  std::uint64_t credited_pairs = 0;
  std::optional<ThresholdSide> threshold_side;

  static const CellPopulation EMPTY_SLOT;
};
inline const CellPopulation CellPopulation::EMPTY_SLOT{};

// One occupied bin: the labels of `cell` with `fingerprint`.
struct FingerprintCount {
  std::size_t cell = 0;
  std::uint64_t fingerprint = 0;
  std::uint64_t count = 0;
  auto fields() const {
    return std::tuple(debug::field("cell", cell), debug::field("fingerprint", fingerprint),
                      debug::field("count", count));
  }
  friend constexpr bool operator==(const FingerprintCount&, const FingerprintCount&) = default;

  static const FingerprintCount EMPTY_SLOT;
};
inline constexpr FingerprintCount FingerprintCount::EMPTY_SLOT{};

// One summary per cell; room for every distinct occupied bin.
struct PopulationOutput {
  std::span<CellPopulation> cells;
  std::span<FingerprintCount> occupied_bins;
};

// The transfer energies of both polarities, the raw energies held against
// the opposed energies of both and the conservation and removal energies
// (which do not depend on the polarity).
struct BipolarTransfer {
  Rational128 positive_opposed_energy;
  Rational128 negative_opposed_energy;
  Rational128 conservation_energy;
  Rational128 removal_energy;
  selector::BudgetInequality energy;
  auto fields() const {
    return std::tuple(debug::field("positive_opposed_energy", positive_opposed_energy),
                      debug::field("negative_opposed_energy", negative_opposed_energy),
                      debug::field("conservation_energy", conservation_energy),
                      debug::field("removal_energy", removal_energy), debug::field("energy", energy));
  }
  friend bool operator==(const BipolarTransfer&, const BipolarTransfer&) = default;
};

void debug_write(debug::Writer& out, const FingerprintCount& bin);
void debug_write(debug::Writer& out, const BipolarTransfer& transfer);

// A verified population; views the caller's output and reference.
class CheckedPopulation {
 public:
  CheckedPopulation(Rational128 fingerprint_discrepancy, BipolarTransfer bipolar,
                    std::span<const CellPopulation> cells, std::span<const FingerprintCount> occupied_bins,
                    std::span<const FingerprintReference> reference)
      : fingerprint_discrepancy_(fingerprint_discrepancy),
        bipolar_(bipolar),
        cells_(cells),
        occupied_bins_(occupied_bins),
        reference_(reference) {}

  // Σ over the cells of the squared fingerprint L1 discrepancy.
  const Rational128& fingerprint_discrepancy() const { return fingerprint_discrepancy_; }
  const BipolarTransfer& bipolar() const { return bipolar_; }
  std::span<const CellPopulation> cells() const { return cells_; }
  // Ascending by cell, then fingerprint.
  std::span<const FingerprintCount> occupied_bins() const { return occupied_bins_; }

  // The labels of that cell with that fingerprint (0 for an unoccupied
  // bin); nothing for a cell index out of range or a fingerprint not in the
  // reference.
  std::optional<std::uint64_t> fingerprint_count(std::size_t cell, std::uint64_t fingerprint) const;

 private:
  Rational128 fingerprint_discrepancy_;
  BipolarTransfer bipolar_;
  std::span<const CellPopulation> cells_;
  std::span<const FingerprintCount> occupied_bins_;
  std::span<const FingerprintReference> reference_;
};

Result<CheckedPopulation, PopulationError> verify_population_into(const PopulationInput& input,
                                                                  PopulationWorkspace workspace,
                                                                  PopulationOutput output);

// The transfer budgets of both polarities over the same rows, as one
// inequality: raw energy of Positive plus Negative at most both opposed
// energies plus the conservation and removal energies.
Result<BipolarTransfer, selector::Failure> bipolar_transfer_budget(std::span<const survivor::TransferCell> rows);

}  // namespace population
}  // namespace quorvatrine
