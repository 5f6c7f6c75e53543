/*
 * Computes index-weighted sums over an odd-length window in checked rational arithmetic, where the
 * first failing step ends the call with its error. centered_moment gets the middle index from
 * center, which also rejects bad lengths, and adds up the terms of moment_term.
 * centered_index_poincare runs the order-0 moment first, then gathers both norms in one pass and
 * compares them.
 */
#include "filtered_half.hpp"

#include "support/int128.hpp"

namespace quorvatrine::filtered_half {
namespace {

Result<std::size_t, WideError> center(std::span<const Rational128> values) {
  if (values.size() % 2 == 0) return fail(WideError::DimensionMismatch);
  return values.size() / 2;
}

// value·offset^order for order ≥ 1 and a nonzero value.
Result<Rational128, WideError> moment_term(const Rational128& value, i128 offset, std::size_t order) {
  if (offset == 0) return Rational128::ZERO;
  if (offset == 1) return value;
  // The sign of a power of −1 depends only on the parity of order, so even a huge order needs no
  // loop.
  if (offset == -1) return order % 2 == 0 ? Result<Rational128, WideError>(value) : value.checked_neg();
  // |offset| ≥ 2 overflows within 127 factors, so the loop stays short.
  Rational128 term = value;
  auto factor = Rational128::from_integer(offset);
  // For value 1/4, offset −2 and order 3, term goes −1/2, 1, −2.
  for (std::size_t k = 0; k < order; ++k) term = QUORVATRINE_TRY(term.checked_mul(factor));
  return term;
}

}  // namespace

void debug_write(debug::Writer& out, const CenteredIndexBound& bound) {
  out.record("CenteredIndexBound", debug::field("norm_squared", bound.norm_squared),
             debug::field("index_norm_squared", bound.index_norm_squared),
             debug::field("upper_bound", bound.upper_bound), debug::field("within_bound", bound.within_bound),
             debug::field("strict", bound.strict));
}

Result<Rational128, WideError> centered_moment(std::span<const Rational128> values, std::size_t order) {
  std::size_t c = QUORVATRINE_TRY(center(values));
  Rational128 sum = Rational128::ZERO;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Skipping zeros also keeps moment_term's precondition of a nonzero value.
    if (values[i].is_zero()) continue;
    // Order 0 must bypass moment_term, which would give 0 instead of the value at the center,
    // where offset^0 counts as 1.
    Rational128 term = order == 0 ? values[i]
                                  : QUORVATRINE_TRY(moment_term(values[i], static_cast<i128>(i) - static_cast<i128>(c),
                                                                order));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  return sum;
}

Result<CenteredIndexBound, WideError> centered_index_poincare(std::span<const Rational128> values) {
  if (!QUORVATRINE_TRY(centered_moment(values, 0)).is_zero()) return fail(WideError::InvalidDomain);
  // The moment above has already rejected even and empty lengths, so this is the exact middle.
  std::size_t c = values.size() / 2;
  CenteredIndexBound bound;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Rational128& v = values[i];
    if (v.is_zero()) continue;
    bound.norm_squared = QUORVATRINE_TRY(bound.norm_squared.checked_add(QUORVATRINE_TRY(v.checked_mul(v))));
    auto offset = Rational128::from_integer(static_cast<i128>(i) - static_cast<i128>(c));
    Rational128 weighted = QUORVATRINE_TRY(v.checked_mul(offset));
    Rational128 weighted_square = QUORVATRINE_TRY(weighted.checked_mul(weighted));
    bound.index_norm_squared = QUORVATRINE_TRY(bound.index_norm_squared.checked_add(weighted_square));
  }
  bound.upper_bound = QUORVATRINE_TRY(Rational128::from_integer(4).checked_mul(bound.index_norm_squared));
  // Values 1, −2, 1 give norms 6 and 2 and the bound 8, so both flags are true; an all-zero window
  // gives 0 ≤ 0, within but not strict.
  bound.within_bound = bound.norm_squared <= bound.upper_bound;
  bound.strict = bound.norm_squared < bound.upper_bound;
  return bound;
}

}  // namespace quorvatrine::filtered_half
