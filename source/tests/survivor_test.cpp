/*
 * Checks the exact rational terms derived from population counts and a mass, and the transfer
 * budget summed over a list of cells. Cells must first pass validation of their counts, charges,
 * weight and height; then the energies are added up and the raw energy is compared with the
 * budget. The tests cover cells worked by hand, the failures and their order, and cells of weight
 * zero, which are validated but add nothing.
 */
#include "survivor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using selector::Polarity;
using survivor::PopulationCounts;
using survivor::TransferCell;

constexpr PopulationCounts EIGHT_SIX_TWO{8, 6, 2, 0};

// mass stands last here to have a default, but it is the second member of TransferCell, so the
// list below is not in argument order.
TransferCell cell(PopulationCounts counts, i128 raw, i128 removed, Rational128 height, Rational128 weight,
                  Rational128 mass = q(3)) {
  return TransferCell{counts, mass, raw, removed, height, weight};
}

TEST(SurvivorConservation, TermsOfAnAgreeingCell) {
  // The expected numbers fit together: the mass excess is 8 - 3 = 5, the two excesses add up to
  // it, and their difference 7/2 - 3/2 is the signed charge 2.
  const survivor::ConservationTerms terms = survivor::conservation_terms(EIGHT_SIX_TWO, q(3)).value();
  EXPECT_EQ(terms.center, q(-3, 2));
  EXPECT_EQ(terms.positive_excess, q(7, 2));
  EXPECT_EQ(terms.negative_excess, q(3, 2));
  EXPECT_EQ(terms.signed_charge, q(2));
  EXPECT_EQ(terms.mass_excess, q(5));
}

TEST(SurvivorConservation, RefusesCountsThatDisagreeOrDoNotFit) {
  // In the second row 1 + 2 + 2 is 5, not 4. The last row does add up, but 2^127 exceeds I128_MAX.
  const struct {
    PopulationCounts counts;
    std::string message;
  } cases[] = {
      {{2, 3, 0, 0}, "population counts do not agree"},
      {{4, 1, 2, 2}, "population counts do not agree"},
      {{4, 1, 4, 0}, "population counts do not agree"},
      {{static_cast<u128>(1) << 127, 0, static_cast<u128>(1) << 127, 0}, "wide arithmetic capacity exceeded"},
  };
  for (const auto& c : cases) {
    auto result = survivor::conservation_terms(c.counts, q(0));
    ASSERT_FALSE(result.ok()) << debug_text(c.counts);
    EXPECT_EQ(result.error().message(), c.message) << debug_text(c.counts);
  }
  // The largest representable original count is accepted.
  const u128 largest = static_cast<u128>(I128_MAX);
  const survivor::ConservationTerms terms = survivor::conservation_terms({largest, 0, 0, largest}, q(0)).value();
  EXPECT_EQ(terms.signed_charge, q(-I128_MAX));
  EXPECT_EQ(terms.mass_excess, q(I128_MAX));
}

TEST(SurvivorBudget, OneCellUnderEitherPolarity) {
  const std::vector<TransferCell> cells{cell(EIGHT_SIX_TWO, 2, 0, q(2), q(1))};
  const survivor::TransferBudget positive = survivor::finite_transfer_budget(cells, Polarity::Positive).value();
  // Weight 1 gives a raw energy of 2² = 4 and a conservation cost of 5² = 25. Both excesses, 7/2
  // and 3/2, are positive, so nothing is opposed.
  EXPECT_EQ(positive, (survivor::TransferBudget{q(0), q(25), q(0), {q(4), q(25), true}}));
  const survivor::TransferBudget negative = survivor::finite_transfer_budget(cells, Polarity::Negative).value();
  // The raw charge 2 is positive and counts for nothing under this polarity.
  EXPECT_EQ(negative, (survivor::TransferBudget{q(0), q(25), q(0), {q(0), q(25), true}}));
}

TEST(SurvivorBudget, EmptyListIsWithinAZeroBudget) {
  EXPECT_EQ(survivor::finite_transfer_budget({}, Polarity::Positive).value(),
            (survivor::TransferBudget{q(0), q(0), q(0), {q(0), q(0), true}}));
}

// counts {5, 2, 3, 0} at mass 4: center 1, excesses 2 and -1, mass excess 1;
// both removed labels positive, so the raw charge is 5.
TEST(SurvivorBudget, SumsOpposedConservationAndRemovalEnergiesOverCells) {
  // Each budget is the sum of its three costs: 16 + 29/2 + 40 = 141/2, and 0 + 29/2 + 40 = 109/2
  // under the other polarity.
  const std::vector<TransferCell> cells{
      cell({5, 2, 3, 0}, 5, 2, q(5), q(2), q(4)),
      cell(EIGHT_SIX_TWO, 2, 0, q(2), q(0)),  // weight zero: validated only
      cell(EIGHT_SIX_TWO, 2, 0, q(2), q(1, 2)),
  };
  // Positive: raw 2·25 + 4/2 = 52; opposed 4·2·2·1 = 16; conservation
  // 2·1 + 25/2 = 29/2; removal |2·2·2·5| = 40.
  EXPECT_EQ(survivor::finite_transfer_budget(cells, Polarity::Positive).value(),
            (survivor::TransferBudget{q(16), q(29, 2), q(40), {q(52), q(141, 2), true}}));
  // Negative orders the excesses as (-1, 2): no opposed cost, no raw energy.
  EXPECT_EQ(survivor::finite_transfer_budget(cells, Polarity::Negative).value(),
            (survivor::TransferBudget{q(0), q(29, 2), q(40), {q(0), q(109, 2), true}}));
}

TEST(SurvivorBudget, ValidationFailuresInOrder) {
  // A charge adds up labels of ±1, so eight labels cannot give 3, nor six removed ones 1. The last
  // row breaks the height rule too, which shows that the weight is tested earlier.
  const struct {
    TransferCell cell;
    std::string message;
  } cases[] = {
      {cell({2, 3, 0, 0}, 0, 0, q(2), q(1)), "population counts do not agree"},
      {cell({static_cast<u128>(1) << 127, 0, 0, static_cast<u128>(1) << 127}, 0, 0, q(2), q(1)),
       "wide arithmetic capacity exceeded"},
      {cell(EIGHT_SIX_TWO, 3, 0, q(2), q(1)), "signed charges do not agree"},   // parity
      {cell(EIGHT_SIX_TWO, 10, 0, q(2), q(1)), "signed charges do not agree"},  // above original
      {cell(EIGHT_SIX_TWO, 2, 2, q(2), q(1)), "signed charges do not agree"},   // 2 ≠ (2 − 0) + 2
      {cell(EIGHT_SIX_TWO, 2, 1, q(2), q(1)), "signed charges do not agree"},   // removed parity
      {cell(EIGHT_SIX_TWO, 2, 0, q(1), q(1)), "height must bound both magnitudes"},
      {cell(EIGHT_SIX_TWO, 2, 0, q(1), q(-1)), "weight must be nonnegative"},  // before the height check
  };
  for (const auto& c : cases) {
    auto result = survivor::finite_transfer_budget(std::span(&c.cell, 1), Polarity::Positive);
    ASSERT_FALSE(result.ok()) << debug_text(c.cell);
    EXPECT_EQ(result.error().message(), c.message) << debug_text(c.cell);
  }
}

TEST(SurvivorBudget, FirstFailingCellDecidesBeforeAnyEnergy) {
  // The first cell would overflow its conservation terms; the second fails
  // validation, which runs over every cell first.
  const std::vector<TransferCell> cells{
      cell(EIGHT_SIX_TWO, 2, 0, q(2), q(1), q(I128_MIN)),
      cell(EIGHT_SIX_TWO, 2, 0, q(1), q(1)),
  };
  EXPECT_EQ(survivor::finite_transfer_budget(cells, Polarity::Positive).error(), selector::Failure::height_bound());
  // Alone, the first cell fails in its arithmetic, as 8 - I128_MIN is out of range, so the check
  // above really had two errors to choose from.
  EXPECT_EQ(survivor::finite_transfer_budget(std::span(cells).first(1), Polarity::Positive).error(),
            selector::Failure::arithmetic(WideError::Overflow));
}

TEST(SurvivorBudget, ZeroWeightCellSkipsItsArithmetic) {
  // The mass that overflowed in the previous test gives no error at weight 0, since the terms that
  // would need it are not formed.
  const std::vector<TransferCell> cells{cell(EIGHT_SIX_TWO, 2, 0, q(2), q(0), q(I128_MIN))};
  EXPECT_EQ(survivor::finite_transfer_budget(cells, Polarity::Positive).value(),
            (survivor::TransferBudget{q(0), q(0), q(0), {q(0), q(0), true}}));
}

}  // namespace
}  // namespace quorvatrine
