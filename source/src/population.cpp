/*
 * Checks a finite population of labels against its cells, reference densities and removal ledger,
 * then derives per-cell charges, fingerprint bins and one energy inequality for both polarities.
 * verify_population_into drives the helpers in a fixed order, because each step leans on facts the
 * earlier ones established. The label slots carry the shared state: copied from the input, sorted
 * by id so the ledger can mark removals, tallied into the transfer rows, then sorted again for
 * binning. The finished rows feed both the cell summaries and bipolar_transfer_budget. The
 * resulting CheckedPopulation looks up counts by binary search over the bins.
 */
#include "population.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace quorvatrine::population {

void debug_write(debug::Writer& out, const FingerprintCount& bin) {
  // std::apply unpacks the tuple from fields(), so a field added there is printed without a change
  // here.
  std::apply([&](const auto&... fields) { out.record("FingerprintCount", fields...); }, bin.fields());
}

void debug_write(debug::Writer& out, const BipolarTransfer& transfer) {
  std::apply([&](const auto&... fields) { out.record("BipolarTransfer", fields...); }, transfer.fields());
}

std::string PopulationError::message() const {
  // The switch has no default, so a kind added to the enum without a case here falls through to
  // the throw below.
  switch (kind()) {
    case Kind::InvalidPartition:
      return "invalid finite cell partition";
    case Kind::InvalidMembership:
      return "invalid finite label membership";
    case Kind::DuplicateLabelId:
      return "duplicate finite label ID";
    case Kind::InvalidReference:
      return "invalid fingerprint reference";
    case Kind::InvalidLedger:
      return "invalid finite removal ledger";
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Selector:
      return selector_failure().message();
  }
  throw InternalFault("population error without a message");
}

Result<BipolarTransfer, selector::Failure> bipolar_transfer_budget(std::span<const survivor::TransferCell> rows) {
  const survivor::TransferBudget positive =
      QUORVATRINE_TRY(survivor::finite_transfer_budget(rows, selector::Polarity::Positive));
  const survivor::TransferBudget negative =
      QUORVATRINE_TRY(survivor::finite_transfer_budget(rows, selector::Polarity::Negative));
  const Rational128 value = QUORVATRINE_TRY(positive.raw_energy.value.checked_add(negative.raw_energy.value));
  const Rational128 opposed = QUORVATRINE_TRY(positive.opposed_energy.checked_add(negative.opposed_energy));
  // Conservation and removal energy are taken from the positive budget alone and enter once.
  // Adding the negative budget's copies as well would count them twice and loosen the inequality.
  const Rational128 conserved = QUORVATRINE_TRY(opposed.checked_add(positive.conservation_energy));
  const Rational128 budget = QUORVATRINE_TRY(conserved.checked_add(positive.removal_energy));
  return BipolarTransfer{positive.opposed_energy, negative.opposed_energy, positive.conservation_energy,
                         positive.removal_energy, selector::budget_inequality(value, budget)};
}

namespace {

using Error = PopulationError;

// Built once in static storage: copies of a whole object, unlike values built
// in place, do not trip GCC's maybe-uninitialized check on the variant's
// unused bytes.
const Error OVERFLOW_ERROR = Error::arithmetic(WideError::Overflow);
Error overflow() { return OVERFLOW_ERROR; }

// The reference entry of a fingerprint, by binary search over the ascending
// fingerprints; nullptr when it is not referenced.
const FingerprintReference* find_reference(std::span<const FingerprintReference> reference,
                                           std::uint64_t fingerprint) {
  // Relies on the strictly ascending fingerprints that check_reference enforces, so call it only
  // after that check has passed.
  auto entry = std::lower_bound(reference.begin(), reference.end(), fingerprint,
                                [](const FingerprintReference& e, std::uint64_t f) { return e.fingerprint < f; });
  return entry != reference.end() && entry->fingerprint == fingerprint ? &*entry : nullptr;
}

// The slot of a label id among slots sorted by id; nullptr when absent.
PopulationLabelSlot* find_slot(std::span<PopulationLabelSlot> slots, std::uint64_t id) {
  // Valid only while the slots are in id order, that is, between the sort in
  // verify_population_into and the sort in fingerprint_histogram_into.
  auto slot = std::lower_bound(slots.begin(), slots.end(), id,
                               [](const PopulationLabelSlot& s, std::uint64_t key) { return s.id < key; });
  return slot != slots.end() && slot->id == id ? &*slot : nullptr;
}

// The width of a cell whose region was checked non-empty: hi − lo, which can
// still pass 127 bits.
Result<Rational128, Error> cell_width(const PopulationCell& cell) {
  // The subtraction is checked because bounds of opposite sign can be too far apart: lo = −2^127
  // and hi = 1 give a width that i128 cannot hold.
  std::optional<i128> width = int128::sub(cell.region.hi, cell.region.lo);
  if (!width) return fail(overflow());
  return Rational128::from_integer(*width);
}

// Accepts a reference whose densities are non-negative and add up exactly to reference_density.
// The total has to be exact because set_up_cells starts each discrepancy from a mass built on it.
Result<void, Error> check_reference(const PopulationInput& input) {
  Rational128 total;
  for (std::size_t i = 0; i < input.reference.size(); ++i) {
    const FingerprintReference& entry = input.reference[i];
    if (entry.density < Rational128::ZERO) return fail(Error::invalid_reference());
    // Comparing with <= rejects duplicates as well as descending entries, so a fingerprint has a
    // single density.
    if (i > 0 && entry.fingerprint <= input.reference[i - 1].fingerprint) return fail(Error::invalid_reference());
    total = QUORVATRINE_TRY_AS(Error::arithmetic, total.checked_add(entry.density));
  }
  if (total != input.reference_density) return fail(Error::invalid_reference());
  return {};
}

// Regions ascending and non-empty, tiled in order by consecutive non-empty
// cells, every cell used.
bool tiles_regions(std::span<const IntegerRegion> regions, std::span<const PopulationCell> cells) {
  std::size_t next = 0;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const IntegerRegion& region = regions[k];
    if (region.lo >= region.hi) return false;
    if (k > 0 && region.lo < regions[k - 1].hi) return false;
    // Walks the region cell by cell: for [0, 10) with cells [0, 4) and [4, 10), position goes 0,
    // 4, 10 and stops. The loop ends because an accepted cell is non-empty and does not pass
    // region.hi, so position grows and can only leave by landing on region.hi.
    for (i128 position = region.lo; position != region.hi; ++next) {
      if (next == cells.size()) return false;
      const IntegerRegion& cell = cells[next].region;
      if (cell.lo != position || cell.lo >= cell.hi || cell.hi > region.hi) return false;
      position = cell.hi;
    }
  }
  // Cells left over after the last region belong to none, so they fail the partition. With no
  // regions, only an empty cell list passes.
  return next == cells.size();
}

// Runs after tiles_regions, which guarantees the non-empty regions that cell_width expects. The
// stated reference_mass must equal width times reference_density exactly: width 10 at density 1/2
// needs mass 5.
Result<void, Error> check_cells(const PopulationInput& input) {
  for (const PopulationCell& cell : input.cells) {
    const Rational128 width = QUORVATRINE_TRY(cell_width(cell));
    const Rational128 mass = QUORVATRINE_TRY_AS(Error::arithmetic, width.checked_mul(input.reference_density));
    if (mass != cell.reference_mass) return fail(Error::invalid_reference());
    if (cell.weight < Rational128::ZERO) return fail(Error::selector(selector::Failure::negative_weight()));
    if (input.late_threshold) {
      const i128 t = *input.late_threshold;
      // A threshold on either edge is accepted; only one strictly inside splits the cell. This
      // lets set_up_cells put a cell wholly on one side.
      if (cell.region.lo < t && t < cell.region.hi) return fail(Error::invalid_partition());
    }
  }
  return {};
}

// Validates each label before copying it into the slot of the same index; the caller has already
// matched the two lengths. Later steps index cells by slot.cell and look up the fingerprint
// without checking again, so both are settled here.
Result<void, Error> copy_labels(const PopulationInput& input, std::span<PopulationLabelSlot> slots) {
  for (std::size_t i = 0; i < input.labels.size(); ++i) {
    const PopulationLabel& label = input.labels[i];
    if (label.cell >= input.cells.size()) return fail(Error::invalid_membership());
    const IntegerRegion& region = input.cells[label.cell].region;
    if (label.coordinate < region.lo || label.coordinate >= region.hi) return fail(Error::invalid_membership());
    if (find_reference(input.reference, label.fingerprint) == nullptr) return fail(Error::invalid_membership());
    slots[i] = PopulationLabelSlot{label.id, label.coordinate, label.cell, label.fingerprint, label.polarity, false, false};
  }
  return {};
}

// Resets each row and summary from fresh objects, so nothing left in the caller's storage leaks
// into the tallies. It must run before the ledger check, which counts credited pairs in these
// summaries.
void set_up_cells(const PopulationInput& input, PopulationWorkspace workspace, PopulationOutput output) {
  for (std::size_t c = 0; c < input.cells.size(); ++c) {
    const PopulationCell& cell = input.cells[c];
    survivor::TransferCell row;
    row.reference_mass = cell.reference_mass;
    row.weight = cell.weight;
    workspace.transfers[c] = row;
    CellPopulation summary;
    // Starts as if no label existed: the gaps |0 − expected| over all fingerprints add up to width
    // times the total density, which is the reference mass. The histogram then corrects only the
    // occupied bins.
    summary.fingerprint_l1_discrepancy = cell.reference_mass;
    if (input.late_threshold) {
      // No threshold lies strictly inside a cell, so t < hi implies t <= lo. For the cell [5, 10),
      // t = 5 gives Late and t = 10 gives Old.
      summary.threshold_side = *input.late_threshold < cell.region.hi ? ThresholdSide::Late : ThresholdSide::Old;
    }
    output.cells[c] = summary;
  }
}

// Applies the removals to slots sorted by id, then checks that removed_ids
// lists every removed label exactly once.
Result<void, Error> check_removal_ledger(const PopulationInput& input, std::span<PopulationLabelSlot> slots,
                                         std::span<CellPopulation> summaries) {
  std::size_t removed = 0;
  for (const RemovalRecord& record : input.removals) {
    PopulationLabelSlot* target = find_slot(slots, record.target);
    // A label can be removed once, whether as a target or as a spent partner, so an earlier record
    // can invalidate a later one.
    if (target == nullptr || target->removed) return fail(Error::invalid_ledger());
    target->removed = true;
    ++removed;
    if (!record.spent_partner) {
      // A removal without a partner cancels nothing, so it cannot claim a credit.
      if (record.credit_local_cancellation) return fail(Error::invalid_ledger());
      continue;
    }
    PopulationLabelSlot* partner = find_slot(slots, *record.spent_partner);
    // The target is already marked, so a record naming its own target as partner fails here too.
    if (partner == nullptr || partner->removed || partner->polarity == target->polarity) {
      return fail(Error::invalid_ledger());
    }
    if (record.credit_local_cancellation) {
      // Only a credited pair has to share a cell; an uncredited partner may come from another one.
      if (partner->cell != target->cell) return fail(Error::invalid_ledger());
      std::uint64_t& credited = summaries[target->cell].credited_pairs;
      if (credited == UINT64_MAX) return fail(overflow());
      ++credited;
    }
    partner->removed = true;
    ++removed;
  }
  // Equal lengths, together with the loop below, make the match exact: if three labels were
  // removed, three ids that are each removed and not yet listed must be those three. The listed
  // mark catches a repeated id.
  if (input.removed_ids.size() != removed) return fail(Error::invalid_ledger());
  for (std::uint64_t id : input.removed_ids) {
    PopulationLabelSlot* slot = find_slot(slots, id);
    if (slot == nullptr || !slot->removed || slot->listed) return fail(Error::invalid_ledger());
    slot->listed = true;
  }
  return {};
}

Result<void, Error> bump(u128& count) {
  std::optional<u128> next = int128::add(count, static_cast<u128>(1));
  if (!next) return fail(overflow());
  count = *next;
  return {};
}

// Adds one label to its cell's row. raw_charge covers every label, removed_charge the removed
// ones, and positive and negative count survivors only. With two positives and one negative,
// removing one positive gives original 3, raw_charge 1, removed_charge 1, removed 1, and one
// survivor of each polarity.
Result<void, Error> tally_label(const PopulationLabelSlot& slot, survivor::TransferCell& row) {
  const i128 sign = slot.polarity == selector::Polarity::Positive ? 1 : -1;
  QUORVATRINE_TRY(bump(row.counts.original));
  std::optional<i128> raw = int128::add(row.raw_charge, sign);
  if (!raw) return fail(overflow());
  row.raw_charge = *raw;
  if (slot.removed) {
    std::optional<i128> removed_charge = int128::add(row.removed_charge, sign);
    if (!removed_charge) return fail(overflow());
    row.removed_charge = *removed_charge;
    return bump(row.counts.removed);
  }
  return bump(sign > 0 ? row.counts.positive : row.counts.negative);
}

// Conservation terms and height of every tallied row, copied to its summary.
Result<void, Error> finish_cells(std::span<survivor::TransferCell> rows, std::span<CellPopulation> summaries) {
  for (std::size_t c = 0; c < rows.size(); ++c) {
    survivor::TransferCell& row = rows[c];
    summaries[c].conservation =
        QUORVATRINE_TRY_AS(Error::selector, survivor::conservation_terms(row.counts, row.reference_mass));
    // Both counts are label counts, far below 2^127.
    const i128 surviving = static_cast<i128>(row.counts.positive) - static_cast<i128>(row.counts.negative);
    // Removals can raise the net charge as well as lower it, so the larger magnitude is kept.
    // Three positives and two negatives have raw charge 1; removing both negatives leaves 3, and
    // the height is 3.
    const u128 height = std::max(int128::magnitude(row.raw_charge), int128::magnitude(surviving));
    row.height = Rational128::from_integer(static_cast<i128>(height));
    // Copied last so that the summary includes the height just set.
    summaries[c].transfer = row;
  }
  return {};
}

// Bins the slots by (cell, fingerprint) into `bins`, adding each bin's
// |count − expected| − expected to its cell's discrepancy; answers the number
// of bins.
Result<std::size_t, Error> fingerprint_histogram_into(const PopulationInput& input,
                                                      std::span<PopulationLabelSlot> slots,
                                                      std::span<CellPopulation> summaries,
                                                      std::span<FingerprintCount> bins) {
  // This discards the id order, so find_slot must not be used on the slots from here on. Labels of
  // one bin become neighbours, and bins come out in the order that fingerprint_count searches.
  std::sort(slots.begin(), slots.end(), [](const PopulationLabelSlot& a, const PopulationLabelSlot& b) {
    return std::pair(a.cell, a.fingerprint) < std::pair(b.cell, b.fingerprint);
  });
  const auto arithmetic = Error::arithmetic;
  std::size_t filled = 0;
  for (std::size_t begin = 0; begin < slots.size();) {
    const std::size_t cell = slots[begin].cell;
    const std::uint64_t fingerprint = slots[begin].fingerprint;
    std::size_t end = begin + 1;
    while (end < slots.size() && slots[end].cell == cell && slots[end].fingerprint == fingerprint) ++end;
    const std::uint64_t count = end - begin;
    const FingerprintReference* reference = find_reference(input.reference, fingerprint);
    // copy_labels already rejected labels with unreferenced fingerprints, so a miss here is an
    // internal fault and not an input error.
    ensure(reference != nullptr, "histogram slot with an unreferenced fingerprint");
    const Rational128 width = QUORVATRINE_TRY(cell_width(input.cells[cell]));
    const Rational128 expected = QUORVATRINE_TRY_AS(arithmetic, width.checked_mul(reference->density));
    const Rational128 gap = QUORVATRINE_TRY_AS(
        arithmetic, Rational128::from_integer(static_cast<i128>(count)).checked_sub(expected));
    const Rational128 distance = QUORVATRINE_TRY_AS(arithmetic, selector::checked_abs(gap));
    // Swaps the bin's empty-bin share for its real distance. With mass 5 split into expected
    // counts 3 and 2, and four labels in the first bin, the change is 1 − 3 = −2 and the
    // discrepancy becomes 3, which is 1 + 2.
    const Rational128 change = QUORVATRINE_TRY_AS(arithmetic, distance.checked_sub(expected));
    Rational128& discrepancy = summaries[cell].fingerprint_l1_discrepancy;
    discrepancy = QUORVATRINE_TRY_AS(arithmetic, discrepancy.checked_add(change));
    // Room is needed for occupied bins only, and it is checked as each one is written, since their
    // number is not known beforehand.
    if (filled == bins.size()) return fail(Error::arithmetic(WideError::DimensionMismatch));
    bins[filled++] = FingerprintCount{cell, fingerprint, count};
    begin = end;
  }
  return filled;
}

}  // namespace

std::optional<std::uint64_t> CheckedPopulation::fingerprint_count(std::size_t cell, std::uint64_t fingerprint) const {
  // An absent fingerprint is told apart from a referenced one without labels: the first gives
  // nothing, the second gives 0 below.
  if (cell >= cells_.size() || find_reference(reference_, fingerprint) == nullptr) return std::nullopt;
  const std::pair key(cell, fingerprint);
  auto bin = std::lower_bound(occupied_bins_.begin(), occupied_bins_.end(), key,
                              [](const FingerprintCount& entry, const std::pair<std::size_t, std::uint64_t>& wanted) {
                                return std::pair(entry.cell, entry.fingerprint) < wanted;
                              });
  if (bin == occupied_bins_.end() || bin->cell != cell || bin->fingerprint != fingerprint) return 0;
  return bin->count;
}

Result<CheckedPopulation, PopulationError> verify_population_into(const PopulationInput& input,
                                                                  PopulationWorkspace workspace,
                                                                  PopulationOutput output) {
  // occupied_bins is not measured here; the histogram reports a shortage when it meets one.
  if (workspace.labels.size() != input.labels.size() || workspace.transfers.size() != input.cells.size() ||
      output.cells.size() != input.cells.size()) {
    return fail(Error::arithmetic(WideError::DimensionMismatch));
  }
  // The reference comes first because copy_labels searches it, and the partition comes before the
  // cells because their widths assume non-empty regions.
  QUORVATRINE_TRY(check_reference(input));
  if (!tiles_regions(input.regions, input.cells)) return fail(Error::invalid_partition());
  QUORVATRINE_TRY(check_cells(input));
  QUORVATRINE_TRY(copy_labels(input, workspace.labels));

  std::span<PopulationLabelSlot> slots = workspace.labels;
  std::sort(slots.begin(), slots.end(),
            [](const PopulationLabelSlot& a, const PopulationLabelSlot& b) { return a.id < b.id; });
  // Sorting by id puts equal ids side by side, so comparing neighbours finds every duplicate.
  // Unique ids also make each ledger lookup unambiguous.
  for (std::size_t i = 1; i < slots.size(); ++i) {
    if (slots[i - 1].id == slots[i].id) return fail(Error::duplicate_label_id());
  }

  set_up_cells(input, workspace, output);
  QUORVATRINE_TRY(check_removal_ledger(input, slots, output.cells));
  // Must follow the ledger check, since the removed mark decides which counts a label enters.
  for (const PopulationLabelSlot& slot : slots) QUORVATRINE_TRY(tally_label(slot, workspace.transfers[slot.cell]));
  QUORVATRINE_TRY(finish_cells(workspace.transfers, output.cells));
  const std::size_t bins = QUORVATRINE_TRY(fingerprint_histogram_into(input, slots, output.cells, output.occupied_bins));

  Rational128 discrepancy;
  for (const CellPopulation& summary : output.cells) {
    const Rational128& l1 = summary.fingerprint_l1_discrepancy;
    // Squares are taken per cell before adding, so cells with discrepancies 3 and 2 contribute 9 +
    // 4 = 13, not 25.
    const Rational128 square = QUORVATRINE_TRY_AS(Error::arithmetic, l1.checked_mul(l1));
    discrepancy = QUORVATRINE_TRY_AS(Error::arithmetic, discrepancy.checked_add(square));
  }
  // Reads the workspace rows after finish_cells has set their heights.
  const BipolarTransfer bipolar = QUORVATRINE_TRY_AS(Error::selector, bipolar_transfer_budget(workspace.transfers));
  // Only the filled prefix of the bins is exposed, as stale entries past it would break the binary
  // search. The result holds spans, so the output arrays and the input's reference must outlive it
  // unchanged.
  return CheckedPopulation(discrepancy, bipolar, output.cells, output.occupied_bins.first(bins), input.reference);
}

}  // namespace quorvatrine::population
