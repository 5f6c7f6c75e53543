/*
 * Convolves, inverts and checks arithmetic functions given as slices, where slot m − 1 holds the
 * value at m. The loops walk multiples d·i ≤ n or divisor pairs, skip many zero factors and stop
 * at the first arithmetic error. The checker sums over divisor pairs instead of reusing the
 * convolution, so it tests an inverse by a separate route.
 */
#include "dirichlet.hpp"

#include <algorithm>
#include <cstddef>

namespace quorvatrine::dirichlet {
namespace {

// The Dirichlet identity at the argument m.
Rational128 identity_at(std::size_t m) { return m == 1 ? Rational128::ONE : Rational128::ZERO; }

}  // namespace

Result<void, WideError> convolve_into(std::span<const Rational128> left, std::span<const Rational128> right,
                                      std::span<Rational128> output) {
  if (right.size() != output.size() || left.size() != output.size()) return fail(WideError::DimensionMismatch);
  const std::size_t n = output.size();
  // Slots accumulate from zero, so output must not overlap either input. After an error it holds
  // partial sums.
  std::fill(output.begin(), output.end(), Rational128::ZERO);
  for (std::size_t d = 1; d <= n; ++d) {
    const Rational128& factor = left[d - 1];
    if (factor.is_zero()) continue;
    // The bound n / d keeps d·i within the slice: for n = 6 and d = 2, i runs to 3 and reaches the
    // values at 2, 4 and 6.
    for (std::size_t i = 1; i <= n / d; ++i) {
      if (right[i - 1].is_zero()) continue;
      Rational128 product = QUORVATRINE_TRY(factor.checked_mul(right[i - 1]));
      Rational128& slot = output[d * i - 1];
      slot = QUORVATRINE_TRY(slot.checked_add(product));
    }
  }
  return {};
}

Result<Rational128, WideError> weighted_convolution(std::span<const Rational128> left,
                                                    std::span<const Rational128> right,
                                                    std::span<const Rational128> weights) {
  if (right.size() != weights.size() || left.size() != weights.size()) return fail(WideError::DimensionMismatch);
  const std::size_t n = weights.size();
  Rational128 total = Rational128::ZERO;
  for (std::size_t d = 1; d <= n; ++d) {
    if (left[d - 1].is_zero()) continue;
    for (std::size_t i = 1; i <= n / d; ++i) {
      // Testing the weight before multiplying also avoids an overflow in a term that would
      // contribute nothing.
      if (right[i - 1].is_zero() || weights[d * i - 1].is_zero()) continue;
      Rational128 product = QUORVATRINE_TRY(left[d - 1].checked_mul(right[i - 1]));
      Rational128 term = QUORVATRINE_TRY(product.checked_mul(weights[d * i - 1]));
      total = QUORVATRINE_TRY(total.checked_add(term));
    }
  }
  return total;
}

Result<void, WideError> dirichlet_inverse(std::span<const Rational128> f, std::span<Rational128> output) {
  if (f.size() != output.size()) return fail(WideError::DimensionMismatch);
  const std::size_t n = output.size();
  if (n == 0) return {};
  // Every value is divided by f(1), so no inverse exists when it is zero.
  if (f[0].is_zero()) return fail(WideError::InvalidDomain);
  std::fill(output.begin(), output.end(), Rational128::ZERO);
  // Slot g − 1 holds Σ f(g / d)·output(d) over the divisors d < g reached so
  // far; it is complete when the loop arrives at g.
  for (std::size_t g = 1; g <= n; ++g) {
    // For f = 1, 1, 1, 1 the output becomes 1, −1, −1, 0: at g = 4 the slot has gathered 1 from d
    // = 1 and −1 from d = 2.
    Rational128 numerator = QUORVATRINE_TRY(identity_at(g).checked_sub(output[g - 1]));
    output[g - 1] = QUORVATRINE_TRY(numerator.checked_div(f[0]));
    const Rational128& value = output[g - 1];
    if (value.is_zero()) continue;
    // Starting at 2 means only slots beyond g are written, so the reference to the finished value
    // stays unchanged.
    for (std::size_t i = 2; i <= n / g; ++i) {
      if (f[i - 1].is_zero()) continue;
      Rational128 product = QUORVATRINE_TRY(f[i - 1].checked_mul(value));
      Rational128& accumulator = output[g * i - 1];
      accumulator = QUORVATRINE_TRY(accumulator.checked_add(product));
    }
  }
  return {};
}

Result<bool, WideError> verify_inverse(std::span<const Rational128> f, std::span<const Rational128> g) {
  if (f.size() != g.size()) return fail(WideError::DimensionMismatch);
  const std::size_t n = f.size();
  // A zero f(1) is an error rather than a false result, while two empty slices verify as true.
  if (n != 0 && f[0].is_zero()) return fail(WideError::InvalidDomain);
  for (std::size_t m = 1; m <= n; ++m) {
    Rational128 sum = Rational128::ZERO;
    // c ≤ m / c is c ≤ floor(sqrt(m)) without a square root.
    for (std::size_t c = 1; c <= m / c; ++c) {
      if (m % c != 0) continue;
      const std::size_t quotient = m / c;
      Rational128 low = QUORVATRINE_TRY(f[c - 1].checked_mul(g[quotient - 1]));
      sum = QUORVATRINE_TRY(sum.checked_add(low));
      // A square's middle divisor must count once: m = 9 pairs 1 with 9 but takes 3 alone.
      if (c != quotient) {
        Rational128 high = QUORVATRINE_TRY(f[quotient - 1].checked_mul(g[c - 1]));
        sum = QUORVATRINE_TRY(sum.checked_add(high));
      }
    }
    // The first wrong sum decides, so arithmetic errors at larger arguments are not reached.
    if (sum != identity_at(m)) return false;
  }
  return true;
}

}  // namespace quorvatrine::dirichlet
