// Types shared by the finite budget modules (the sign Polarity, the checked
// claim BudgetInequality, the error Failure) and the exact kernels that use
// them: comparing two bounded families by signed selector, the opposed
// product of a pair, and the height check, weighted square and opposed cost
// reused by the survivor budgets.
//
// All arithmetic is checked Rational128 arithmetic, which skips work on
// zero, so only values that are actually needed can overflow. Pure,
// allocates nothing.
#pragma once

#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(SelectorFailure, Arithmetic, LengthMismatch, InvalidPolarity, HeightBound, NegativeWeight,
                 CountMismatch, ChargeMismatch);
}  // namespace kinds

namespace selector {

// The selector part of v is max(v, 0) under Positive and max(-v, 0) under
// Negative; a polarity orders a pair (x, y) as (x, y) or (y, x).
QUORVATRINE_ENUM(Polarity, Positive, Negative);

// The error of the selector, survivor and population budgets. Arithmetic
// prints the wrapped error's message alone. InvalidPolarity is vocabulary
// for readers of a polarity; no kernel here returns it.
class Failure
    : public errors::Variant<kinds::SelectorFailure, errors::Wraps<WideError>, errors::None, errors::None,
                             errors::None, errors::None, errors::None, errors::None> {
 public:
  using Kind = kinds::SelectorFailure;
  using Variant::Variant;

  // WideError results pass on with QUORVATRINE_TRY.
  Failure(WideError error) : Failure(arithmetic(error)) {}

  static Failure arithmetic(WideError error) { return make<Failure, Kind::Arithmetic>(errors::Wraps<WideError>{error}); }
  static Failure length_mismatch() { return make<Failure, Kind::LengthMismatch>(); }
  static Failure invalid_polarity() { return make<Failure, Kind::InvalidPolarity>(); }
  static Failure height_bound() { return make<Failure, Kind::HeightBound>(); }
  static Failure negative_weight() { return make<Failure, Kind::NegativeWeight>(); }
  static Failure count_mismatch() { return make<Failure, Kind::CountMismatch>(); }
  static Failure charge_mismatch() { return make<Failure, Kind::ChargeMismatch>(); }

  // The wrapped error of Arithmetic.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const Failure&, const Failure&) = default;
};

// The checked claim value ≤ budget; within_budget also requires value ≥ 0.
struct BudgetInequality {
  Rational128 value;
  Rational128 budget;
  bool within_budget = false;
  auto fields() const {
    return std::tuple(debug::field("value", value), debug::field("budget", budget),
                      debug::field("within_budget", within_budget));
  }
  friend bool operator==(const BudgetInequality&, const BudgetInequality&) = default;
};

// The signed selector comparison: within_budget is |change| ≤ budget.
struct SelectorComparison {
  Rational128 change;
  Rational128 budget;
  bool within_budget = false;
  auto fields() const {
    return std::tuple(debug::field("change", change), debug::field("budget", budget),
                      debug::field("within_budget", within_budget));
  }
  friend bool operator==(const SelectorComparison&, const SelectorComparison&) = default;
};

// The opposed product of an ordered pair (u, v): u − v, u + v, the cost
// 4·w·|u|·|v| of opposite signs, and min(|u + v|, max(u − v, 0))² ≤ (u + v)².
struct OpposedProduct {
  Rational128 difference;
  Rational128 sum;
  Rational128 cost;
  BudgetInequality remainder;
  auto fields() const {
    return std::tuple(debug::field("difference", difference), debug::field("sum", sum), debug::field("cost", cost),
                      debug::field("remainder", remainder));
  }
  friend bool operator==(const OpposedProduct&, const OpposedProduct&) = default;
};

void debug_write(debug::Writer& out, const BudgetInequality& inequality);
void debug_write(debug::Writer& out, const SelectorComparison& comparison);
void debug_write(debug::Writer& out, const OpposedProduct& product);

// value ≤ budget, false for a negative value. Stores both as passed.
BudgetInequality budget_inequality(const Rational128& value, const Rational128& budget);

// |v|; Overflow when v's numerator is INT128_MIN, whose negation does not fit.
Result<Rational128, WideError> checked_abs(const Rational128& value);

// HeightBound unless height ≥ 0 and both x and y lie in [−height, height];
// Arithmetic (Overflow) when −height does not fit.
Result<void, Failure> check_height(const Rational128& x, const Rational128& y, const Rational128& height);

// One index of the comparison: (w·(s(x)² − s(y)²), 2·|w|·height·|x − y|).
// The budget term uses the raw difference x − y. Both are zero without any
// arithmetic when w is zero or x equals y.
Result<std::pair<Rational128, Rational128>, Failure> selector_term(const Rational128& weight, const Rational128& x,
                                                                   const Rational128& y, const Rational128& height,
                                                                   Polarity polarity);

// Sums the selector terms of the families in index order after checking
// their lengths (LengthMismatch) and every height (HeightBound, first index).
Result<SelectorComparison, Failure> signed_selector_comparison(std::span<const Rational128> weights,
                                                               std::span<const Rational128> left,
                                                               std::span<const Rational128> right,
                                                               std::span<const Rational128> heights,
                                                               Polarity polarity);

// weight·value², formed as (weight·value)·value.
Result<Rational128, WideError> weighted_square(const Rational128& weight, const Rational128& value);

// With (u, v) the pair ordered by the polarity: 4·w·|u|·|v| when u > 0 > v
// and w ≠ 0, else 0.
Result<Rational128, WideError> opposed_cost(const Rational128& weight, const Rational128& x, const Rational128& y,
                                            Polarity polarity);

Result<OpposedProduct, Failure> opposed_product(const Rational128& x, const Rational128& y, Polarity polarity);

}  // namespace selector
}  // namespace quorvatrine
