// section: Trees and populations
// task: Verify a complete population and removal ledger
// guide: docs/guide/population-ledger.md
//
// Verifies three labels in two cells with one credited removal, then reads
// the fingerprint histogram and the bipolar budget of the result.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>
#include <optional>

#include "population.hpp"
#include "recipe.hpp"
#include "selector.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using namespace quorvatrine::population;
using cookbook::check;

QUORVATRINE_RECIPE(finite_population_ledger, PopulationError) {
  const Rational128 one = Rational128::ONE;
  const Rational128 density = QUORVATRINE_TRY_AS(PopulationError::arithmetic, Rational128::create(1, 4));

  const std::array regions{IntegerRegion{-2, 2}};
  // The cells meet at 0 and together span the region from -2 to 2. Label 9 lies on the shared end
  // 0 and names cell 1, so a cell owns its lower end.
  const std::array cells{PopulationCell{{-2, 0}, one, one}, PopulationCell{{0, 2}, one, one}};
  const std::array labels{PopulationLabel{8, -2, 0, 10, selector::Polarity::Positive},
                          PopulationLabel{5, -1, 0, 20, selector::Polarity::Negative},
                          PopulationLabel{9, 0, 1, 20, selector::Polarity::Negative}};
  // The two reference densities add up to the total passed separately below: 1/4 + 1/4 = 1/2. A
  // change to one of them has to be matched there.
  const std::array reference{FingerprintReference{10, density}, FingerprintReference{20, density}};
  const std::array removals{RemovalRecord{8, 5, true}};

  // Each buffer is filled with its type's empty slot before the call. There is one label slot for
  // each label and one transfer slot and summary for each cell; the three bins match the three
  // occupied pairs of cell and fingerprint, (0, 10), (0, 20) and (1, 20).
  std::array<PopulationLabelSlot, 3> label_slots{};
  label_slots.fill(PopulationLabelSlot::EMPTY_SLOT);
  std::array<survivor::TransferCell, 2> transfer_slots{};
  transfer_slots.fill(CellPopulation::EMPTY_SLOT.transfer);
  std::array<CellPopulation, 2> summaries{};
  summaries.fill(CellPopulation::EMPTY_SLOT);
  std::array<FingerprintCount, 3> bins{};
  bins.fill(FingerprintCount::EMPTY_SLOT);

  // Both labels of the removal pair are listed, in ascending order, although the removal record
  // names 8 first. Label 9 is not removed.
  const std::array<std::uint64_t, 2> removed_ids{5, 8};
  const Rational128 reference_density = QUORVATRINE_TRY_AS(PopulationError::arithmetic, Rational128::create(1, 2));
  const PopulationInput input{regions, cells, labels, reference, reference_density, removals, removed_ids, i128{0}};
  const CheckedPopulation population = QUORVATRINE_TRY(verify_population_into(
      input, PopulationWorkspace{label_slots, transfer_slots}, PopulationOutput{summaries, bins}));
  const selector::BudgetInequality& energy = population.bipolar().energy;

  check(population.cells()[0].credited_pairs == 1, "the removal of 8 with partner 5 is credited");
  check(population.cells()[1].threshold_side == ThresholdSide::Late, "the second cell lies past the late threshold");
  check(energy.within_budget, "the bipolar energy stays within its bound");

  out.line("corrected center = ", population.cells()[0].conservation.center);
  // The only label in cell 1 has fingerprint 20, so this asks about a pair that no label occupies.
  // An empty optional is a fault, whereas a count of zero would be an ordinary value and is
  // printed.
  const std::optional<std::uint64_t> count = population.fingerprint_count(1, 10);
  if (!count) throw InternalFault("cell 1 has a count for fingerprint 10");
  out.line("late fingerprint 10 count = ", *count);
  out.line("sum of squared fingerprint L1 discrepancies = ", population.fingerprint_discrepancy());
  out.line("bipolar energy = ", energy.value, ", bound = ", energy.budget);
  return {};
}
