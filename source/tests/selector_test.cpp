/*
 * Pins exact results and error choices of the selector routines, on small rationals and on the
 * extreme 128-bit integers. A term pairs a signed value, the weight times the difference of two
 * squared selected parts, with a budget 2·|w|·h·|x − y|, and signed_selector_comparison adds such
 * terms over four parallel families. The polarity decides which sign of an entry is selected. The
 * opposed routines work on a polarised difference and a sum, and charge only for entries of
 * opposite sign. Results arrive as a value or an error, so overflow is asserted like any other
 * outcome.
 */
#include "selector.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using selector::Failure;
using selector::Polarity;
using Vector = std::vector<Rational128>;

// The lowest i128 has no positive counterpart in 128 bits, so negating it overflows, while
// negating largest does not.
const Rational128 most_negative = Rational128::from_integer(std::numeric_limits<i128>::min());
const Rational128 largest = Rational128::from_integer(std::numeric_limits<i128>::max());

TEST(SelectorFailure, MessagesAndDebugTexts) {
  struct Case {
    Failure error;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {Failure::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {Failure::length_mismatch(), "finite family lengths differ", "LengthMismatch"},
      {Failure::invalid_polarity(), "polarity must be 1 or -1", "InvalidPolarity"},
      {Failure::height_bound(), "height must bound both magnitudes", "HeightBound"},
      {Failure::negative_weight(), "weight must be nonnegative", "NegativeWeight"},
      {Failure::count_mismatch(), "population counts do not agree", "CountMismatch"},
      {Failure::charge_mismatch(), "signed charges do not agree", "ChargeMismatch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
  // A bare WideError converts implicitly to Failure and equals the arithmetic variant built by
  // name.
  Failure wide = WideError::DivisionByZero;
  EXPECT_EQ(wide, Failure::arithmetic(WideError::DivisionByZero));
  EXPECT_EQ(debug_text(Polarity::Negative), "Negative");
}

TEST(BudgetInequality, NegativeValueIsNeverWithinBudget) {
  // Lying under the budget is not enough, since the value must be nonnegative too: −1 against 5 is
  // refused. Equality is accepted, as 5 against 5 and 0 against 0 show.
  EXPECT_FALSE(selector::budget_inequality(q(-1), q(5)).within_budget);
  EXPECT_FALSE(selector::budget_inequality(q(-1), q(-2)).within_budget);
  EXPECT_TRUE(selector::budget_inequality(q(5), q(5)).within_budget);
  EXPECT_TRUE(selector::budget_inequality(q(0), q(0)).within_budget);
  EXPECT_FALSE(selector::budget_inequality(q(6), q(5)).within_budget);
  const selector::BudgetInequality claim = selector::budget_inequality(q(1, 3), q(1, 2));
  EXPECT_EQ(claim, (selector::BudgetInequality{q(1, 3), q(1, 2), true}));
  EXPECT_EQ(debug_text(claim),
            "BudgetInequality { value: Rational128(Rational128 { n: 1, d: 3 }), "
            "budget: Rational128(Rational128 { n: 1, d: 2 }), within_budget: true }");
}

TEST(CheckedAbs, NegatesOnlyNegativeValues) {
  EXPECT_EQ(selector::checked_abs(q(-3, 2)).value(), q(3, 2));
  EXPECT_EQ(selector::checked_abs(q(3, 2)).value(), q(3, 2));
  EXPECT_EQ(selector::checked_abs(largest).value(), largest);
  // The magnitude would be 2^127, one more than the largest i128.
  EXPECT_EQ(selector::checked_abs(most_negative).error(), WideError::Overflow);
}

TEST(CheckHeight, BoundsBothEntriesAndTheHeight) {
  EXPECT_TRUE(selector::check_height(q(-2), q(2), q(2)).ok());
  // Both entries are 0, so the height alone decides: a negative height bounds nothing, not even
  // zeros.
  EXPECT_EQ(selector::check_height(q(0), q(0), q(-1)).error(), Failure::height_bound());
  EXPECT_EQ(selector::check_height(q(-3), q(0), q(2)).error(), Failure::height_bound());
  EXPECT_EQ(selector::check_height(q(0), q(5, 2), q(2)).error(), Failure::height_bound());
  // −height of the most negative numerator's mirror fits; only the height
  // whose negation leaves 128 bits fails, and a negative height fails first.
  EXPECT_TRUE(selector::check_height(q(0), q(0), largest).ok());
  EXPECT_EQ(selector::check_height(q(0), q(0), most_negative).error(), Failure::height_bound());
}

TEST(SignedSelectorComparison, StatedFamilies) {
  const Vector weights{q(-2), q(3)};
  const Vector left{q(-2), q(1)};
  const Vector right{q(0), q(-1)};
  const Vector heights{q(2), q(1)};
  // Negative polarity selects 2 and 0 from the first pair, giving −2·(4 − 0) = −8, and 0 and 1
  // from the second, giving 3·(0 − 1) = −3, in total −11. The budgets 2·2·2·2 = 16 and 2·3·1·2 =
  // 12 add to 28. The flag is true for −11, so a negative total does not fail here as it would in
  // budget_inequality.
  EXPECT_EQ(selector::signed_selector_comparison(weights, left, right, heights, Polarity::Negative).value(),
            (selector::SelectorComparison{q(-11), q(28), true}));
  // The first pair has no positive part and drops out, which leaves 3·(1 − 0) = 3. The budget
  // stays 28 because the polarity does not enter it.
  EXPECT_EQ(selector::signed_selector_comparison(weights, left, right, heights, Polarity::Positive).value(),
            (selector::SelectorComparison{q(3), q(28), true}));
  EXPECT_EQ(selector::selector_term(q(-2), q(-2), q(0), q(2), Polarity::Negative).value(), std::pair(q(-8), q(16)));
  EXPECT_EQ(selector::selector_term(q(3), q(1), q(-1), q(1), Polarity::Negative).value(), std::pair(q(-3), q(12)));
  EXPECT_EQ(selector::signed_selector_comparison({}, {}, {}, {}, Polarity::Positive).value(),
            (selector::SelectorComparison{q(0), q(0), true}));
}

TEST(SignedSelectorComparison, FailuresInOrder) {
  const Vector two{q(1), q(1)};
  const Vector one{q(1)};
  // Lengths come before heights.
  EXPECT_EQ(selector::signed_selector_comparison(two, one, Vector{q(9), q(9)}, two, Polarity::Positive).error(),
            Failure::length_mismatch());
  EXPECT_EQ(selector::signed_selector_comparison(two, two, two, one, Polarity::Positive).error(),
            Failure::length_mismatch());
  const Vector left{q(-2), q(1)};
  EXPECT_EQ(selector::signed_selector_comparison(two, left, Vector{q(0), q(0)}, two, Polarity::Positive).error(),
            Failure::height_bound());
  // A bad height at a later index is found before any arithmetic at the first.
  const Vector huge{largest, q(0)};
  // Index 0 meets its height, as both magnitudes equal largest, yet its difference of twice
  // largest would overflow. The expected error comes from the height −1 at index 1.
  EXPECT_EQ(selector::signed_selector_comparison(two, huge, Vector{most_negative.checked_add(q(1)).value(), q(0)},
                                                 Vector{largest, q(-1)}, Polarity::Positive)
                .error(),
            Failure::height_bound());
  // The budget 2·|w|·h·|x − y| overflows for extreme entries.
  EXPECT_EQ(selector::signed_selector_comparison(one, Vector{largest}, Vector{q(0)}, Vector{largest}, Polarity::Positive)
                .error(),
            Failure::arithmetic(WideError::Overflow));
}

TEST(SelectorTerm, ZeroWeightOrEqualEntriesNeedNoArithmetic) {
  // Weight 0 answers before the difference largest − most_negative, which does not fit, can
  // matter.
  EXPECT_EQ(selector::selector_term(q(0), largest, most_negative, q(1), Polarity::Negative).value(),
            std::pair(q(0), q(0)));
  EXPECT_EQ(selector::selector_term(largest, largest, largest, largest, Polarity::Positive).value(),
            std::pair(q(0), q(0)));
  // The budget uses the raw difference: both selector parts are 0 here.
  EXPECT_EQ(selector::selector_term(q(1), q(-1), q(-3), q(3), Polarity::Positive).value(), std::pair(q(0), q(12)));
  EXPECT_EQ(selector::selector_term(q(1), most_negative, q(0), largest, Polarity::Negative).error(),
            Failure::arithmetic(WideError::Overflow));
}

TEST(OpposedProduct, StatedPairs) {
  // In order, the expected fields hold the polarised difference p, the sum, the product and a
  // remainder with its budget. For (3, −1) below, p is 4, the sum 2 and the product 4² − 2² = 12,
  // so the remainder 16 − 12 = 4 just meets the budget 2² = 4.
  EXPECT_EQ(selector::opposed_product(q(1), q(-1), Polarity::Positive).value(),
            (selector::OpposedProduct{q(2), q(0), q(4), {q(0), q(0), true}}));
  // The polarity turns p into −2, and a negative p contributes nothing: the product and the
  // remainder are both 0.
  EXPECT_EQ(selector::opposed_product(q(1), q(-1), Polarity::Negative).value(),
            (selector::OpposedProduct{q(-2), q(0), q(0), {q(0), q(0), true}}));
  EXPECT_EQ(selector::opposed_product(q(3), q(-1), Polarity::Positive).value(),
            (selector::OpposedProduct{q(4), q(2), q(12), {q(4), q(4), true}}));
  // |sum| above p: the remainder value is p².
  EXPECT_EQ(selector::opposed_product(q(3), q(1), Polarity::Positive).value(),
            (selector::OpposedProduct{q(2), q(4), q(0), {q(4), q(16), true}}));
  EXPECT_EQ(selector::opposed_product(largest, q(-1), Polarity::Positive).error(),
            Failure::arithmetic(WideError::Overflow));
}

TEST(OpposedCost, OnlyOpposedSignsCost) {
  // The opposed product of 3 and −2 is 5² − 1² = 24, and half of it is 12. With the other polarity
  // the same signs do not count as opposed, so the cost is 0.
  EXPECT_EQ(selector::opposed_cost(q(1, 2), q(3), q(-2), Polarity::Positive).value(), q(12));
  EXPECT_EQ(selector::opposed_cost(q(1, 2), q(3), q(-2), Polarity::Negative).value(), q(0));
  EXPECT_EQ(selector::opposed_cost(q(1), q(0), q(-2), Polarity::Positive).value(), q(0));
  EXPECT_EQ(selector::opposed_cost(q(0), largest, most_negative, Polarity::Positive).value(), q(0));
  EXPECT_EQ(selector::opposed_cost(q(1), largest, q(-1), Polarity::Positive).error(), WideError::Overflow);
  EXPECT_EQ(selector::weighted_square(q(2), q(-3)).value(), q(18));
  EXPECT_EQ(selector::weighted_square(q(0), largest).value(), q(0));
  EXPECT_EQ(selector::weighted_square(q(1), largest).error(), WideError::Overflow);
}

}  // namespace
}  // namespace quorvatrine
