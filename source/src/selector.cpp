/*
 * Compares weighted changes of one-sided squares with a budget, and splits the squared gap of an
 * ordered pair into a cost and a remainder. signed_selector_comparison validates whole families
 * before selector_term prices each index and the two sums are compared. opposed_product orders its
 * pair by polarity, takes the cost from opposed_cost and packs the remainder with
 * budget_inequality. An unmet budget shows as a false flag in the result, whereas rejected input
 * or failed arithmetic ends the call with an error.
 */
#include "selector.hpp"

#include <tuple>

#include "support/fault.hpp"

namespace quorvatrine::selector {

void debug_write(debug::Writer& out, const BudgetInequality& inequality) {
  // Names and order come from fields(), so a field added there is printed without a change here.
  std::apply([&](const auto&... fields) { out.record("BudgetInequality", fields...); }, inequality.fields());
}

void debug_write(debug::Writer& out, const SelectorComparison& comparison) {
  std::apply([&](const auto&... fields) { out.record("SelectorComparison", fields...); }, comparison.fields());
}

void debug_write(debug::Writer& out, const OpposedProduct& product) {
  std::apply([&](const auto&... fields) { out.record("OpposedProduct", fields...); }, product.fields());
}

std::string Failure::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::LengthMismatch:
      return "finite family lengths differ";
    case Kind::InvalidPolarity:
      return "polarity must be 1 or -1";
    case Kind::HeightBound:
      return "height must bound both magnitudes";
    case Kind::NegativeWeight:
      return "weight must be nonnegative";
    case Kind::CountMismatch:
      return "population counts do not agree";
    case Kind::ChargeMismatch:
      return "signed charges do not agree";
  }
  throw InternalFault("unknown selector::Failure");
}

namespace {

// max(v, 0) under Positive, max(-v, 0) under Negative.
Result<Rational128, WideError> selector_part(const Rational128& value, Polarity polarity) {
  // This branch never negates, so it cannot overflow. The Negative branch negates only values at
  // or below zero: −3 gives 3 there and 0 here.
  if (polarity == Polarity::Positive) return value < Rational128::ZERO ? Rational128::ZERO : value;
  if (value > Rational128::ZERO) return Rational128::ZERO;
  return value.checked_neg();
}

// The pair (x, y) in the order the polarity gives it.
std::pair<Rational128, Rational128> ordered(const Rational128& x, const Rational128& y, Polarity polarity) {
  // Swapping under Negative lets the callers state their conditions once, in terms of u and v.
  return polarity == Polarity::Positive ? std::pair(x, y) : std::pair(y, x);
}

}  // namespace

// Only compares, so it cannot fail and returns a plain value rather than a Result.
BudgetInequality budget_inequality(const Rational128& value, const Rational128& budget) {
  const bool within = !(value < Rational128::ZERO) && value <= budget;
  return BudgetInequality{value, budget, within};
}

Result<Rational128, WideError> checked_abs(const Rational128& value) {
  if (!(value < Rational128::ZERO)) return value;
  return value.checked_neg();
}

Result<void, Failure> check_height(const Rational128& x, const Rational128& y, const Rational128& height) {
  if (height < Rational128::ZERO) return fail(Failure::height_bound());
  const Rational128 floor = QUORVATRINE_TRY(height.checked_neg());
  // Testing against both ends avoids negating an entry, so one whose magnitude does not fit is
  // still reported as HeightBound rather than Overflow.
  for (const Rational128* entry : {&x, &y}) {
    if (*entry < floor || *entry > height) return fail(Failure::height_bound());
  }
  return {};
}

// The budget bounds the change because |s(x) − s(y)| ≤ |x − y| and s(x) + s(y) ≤ 2·height. That
// relies on the height covering both values, which is not tested here; signed_selector_comparison
// runs check_height first. For w = 2, x = 3, y = −1, height 3 under Positive, gap and spread are
// both 3, so the change is 18 against a budget of 2·2·3·4 = 48.
Result<std::pair<Rational128, Rational128>, Failure> selector_term(const Rational128& weight, const Rational128& x,
                                                                   const Rational128& y, const Rational128& height,
                                                                   Polarity polarity) {
  if (weight.is_zero() || x == y) return std::pair(Rational128::ZERO, Rational128::ZERO);
  const Rational128 sx = QUORVATRINE_TRY(selector_part(x, polarity));
  const Rational128 sy = QUORVATRINE_TRY(selector_part(y, polarity));
  // The difference of squares is formed as gap times spread, so neither square has to fit on its
  // own.
  const Rational128 gap = QUORVATRINE_TRY(sx.checked_sub(sy));
  const Rational128 spread = QUORVATRINE_TRY(sx.checked_add(sy));
  const Rational128 weighted_gap = QUORVATRINE_TRY(weight.checked_mul(gap));
  const Rational128 change = QUORVATRINE_TRY(weighted_gap.checked_mul(spread));
  const Rational128 raw = QUORVATRINE_TRY(x.checked_sub(y));
  const Rational128 weighted_height = QUORVATRINE_TRY(weight.checked_mul(height));
  const Rational128 scaled = QUORVATRINE_TRY(weighted_height.checked_mul(raw));
  const Rational128 doubled = QUORVATRINE_TRY(scaled.checked_mul(Rational128::from_integer(2)));
  // One absolute value at the end covers both a negative weight and x < y.
  const Rational128 budget = QUORVATRINE_TRY(checked_abs(doubled));
  return std::pair(change, budget);
}

Result<SelectorComparison, Failure> signed_selector_comparison(std::span<const Rational128> weights,
                                                               std::span<const Rational128> left,
                                                               std::span<const Rational128> right,
                                                               std::span<const Rational128> heights,
                                                               Polarity polarity) {
  const std::size_t n = weights.size();
  if (left.size() != n || right.size() != n || heights.size() != n) return fail(Failure::length_mismatch());
  // A separate pass, so a bad height at a late index is reported ahead of an overflow in an
  // earlier term. Entries with zero weight are checked too.
  for (std::size_t i = 0; i < n; ++i) QUORVATRINE_TRY(check_height(left[i], right[i], heights[i]));
  Rational128 change = Rational128::ZERO;
  Rational128 budget = Rational128::ZERO;
  for (std::size_t i = 0; i < n; ++i) {
    // Change terms may have either sign and cancel, while budget terms are nonnegative and only
    // add up.
    const auto [change_term, budget_term] =
        QUORVATRINE_TRY(selector_term(weights[i], left[i], right[i], heights[i], polarity));
    change = QUORVATRINE_TRY(change.checked_add(change_term));
    budget = QUORVATRINE_TRY(budget.checked_add(budget_term));
  }
  // |change| ≤ budget, compared without negating either side's extreme.
  const bool within = !(budget < Rational128::ZERO) && QUORVATRINE_TRY(budget.checked_neg()) <= change &&
                      change <= budget;
  // Empty families give zero for both sums and count as within budget.
  return SelectorComparison{change, budget, within};
}

Result<Rational128, WideError> weighted_square(const Rational128& weight, const Rational128& value) {
  // The bare square is never formed: weight 1/4 and value 6 go through 3/2 to 9, not through 36.
  const Rational128 scaled = QUORVATRINE_TRY(weight.checked_mul(value));
  return scaled.checked_mul(value);
}

Result<Rational128, WideError> opposed_cost(const Rational128& weight, const Rational128& x, const Rational128& y,
                                            Polarity polarity) {
  const auto [u, v] = ordered(x, y, polarity);
  if (!(u > Rational128::ZERO) || !(v < Rational128::ZERO) || weight.is_zero()) return Rational128::ZERO;
  const Rational128 wu = QUORVATRINE_TRY(weight.checked_mul(u));
  const Rational128 wuv = QUORVATRINE_TRY(wu.checked_mul(v));
  // Here u·v is negative, so the factor −4 restores the sign without taking absolute values: w =
  // 1, u = 3, v = −2 gives −6, then 24. A negative weight gives a negative cost.
  return wuv.checked_mul(Rational128::from_integer(-4));
}

// The cost and the remainder's value add up to max(u − v, 0)². For (3, −2) under Positive, the
// difference is 5 and the sum 1, so 24 + 1 = 25. For (5, 2) they are 3 and 7, so the cost is 0 and
// the remainder 9, within its budget of 49.
Result<OpposedProduct, Failure> opposed_product(const Rational128& x, const Rational128& y, Polarity polarity) {
  const auto [u, v] = ordered(x, y, polarity);
  const Rational128 difference = QUORVATRINE_TRY(u.checked_sub(v));
  const Rational128 sum = QUORVATRINE_TRY(u.checked_add(v));
  const Rational128 positive_part = difference < Rational128::ZERO ? Rational128::ZERO : difference;
  const Rational128 sum_squared = QUORVATRINE_TRY(weighted_square(Rational128::ONE, sum));
  const Rational128 floor = QUORVATRINE_TRY(positive_part.checked_neg());
  // The range test means |sum| ≤ positive_part, and the smaller of the two is squared. When u < v,
  // positive_part is zero and so is the remainder.
  const Rational128 remainder_value = floor <= sum && sum <= positive_part
                                          ? sum_squared
                                          : QUORVATRINE_TRY(weighted_square(Rational128::ONE, positive_part));
  const Rational128 cost = QUORVATRINE_TRY(opposed_cost(Rational128::ONE, x, y, polarity));
  return OpposedProduct{difference, sum, cost, budget_inequality(remainder_value, sum_squared)};
}

}  // namespace quorvatrine::selector
