// Taylor jets of polynomials over Rational128 coefficient lists (lowest
// degree first, trailing zeros allowed): re-expansion about a point and
// products cut to a given length.
//
// Both functions fill the whole caller output, of any length (an empty
// output computes nothing), and fail only with WideError::Overflow, after
// which the output is partly written. Nothing is allocated.
#pragma once

#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::jets {

// output[k] = p^(k)(center) / k!, the coefficients of p(y + center) in
// powers of y, for every k below the output length (nested Horner update).
Result<void, WideError> taylor_shift_into(std::span<const Rational128> coefficients, const Rational128& center,
                                          std::span<Rational128> output);

// output[k] = Σ left[i]·right[j] with i + j = k; terms that would land at or
// past the end of output are dropped.
Result<void, WideError> truncated_product_into(std::span<const Rational128> left, std::span<const Rational128> right,
                                               std::span<Rational128> output);

}  // namespace quorvatrine::jets
