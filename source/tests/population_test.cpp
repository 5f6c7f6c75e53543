/*
 * Tests the verifier that turns labelled integer cells, a fingerprint reference and a removal
 * ledger into per-cell summaries and overall energies. Fixture owns the input and the storage, and
 * its verify() sizes that storage and runs the check. One small valid population has its results
 * worked out by hand; the refusal table changes it case by case and expects a given message. The
 * last test generates random valid populations and rebuilds counts, charges, discrepancies and
 * energies from the labels.
 */
#include "population.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using namespace population;
using quorvatrine::testing::q;
using selector::Polarity;

// An owned population with storage sized for it.
struct Fixture {
  std::vector<IntegerRegion> regions;
  std::vector<PopulationCell> cells;
  std::vector<PopulationLabel> labels;
  std::vector<FingerprintReference> reference;
  Rational128 reference_density;
  std::vector<RemovalRecord> removals;
  std::vector<std::uint64_t> removed_ids;
  // When empty, cells are not assigned a side and none can straddle the threshold.
  std::optional<i128> late_threshold;
  // Number of fingerprint bins offered to the verifier, set apart from the other sizes so that a
  // test can make it too small.
  std::size_t bin_room = 0;

  std::vector<PopulationLabelSlot> slots;
  std::vector<survivor::TransferCell> transfers;
  std::vector<CellPopulation> summaries;
  std::vector<FingerprintCount> bins;

  // Resets the storage on each call, with one slot per label and one transfer and summary per
  // cell. Read one result before calling again, as the same vectors are overwritten.
  Result<CheckedPopulation, PopulationError> verify() {
    slots.assign(labels.size(), PopulationLabelSlot::EMPTY_SLOT);
    transfers.assign(cells.size(), CellPopulation::EMPTY_SLOT.transfer);
    summaries.assign(cells.size(), CellPopulation::EMPTY_SLOT);
    bins.assign(bin_room, FingerprintCount::EMPTY_SLOT);
    const PopulationInput input{regions,   cells,    labels,      reference,
                                reference_density, removals, removed_ids, late_threshold};
    return verify_population_into(input, {slots, transfers}, {summaries, bins});
  }
};

// One region [-2, 2) in two cells of mass 1; label 8 spends its partner 5 in
// cell 0; cell 1 lies after the threshold 0.
Fixture small_population() {
  Fixture f;
  f.regions = {{-2, 2}};
  // Each cell has its region, its reference mass and its weight. The mass must equal width times
  // reference density: 2·(1/2) = 1.
  f.cells = {{{-2, 0}, q(1), q(1)}, {{0, 2}, q(1), q(1)}};
  // A label has its id, coordinate, cell index, fingerprint and polarity. Ids need not be sorted.
  f.labels = {{8, -2, 0, 10, Polarity::Positive}, {5, -1, 0, 20, Polarity::Negative}, {9, 0, 1, 20, Polarity::Negative}};
  // Fingerprints must ascend, and their densities must sum to reference_density: 1/4 + 1/4 = 1/2.
  f.reference = {{10, q(1, 4)}, {20, q(1, 4)}};
  f.reference_density = q(1, 2);
  // Target 8, spent partner 5, with the pair credited as cancelled inside its cell. That needs
  // opposite polarities and a shared cell.
  f.removals = {{8, 5, true}};
  // Has to name exactly the targets and partners of the removals, each once.
  f.removed_ids = {5, 8};
  f.late_threshold = 0;
  f.bin_room = 3;
  return f;
}

TEST(Population, VerifiesTheSmallPopulation) {
  Fixture f = small_population();
  const CheckedPopulation checked = f.verify().value();
  ASSERT_EQ(checked.cells().size(), 2u);
  const CellPopulation& first = checked.cells()[0];
  const CellPopulation& second = checked.cells()[1];
  EXPECT_EQ(first.credited_pairs, 1u);
  EXPECT_EQ(first.conservation.center, q(-1, 2));
  // Original, removed, surviving positive and surviving negative labels. Both labels of cell 0 are
  // removed, and their charges +1 and −1 cancel.
  EXPECT_EQ(first.transfer.counts, (survivor::PopulationCounts{2, 2, 0, 0}));
  EXPECT_EQ(first.transfer.raw_charge, 0);
  EXPECT_EQ(first.transfer.removed_charge, 0);
  EXPECT_EQ(second.transfer.counts, (survivor::PopulationCounts{1, 0, 0, 1}));
  // The larger of the absolute charges before and after removal. Label 9 alone gives 1 for both.
  EXPECT_EQ(second.transfer.height, q(1));
  EXPECT_EQ(first.threshold_side, ThresholdSide::Old);
  EXPECT_EQ(second.threshold_side, ThresholdSide::Late);
  // Each fingerprint is expected 2·(1/4) = 1/2 times per cell. Cell 0 holds one of each, so the
  // distance is 1/2 + 1/2 = 1; cell 1 holds none of 10 and one of 20, which also gives 1.
  EXPECT_EQ(first.fingerprint_l1_discrepancy, q(1));
  EXPECT_EQ(second.fingerprint_l1_discrepancy, q(1));
  // Sum of the squared cell distances, 1² + 1².
  EXPECT_EQ(checked.fingerprint_discrepancy(), q(2));
  const std::vector<FingerprintCount> bins(checked.occupied_bins().begin(), checked.occupied_bins().end());
  // Bins are ordered by cell and then fingerprint, and empty ones are left out.
  EXPECT_EQ(bins, (std::vector<FingerprintCount>{{0, 10, 1}, {0, 20, 1}, {1, 20, 1}}));
  // A known pair without labels counts 0, whereas an unknown cell or fingerprint has no answer.
  EXPECT_EQ(checked.fingerprint_count(1, 10), 0u);
  EXPECT_EQ(checked.fingerprint_count(1, 20), 1u);
  EXPECT_EQ(checked.fingerprint_count(2, 10), std::nullopt);
  EXPECT_EQ(checked.fingerprint_count(0, 30), std::nullopt);
  // The value is Σ weight·charge² = 0 + 1. The budget is also a sum: cell 0 has 2 labels against
  // mass 1, which adds 1² = 1, and cell 1 has excesses −1/2 and +1/2, which add 4·(1/2)·(1/2) = 1.
  // Nothing is added for removals, as the removed charge is 0 in both cells.
  EXPECT_EQ(checked.bipolar().energy, (selector::BudgetInequality{q(1), q(2), true}));
}

// Each change starts from a fresh valid population, so the expected message belongs to that
// change. Where one change breaks two rules, the message shows which check comes first.
TEST(Population, RefusesBrokenPopulations) {
  const struct {
    const char* name;
    std::function<void(Fixture&)> change;
    std::string message;
  } cases[] = {
      {"removed id missing", [](Fixture& f) { f.removed_ids = {8}; }, "invalid finite removal ledger"},
      {"removed id repeated", [](Fixture& f) { f.removed_ids = {5, 8, 8}; }, "invalid finite removal ledger"},
      {"removed id not removed", [](Fixture& f) { f.removed_ids = {5, 9}; }, "invalid finite removal ledger"},
      {"partner of the same polarity", [](Fixture& f) { f.labels[1].polarity = Polarity::Positive; },
       "invalid finite removal ledger"},
      {"unknown target", [](Fixture& f) { f.removals[0].target = 7; }, "invalid finite removal ledger"},
      {"target spends itself", [](Fixture& f) { f.removals[0].spent_partner = 8; }, "invalid finite removal ledger"},
      {"credit across cells",
       [](Fixture& f) {
         // Label 5 moves validly into cell 1, so the credited pair now spans two cells.
         f.labels[1] = {5, 1, 1, 20, Polarity::Negative};
       },
       "invalid finite removal ledger"},
      {"credit without partner",
       [](Fixture& f) {
         // The ids are adjusted with the record, leaving the credit flag without a partner as the
         // broken rule.
         f.removals = {{8, std::nullopt, true}};
         f.removed_ids = {8};
       },
       "invalid finite removal ledger"},
      {"target removed twice",
       [](Fixture& f) {
         // The id list repeats 8 as well and so agrees with the records; the repeated target
         // itself is refused.
         f.removals = {{8, std::nullopt, false}, {8, std::nullopt, false}};
         f.removed_ids = {8, 8};
       },
       "invalid finite removal ledger"},
      {"densities sum to 1/2", [](Fixture& f) { f.reference_density = q(1, 3); }, "invalid fingerprint reference"},
      {"cell mass", [](Fixture& f) { f.cells[0].reference_mass = q(2); }, "invalid fingerprint reference"},
      {"negative density", [](Fixture& f) { f.reference[0].density = q(-1, 4); f.reference[1].density = q(3, 4); },
       "invalid fingerprint reference"},
      {"fingerprints out of order", [](Fixture& f) { std::swap(f.reference[0], f.reference[1]); },
       "invalid fingerprint reference"},
      {"coordinate outside its cell", [](Fixture& f) { f.labels[2].coordinate = 2; }, "invalid finite label membership"},
      {"cell index", [](Fixture& f) { f.labels[2].cell = 2; }, "invalid finite label membership"},
      {"unreferenced fingerprint", [](Fixture& f) { f.labels[2].fingerprint = 30; }, "invalid finite label membership"},
      {"duplicate id", [](Fixture& f) { f.labels[2].id = 8; }, "duplicate finite label ID"},
      {"cell straddles the threshold",
       [](Fixture& f) {
         // The masses 3/2 and 1/2 fit the widths 3 and 1, so the fault is that [−2, 1) contains
         // the threshold 0 inside it.
         f.cells = {{{-2, 1}, q(3, 2), q(1)}, {{1, 2}, q(1, 2), q(1)}};
       },
       "invalid finite cell partition"},
      {"gap between cells, before any mass",
       [](Fixture& f) {
         // The mass 5 is wrong too, but the missing stretch [0, 1) is reported first.
         f.cells = {{{-2, 0}, q(5), q(1)}, {{1, 2}, q(1, 2), q(1)}};
       },
       "invalid finite cell partition"},
      {"cell beyond its region", [](Fixture& f) { f.cells[1].region.hi = 3; }, "invalid finite cell partition"},
      {"unused cell", [](Fixture& f) { f.regions[0].hi = 0; }, "invalid finite cell partition"},
      {"empty region", [](Fixture& f) { f.regions.push_back({2, 2}); }, "invalid finite cell partition"},
      {"regions out of order",
       [](Fixture& f) {
         // The second region starts at −1, before the first one ends at 0.
         f.regions = {{-2, 0}, {-1, 2}};
       },
       "invalid finite cell partition"},
      {"negative weight", [](Fixture& f) { f.cells[1].weight = q(-1); }, "weight must be nonnegative"},
      {"too few bins", [](Fixture& f) { f.bin_room = 2; }, "dimension mismatch"},
      {"cell width beyond 127 bits",
       [](Fixture& f) {
         // The width I128_MAX − I128_MIN does not fit in i128. Labels and removals are cleared
         // because they refer to the old cells, and the threshold because 0 would lie inside this
         // one.
         f.regions = {{I128_MIN, I128_MAX}};
         f.cells = {{{I128_MIN, I128_MAX}, q(0), q(1)}};
         f.labels.clear();
         f.removals.clear();
         f.removed_ids.clear();
         f.late_threshold.reset();
       },
       "wide arithmetic capacity exceeded"},
  };
  for (const auto& c : cases) {
    Fixture f = small_population();
    c.change(f);
    auto result = f.verify();
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
  }
}

TEST(Population, ShortWorkspaceIsADimensionMismatch) {
  Fixture f = small_population();
  // The successful run leaves each vector at its right size, so the slot removed next is the sole
  // shortage.
  ASSERT_TRUE(f.verify().ok());
  f.slots.pop_back();
  const PopulationInput input{f.regions, f.cells, f.labels, f.reference, f.reference_density, f.removals, f.removed_ids,
                              f.late_threshold};
  // Calls the verifier directly, since verify() would size the slots again.
  auto result = verify_population_into(input, {f.slots, f.transfers}, {f.summaries, f.bins});
  EXPECT_EQ(result.error(), PopulationError::arithmetic(WideError::DimensionMismatch));
}

// With zero counts each distance becomes width times the summed density, 2·(1/2) = 1, which is the
// cell mass.
TEST(Population, WithoutLabelsEveryDiscrepancyIsTheCellMass) {
  Fixture f = small_population();
  f.labels.clear();
  f.removals.clear();
  f.removed_ids.clear();
  f.late_threshold.reset();
  const CheckedPopulation checked = f.verify().value();
  for (const CellPopulation& cell : checked.cells()) {
    EXPECT_EQ(cell.fingerprint_l1_discrepancy, q(1));
    EXPECT_EQ(cell.threshold_side, std::nullopt);
  }
  EXPECT_TRUE(checked.occupied_bins().empty());
  EXPECT_EQ(checked.fingerprint_count(0, 10), 0u);
}

// Exact helpers for the books below. value() is called on each step, so an overflow is not carried
// on as a number.
Rational128 add(Rational128 a, Rational128 b) { return a.checked_add(b).value(); }
Rational128 mul(Rational128 a, Rational128 b) { return a.checked_mul(b).value(); }
Rational128 absolute(Rational128 a) { return a < Rational128::ZERO ? a.checked_neg().value() : a; }

// Random populations, checked against books kept label by label here.
TEST(Population, LedgersOfRandomPopulationsBalance) {
  // The seed fixes the engine's output, but the standard leaves the distribution's algorithm to
  // the library, so the populations may differ between platforms.
  std::mt19937_64 random(20261226);
  // Uniform in 0..n − 1. n must be at least 1, or n − 1 wraps around.
  auto below = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
  std::size_t with_credits = 0, with_opposed_energy = 0;
  for (int trial = 0; trial < 300; ++trial) {
    Fixture f;
    // Fingerprints 1..k with densities d/4.
    const std::size_t fingerprints = 1 + below(3);
    Rational128 density_sum;
    for (std::size_t k = 0; k < fingerprints; ++k) {
      // Densities are 0, 1/4 or 1/2, so a fingerprint of density 0 may still carry labels.
      const Rational128 density = q(static_cast<i128>(below(3)), 4);
      // The stored values are 1, 4, 7, ascending as the reference requires.
      f.reference.push_back({3 * k + 1, density});
      density_sum = add(density_sum, density);
    }
    f.reference_density = density_sum;
    // Regions with gaps, each cut into cells of width 1 to 3.
    i128 position = static_cast<i128>(below(5)) - 2;
    for (std::size_t r = 0, regions = 1 + below(3); r < regions; ++r) {
      // A region starts 0 to 2 past the end of the previous one, so neighbours may touch but never
      // overlap.
      const i128 lo = position + static_cast<i128>(below(3));
      i128 hi = lo;
      for (std::size_t c = 0, cuts = 1 + below(3); c < cuts; ++c) {
        const i128 width = 1 + static_cast<i128>(below(3));
        // Cells follow each other without gaps, and the mass is computed from the width so that it
        // matches the reference. The weight is 0, 1/2 or 1.
        f.cells.push_back({{hi, hi + width}, mul(q(width), density_sum), q(static_cast<i128>(below(3)), 2)});
        hi += width;
      }
      f.regions.push_back({lo, hi});
      position = hi;
    }
    // Labels with unique shuffled ids.
    const std::size_t label_count = below(12);
    std::vector<std::uint64_t> ids(label_count);
    // Distinct by construction (100, 107, 114, …); the shuffle then separates id order from label
    // order.
    for (std::size_t i = 0; i < label_count; ++i) ids[i] = 100 + 7 * i;
    std::shuffle(ids.begin(), ids.end(), random);
    for (std::size_t i = 0; i < label_count; ++i) {
      const std::size_t c = below(f.cells.size());
      const IntegerRegion& region = f.cells[c].region;
      // Cells are half-open: the offset stays below the width, so hi itself is never drawn.
      const i128 coordinate = region.lo + static_cast<i128>(below(static_cast<std::uint64_t>(region.hi - region.lo)));
      f.labels.push_back({ids[i], coordinate, c, f.reference[below(fingerprints)].fingerprint,
                          below(2) == 0 ? Polarity::Positive : Polarity::Negative});
    }
    // A valid ledger: removals of unremoved labels, partners of the other
    // polarity where one is free, credits only within a cell.
    std::vector<bool> removed(label_count, false);
    std::vector<std::uint64_t> credited(f.cells.size(), 0);
    for (std::size_t i = 0; i < label_count; ++i) {
      // Skips labels already removed, including those spent as partners of an earlier target, so
      // that no id appears twice.
      if (removed[i] || below(2) == 0) continue;
      removed[i] = true;
      RemovalRecord record{f.labels[i].id, std::nullopt, false};
      for (std::size_t j = 0; j < label_count; ++j) {
        // The partner may lie before or after the target in the list, and in another cell. A coin
        // toss passes over some candidates, so targets without a partner occur too.
        if (removed[j] || f.labels[j].polarity == f.labels[i].polarity || below(2) == 0) continue;
        removed[j] = true;
        record.spent_partner = f.labels[j].id;
        // The last draw happens just for pairs that share a cell, where a credit is allowed.
        record.credit_local_cancellation = f.labels[j].cell == f.labels[i].cell && below(2) == 0;
        if (record.credit_local_cancellation) ++credited[f.labels[i].cell];
        break;
      }
      f.removals.push_back(record);
    }
    for (std::size_t i = 0; i < label_count; ++i) {
      if (removed[i]) f.removed_ids.push_back(f.labels[i].id);
    }
    // The verifier has to accept the ids in any order.
    std::shuffle(f.removed_ids.begin(), f.removed_ids.end(), random);
    // Occupied bins cannot outnumber labels, so this always suffices and sometimes leaves one
    // spare.
    f.bin_room = label_count + below(2);

    const CheckedPopulation checked = f.verify().value();
    ASSERT_EQ(checked.cells().size(), f.cells.size());

    // Books kept here: per cell counts, charges and fingerprint bins.
    std::vector<survivor::PopulationCounts> counts(f.cells.size());
    std::vector<i128> raw(f.cells.size(), 0), removed_charge(f.cells.size(), 0);
    // Keyed by cell and then fingerprint, which gives the same order as occupied_bins().
    std::map<std::pair<std::size_t, std::uint64_t>, std::uint64_t> bins;
    for (std::size_t i = 0; i < label_count; ++i) {
      const PopulationLabel& label = f.labels[i];
      const i128 sign = label.polarity == Polarity::Positive ? 1 : -1;
      survivor::PopulationCounts& c = counts[label.cell];
      ++c.original;
      raw[label.cell] += sign;
      if (removed[i]) {
        ++c.removed;
        removed_charge[label.cell] += sign;
      } else {
        // Survivors alone enter the positive and negative counts; original and raw include removed
        // labels.
        ++(sign > 0 ? c.positive : c.negative);
      }
      // Removed labels still count in their bins, as the discrepancy describes the population
      // before removal.
      ++bins[{label.cell, label.fingerprint}];
    }
    std::vector<FingerprintCount> expected_bins;
    for (const auto& [key, count] : bins) expected_bins.push_back({key.first, key.second, count});
    EXPECT_EQ(std::vector<FingerprintCount>(checked.occupied_bins().begin(), checked.occupied_bins().end()),
              expected_bins);

    Rational128 discrepancy, raw_energy, opposed, conservation, removal;
    for (std::size_t c = 0; c < f.cells.size(); ++c) {
      const CellPopulation& summary = checked.cells()[c];
      const survivor::TransferCell& row = summary.transfer;
      EXPECT_EQ(row.counts, counts[c]) << "trial " << trial << " cell " << c;
      EXPECT_EQ(row.raw_charge, raw[c]);
      EXPECT_EQ(row.removed_charge, removed_charge[c]);
      // The charge before removal splits exactly into the surviving and the removed part.
      EXPECT_EQ(row.raw_charge, static_cast<i128>(row.counts.positive) - static_cast<i128>(row.counts.negative) +
                                    row.removed_charge);
      EXPECT_EQ(summary.credited_pairs, credited[c]);
      const survivor::ConservationTerms& t = summary.conservation;
      // The two excesses are fixed by their sum and difference: a mass excess of 0 with charge −1
      // gives −1/2 and +1/2.
      EXPECT_EQ(add(t.positive_excess, t.negative_excess), t.mass_excess);
      EXPECT_EQ(t.positive_excess.checked_sub(t.negative_excess).value(), t.signed_charge);
      // Based on the original count, so removals do not change the mass excess.
      EXPECT_EQ(t.mass_excess, q(static_cast<i128>(counts[c].original)).checked_sub(f.cells[c].reference_mass).value());

      // Σ over every reference fingerprint of |count − width·density|.
      const Rational128 width = q(f.cells[c].region.hi - f.cells[c].region.lo);
      Rational128 l1;
      for (const FingerprintReference& entry : f.reference) {
        const auto found = bins.find({c, entry.fingerprint});
        // A fingerprint missing from the cell still contributes its full expected count to the
        // distance.
        const std::uint64_t count = found == bins.end() ? 0 : found->second;
        EXPECT_EQ(checked.fingerprint_count(c, entry.fingerprint), count);
        l1 = add(l1, absolute(q(static_cast<i128>(count)).checked_sub(mul(width, entry.density)).value()));
      }
      EXPECT_EQ(summary.fingerprint_l1_discrepancy, l1);
      discrepancy = add(discrepancy, mul(l1, l1));

      // Energies of both polarities: the raw energies together are w·raw²;
      // an opposed cost arises under the polarity whose first excess is the
      // positive one of an opposite-signed pair.
      const Rational128 w = f.cells[c].weight;
      raw_energy = add(raw_energy, mul(w, q(raw[c] * raw[c])));
      // Zero is excluded first; otherwise 0 beside a negative excess would pass as a pair of
      // opposite signs.
      if (t.positive_excess.numerator() != 0 && t.negative_excess.numerator() != 0 &&
          (t.positive_excess < Rational128::ZERO) != (t.negative_excess < Rational128::ZERO)) {
        opposed = add(opposed, mul(q(4), mul(w, absolute(mul(t.positive_excess, t.negative_excess)))));
      }
      conservation = add(conservation, mul(w, mul(t.mass_excess, t.mass_excess)));
      // One positive label removed from one positive and two negative gives raw −1, surviving −2
      // and removed +1. The height is then 2, and the removal cost is 2·1·2 = 4 times the weight.
      const i128 surviving = static_cast<i128>(counts[c].positive) - static_cast<i128>(counts[c].negative);
      const i128 height = std::max(raw[c] < 0 ? -raw[c] : raw[c], surviving < 0 ? -surviving : surviving);
      EXPECT_EQ(row.height, q(height));
      removal = add(removal, absolute(mul(q(2 * removed_charge[c] * height), w)));
    }
    EXPECT_EQ(checked.fingerprint_discrepancy(), discrepancy);
    const BipolarTransfer& bipolar = checked.bipolar();
    // The books do not split this cost by polarity, so just the sum of both parts is compared.
    EXPECT_EQ(add(bipolar.positive_opposed_energy, bipolar.negative_opposed_energy), opposed);
    EXPECT_EQ(bipolar.conservation_energy, conservation);
    EXPECT_EQ(bipolar.removal_energy, removal);
    EXPECT_EQ(bipolar.energy.value, raw_energy);
    // The budget is rebuilt from the three costs summed here, not from the reported parts.
    EXPECT_EQ(bipolar.energy.budget, add(add(opposed, conservation), removal));
    EXPECT_EQ(bipolar.energy.within_budget, raw_energy <= bipolar.energy.budget);
    // Counts trials that have at least one credited pair; the bool adds 0 or 1.
    with_credits += std::any_of(credited.begin(), credited.end(), [](std::uint64_t n) { return n > 0; });
    with_opposed_energy += !opposed.is_zero();
  }
  // The generator reaches the interesting books.
  EXPECT_GT(with_credits, 30u);
  // Without these minimums the comparisons above could pass on populations where credits and
  // opposed costs are nearly always zero.
  EXPECT_GT(with_opposed_energy, 30u);
}

}  // namespace
}  // namespace quorvatrine
