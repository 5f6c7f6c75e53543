/*
 * Both functions clear the output, then build it up in place with checked arithmetic, reading
 * slots back as running values. The output must not overlap the inputs, which are read after the
 * clearing.
 */
#include "jets.hpp"

#include <algorithm>
#include <cstddef>

namespace quorvatrine::jets {

Result<void, WideError> taylor_shift_into(std::span<const Rational128> coefficients, const Rational128& center,
                                          std::span<Rational128> output) {
  std::fill(output.begin(), output.end(), Rational128::ZERO);
  if (output.empty()) return {};
  // Zero top coefficients are skipped; an empty or all-zero list leaves the cleared output as the
  // answer.
  auto highest = std::find_if(coefficients.rbegin(), coefficients.rend(),
                              [](const Rational128& c) { return !c.is_zero(); });
  if (highest == coefficients.rend()) return {};

  // Horner on every output slot at once: after taking i + 1 coefficients,
  // output j holds the j-th Taylor coefficient of the partial polynomial.
  const std::size_t last = output.size() - 1;
  std::size_t taken = 0;
  for (auto it = highest; it != coefficients.rend(); ++it, ++taken) {
    // Going down, output[j - 1] still holds the previous round's value. For 1 + 2x + 3x² about 2
    // the slots run 3, then 8, 3, then 17, 14, 3.
    for (std::size_t j = std::min(taken, last); j >= 1; --j) {
      Rational128 scaled = QUORVATRINE_TRY(output[j].checked_mul(center));
      output[j] = QUORVATRINE_TRY(scaled.checked_add(output[j - 1]));
    }
    Rational128 scaled = QUORVATRINE_TRY(output[0].checked_mul(center));
    output[0] = QUORVATRINE_TRY(scaled.checked_add(*it));
  }
  return {};
}

Result<void, WideError> truncated_product_into(std::span<const Rational128> left, std::span<const Rational128> right,
                                               std::span<Rational128> output) {
  std::fill(output.begin(), output.end(), Rational128::ZERO);
  for (std::size_t i = 0; i < left.size() && i < output.size(); ++i) {
    if (left[i].is_zero()) continue;
    // With two output slots, [1, 2] times [3, 4] gives 3 and 4 + 6 = 10, and 2 · 4 is not
    // computed.
    for (std::size_t j = 0; j < right.size() && i + j < output.size(); ++j) {
      Rational128 term = QUORVATRINE_TRY(left[i].checked_mul(right[j]));
      output[i + j] = QUORVATRINE_TRY(output[i + j].checked_add(term));
    }
  }
  return {};
}

}  // namespace quorvatrine::jets
