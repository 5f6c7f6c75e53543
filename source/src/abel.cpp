/*
 * Computes a weighted sum directly and by summation by parts in one pass, with a running prefix
 * sum feeding both the second form and the sign conditions.
 */
#include "abel.hpp"

namespace quorvatrine::abel {

Result<PrefixAbel, WideError> prefix_abel(std::span<const Rational128> coefficients,
                                          std::span<const Rational128> terms) {
  // Emptiness is tested first because size() - 1 would wrap around on an empty span. Past this
  // point terms[i + 1] and terms[n] exist.
  if (terms.empty() || terms.size() - 1 != coefficients.size()) return fail(WideError::DimensionMismatch);
  const std::size_t n = coefficients.size();
  PrefixAbel answer;
  // Both flags start true and can only be cleared, so they hold when there are no coefficients.
  answer.prefix_sums_nonnegative = true;
  answer.terms_nonincreasing = true;
  Rational128 prefix = Rational128::ZERO;
  for (std::size_t i = 0; i < n; ++i) {
    // The checked operations skip zero factors and zero addends.
    Rational128 product = QUORVATRINE_TRY(coefficients[i].checked_mul(terms[i]));
    answer.direct_sum = QUORVATRINE_TRY(answer.direct_sum.checked_add(product));
    prefix = QUORVATRINE_TRY(prefix.checked_add(coefficients[i]));
    answer.prefix_sums_nonnegative = answer.prefix_sums_nonnegative && prefix >= Rational128::ZERO;
    answer.terms_nonincreasing = answer.terms_nonincreasing && terms[i] >= terms[i + 1];
    // A zero factor adds nothing, and skipping it also avoids an overflow in a subtraction whose
    // result would not matter.
    if (!prefix.is_zero() && terms[i] != terms[i + 1]) {
      Rational128 step = QUORVATRINE_TRY(terms[i].checked_sub(terms[i + 1]));
      Rational128 weighted = QUORVATRINE_TRY(prefix.checked_mul(step));
      answer.difference_sum = QUORVATRINE_TRY(answer.difference_sum.checked_add(weighted));
    }
  }
  const Rational128& last = terms[n];
  answer.coefficient_sum = prefix;
  answer.terminal_term = QUORVATRINE_TRY(prefix.checked_mul(last));
  answer.reconstructed_sum = QUORVATRINE_TRY(answer.difference_sum.checked_add(answer.terminal_term));
  // For coefficients 1, -1 and terms 3, 2, 1 the direct sum is 1; the prefixes 1, 0 give a
  // difference sum of 1 and a terminal term of 0, so both sides agree.
  answer.identity_holds = answer.reconstructed_sum == answer.direct_sum;
  answer.final_term_nonnegative = last >= Rational128::ZERO;
  answer.certifies_nonnegative = answer.identity_holds && answer.prefix_sums_nonnegative &&
                                 answer.terms_nonincreasing && answer.final_term_nonnegative &&
                                 answer.direct_sum >= Rational128::ZERO;
  return answer;
}

}  // namespace quorvatrine::abel
