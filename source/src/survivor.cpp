/*
 * Checks the bookkeeping of population cells in exact integers, then turns the accepted cells into
 * rational energies. The budget makes two passes over its cells: validate_cell settles counts,
 * charges, weight and height, and only then do conservation_terms and add_cell build the sums. The
 * later steps lean on the earlier ones, since the casts to i128 and the negation of a charge are
 * sound only after the count and charge checks. The running sums live in one local Energies, which
 * is dropped when a step fails.
 */
#include "survivor.hpp"

#include <string_view>
#include <tuple>

namespace quorvatrine::survivor {

namespace {

template <class Record>
void write_record(debug::Writer& out, std::string_view name, const Record& record) {
  // The tuple from fields() is unpacked into the arguments of record, so the order of the output
  // is the order given in fields().
  std::apply([&](const auto&... fields) { out.record(name, fields...); }, record.fields());
}

}  // namespace

void debug_write(debug::Writer& out, const PopulationCounts& counts) { write_record(out, "PopulationCounts", counts); }
void debug_write(debug::Writer& out, const ConservationTerms& terms) { write_record(out, "ConservationTerms", terms); }
void debug_write(debug::Writer& out, const TransferCell& cell) { write_record(out, "TransferCell", cell); }
void debug_write(debug::Writer& out, const TransferBudget& budget) { write_record(out, "TransferBudget", budget); }

namespace {

constexpr u128 FIRST_UNREPRESENTABLE = static_cast<u128>(I128_MAX) + 1;

// Needs count < FIRST_UNREPRESENTABLE; from 2^127 on the cast would turn the count negative.
Rational128 count_value(u128 count) { return Rational128::from_integer(static_cast<i128>(count)); }

// The sum positive + negative is never formed, because it could wrap in u128. Each subtraction is
// guarded by a comparison first. Counts 5, 2, 2, 1 leave 3 survivors, and 3 − 2 = 1 matches
// negative.
bool counts_agree(const PopulationCounts& counts) {
  if (counts.original < counts.removed) return false;
  const u128 survivors = counts.original - counts.removed;
  return survivors >= counts.positive && survivors - counts.positive == counts.negative;
}

// |charge| ≤ count with the parity of count: a sum of count terms ±1.
bool charge_fits(i128 charge, u128 count) {
  // With count 3 the charges −3, −1, 1 and 3 pass; 2 is small enough but has the wrong parity.
  const u128 size = int128::magnitude(charge);
  return size <= count && (size & 1) == (count & 1);
}

// The survivors' charge positive − negative; both are below 2^127 once the
// original count is.
i128 surviving_charge(const PopulationCounts& counts) {
  return static_cast<i128>(counts.positive) - static_cast<i128>(counts.negative);
}

// The order matters: agreeing counts with an original below 2^127 keep the other three below it
// too, which surviving_charge needs for its casts. A cell of weight zero passes the weight test
// and still has its height checked.
Result<void, selector::Failure> validate_cell(const TransferCell& cell) {
  if (!counts_agree(cell.counts)) return fail(selector::Failure::count_mismatch());
  if (cell.counts.original >= FIRST_UNREPRESENTABLE) return fail(selector::Failure(WideError::Overflow));
  if (!charge_fits(cell.raw_charge, cell.counts.original) || !charge_fits(cell.removed_charge, cell.counts.removed)) {
    return fail(selector::Failure::charge_mismatch());
  }
  // Survivors and removed labels together must give the raw charge. With 2 positive and 1 negative
  // survivors and a removed charge of −2, the balance is 1 − 2 = −1, so raw_charge must be −1.
  const std::optional<i128> balance = int128::add(surviving_charge(cell.counts), cell.removed_charge);
  if (!balance || *balance != cell.raw_charge) return fail(selector::Failure::charge_mismatch());
  if (cell.weight < Rational128::ZERO) return fail(selector::Failure::negative_weight());
  return selector::check_height(Rational128::from_integer(cell.raw_charge),
                                Rational128::from_integer(surviving_charge(cell.counts)), cell.height);
}

// The selector part of an integer charge; the charge is above −2^127 here.
i128 selector_part(i128 charge, selector::Polarity polarity) {
  // The charge −3 gives 3 under Negative and 0 under Positive.
  const i128 signed_charge = polarity == selector::Polarity::Positive ? charge : -charge;
  return signed_charge > 0 ? signed_charge : 0;
}

struct Energies {
  Rational128 raw;
  Rational128 opposed;
  Rational128 conservation;
  Rational128 removal;
};

// The sums are updated one by one, so a failure midway leaves some of them already raised; the
// caller must give up on them, as finite_transfer_budget does.
Result<void, WideError> add_cell(Energies& sums, const TransferCell& cell, const ConservationTerms& terms,
                                 selector::Polarity polarity) {
  const Rational128& w = cell.weight;
  const Rational128 s = Rational128::from_integer(selector_part(cell.raw_charge, polarity));
  sums.raw = QUORVATRINE_TRY(sums.raw.checked_add(QUORVATRINE_TRY(selector::weighted_square(w, s))));
  sums.opposed = QUORVATRINE_TRY(sums.opposed.checked_add(
      QUORVATRINE_TRY(selector::opposed_cost(w, terms.positive_excess, terms.negative_excess, polarity))));
  sums.conservation =
      QUORVATRINE_TRY(sums.conservation.checked_add(QUORVATRINE_TRY(selector::weighted_square(w, terms.mass_excess))));
  const Rational128 weighted = QUORVATRINE_TRY(w.checked_mul(Rational128::from_integer(cell.removed_charge)));
  const Rational128 scaled = QUORVATRINE_TRY(weighted.checked_mul(cell.height));
  const Rational128 doubled = QUORVATRINE_TRY(scaled.checked_mul(Rational128::from_integer(2)));
  // The absolute value is taken per cell, before adding, so removed charges of opposite sign do
  // not cancel. Two cells with weight 1, height 3 and removed charges 2 and −2 add 12 each, 24 in
  // total.
  sums.removal = QUORVATRINE_TRY(sums.removal.checked_add(QUORVATRINE_TRY(selector::checked_abs(doubled))));
  return {};
}

}  // namespace

// Repeats the count checks of validate_cell because it can also be called on its own. Counts 5, 2,
// 2, 1 with reference mass 4 give center 1, excesses 1 and 0, signed charge 1 and mass excess 1.
Result<ConservationTerms, selector::Failure> conservation_terms(PopulationCounts counts,
                                                                const Rational128& reference_mass) {
  if (!counts_agree(counts)) return fail(selector::Failure::count_mismatch());
  if (counts.original >= FIRST_UNREPRESENTABLE) return fail(selector::Failure(WideError::Overflow));
  ConservationTerms terms;
  const Rational128 unremoved = QUORVATRINE_TRY(reference_mass.checked_sub(count_value(counts.removed)));
  terms.center = QUORVATRINE_TRY(unremoved.checked_div(Rational128::from_integer(2)));
  terms.positive_excess = QUORVATRINE_TRY(count_value(counts.positive).checked_sub(terms.center));
  terms.negative_excess = QUORVATRINE_TRY(count_value(counts.negative).checked_sub(terms.center));
  terms.signed_charge =
      QUORVATRINE_TRY(count_value(counts.positive).checked_sub(count_value(counts.negative)));
  terms.mass_excess = QUORVATRINE_TRY(count_value(counts.original).checked_sub(reference_mass));
  return terms;
}

Result<TransferBudget, selector::Failure> finite_transfer_budget(std::span<const TransferCell> cells,
                                                                 selector::Polarity polarity) {
  for (const TransferCell& cell : cells) QUORVATRINE_TRY(validate_cell(cell));
  Energies sums;
  for (const TransferCell& cell : cells) {
    // Skipping here also keeps a weightless cell from failing the budget through an overflow in
    // its terms.
    if (cell.weight.is_zero()) continue;
    const ConservationTerms terms = QUORVATRINE_TRY(conservation_terms(cell.counts, cell.reference_mass));
    // add_cell fails with a WideError, which the macro converts to selector::Failure on return.
    QUORVATRINE_TRY(add_cell(sums, cell, terms, polarity));
  }
  const Rational128 partial = QUORVATRINE_TRY(sums.opposed.checked_add(sums.conservation));
  const Rational128 budget = QUORVATRINE_TRY(partial.checked_add(sums.removal));
  return TransferBudget{sums.opposed, sums.conservation, sums.removal, selector::budget_inequality(sums.raw, budget)};
}

}  // namespace quorvatrine::survivor
