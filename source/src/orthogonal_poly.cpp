/*
 * Builds monic Laguerre polynomials, checks them, and evaluates a factorial-weighted inner product
 * and a scaled squared norm. Coefficients are stored lowest power first, and the length of the
 * span fixes the degree as length − 1. The builder uses a three-term recurrence while the checker
 * uses the ratio of neighbouring coefficients, so the check does not repeat the construction.
 */
#include "orthogonal_poly.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "support/int128.hpp"

namespace quorvatrine::orthogonal_poly {
namespace {

static_assert(sizeof(std::size_t) <= sizeof(std::uint64_t), "an index fits a 64-bit count");

Rational128 integer(std::uint64_t value) { return Rational128::from_integer(static_cast<i128>(value)); }

// 2·3·…·j, 1 for j below 2.
Result<Rational128, WideError> factorial(std::size_t j) {
  Rational128 product = Rational128::ONE;
  for (std::size_t i = 2; i <= j; ++i) product = QUORVATRINE_TRY(product.checked_mul(integer(i)));
  return product;
}

}  // namespace

Result<void, WideError> monic_laguerre_into(std::span<Rational128> polynomial, std::span<Rational128> scratch) {
  const std::size_t length = polynomial.size();
  if (length == 0 || scratch.size() < length) return fail(WideError::DimensionMismatch);
  std::fill_n(scratch.begin(), length, Rational128::ZERO);
  std::fill(polynomial.begin(), polynomial.end(), Rational128::ZERO);
  polynomial[0] = Rational128::ONE;

  // polynomial holds P_(e−1) and scratch P_(e−2); each index is updated from
  // the top down, so polynomial[i − 1] still holds P_(e−1) at index i.
  for (std::size_t e = 1; e < length; ++e) {
    // P_e = (x − (2e − 1))·P_(e−1) − (e − 1)²·P_(e−2). For e = 1 beta is 0, so the zeroed scratch
    // adds nothing. For e = 2, alpha = 3 and beta = 1 give (x − 3)(x − 1) − 1 = x² − 4x + 2.
    const Rational128 previous = integer(e - 1);
    const Rational128 twice = QUORVATRINE_TRY(previous.checked_add(previous));
    const Rational128 alpha = QUORVATRINE_TRY(twice.checked_add(Rational128::ONE));
    const Rational128 beta = QUORVATRINE_TRY(previous.checked_mul(previous));
    for (std::size_t i = e + 1; i-- > 0;) {
      Rational128 next = i == 0 ? Rational128::ZERO : polynomial[i - 1];
      const Rational128 shift = QUORVATRINE_TRY(alpha.checked_mul(polynomial[i]));
      next = QUORVATRINE_TRY(next.checked_sub(shift));
      const Rational128 damping = QUORVATRINE_TRY(beta.checked_mul(scratch[i]));
      next = QUORVATRINE_TRY(next.checked_sub(damping));
      // Must follow the damping step, which still needs P_(e−2) at this index; afterwards scratch
      // holds P_(e−1) for the next round.
      scratch[i] = polynomial[i];
      polynomial[i] = next;
    }
  }
  return {};
}

Result<bool, WideError> check_monic_laguerre(std::span<const Rational128> polynomial) {
  if (polynomial.empty()) return fail(WideError::DimensionMismatch);
  const std::size_t n = polynomial.size() - 1;
  if (polynomial[n] != Rational128::ONE) return false;
  // c_(m−1) = −c_m·m²/(n − m + 1), walking down from c_n = 1.
  Rational128 upper = Rational128::ONE;
  for (std::size_t j = 1; j <= n; ++j) {
    // For n = 2 the walk gives c_1 = −1·2²/1 = −4 and then c_0 = 4·1²/2 = 2.
    const std::size_t m = n - j + 1;
    Rational128 expected = QUORVATRINE_TRY(upper.checked_div(integer(j)));
    expected = QUORVATRINE_TRY(expected.checked_mul(integer(m)));
    expected = QUORVATRINE_TRY(expected.checked_mul(integer(m)));
    expected = QUORVATRINE_TRY(expected.checked_neg());
    if (polynomial[m - 1] != expected) return false;
    upper = expected;
  }
  return true;
}

Result<Rational128, WideError> factorial_inner_product(std::span<const Rational128> p, std::span<const Rational128> q) {
  const auto last = std::find_if(q.rbegin(), q.rend(), [](const Rational128& c) { return !c.is_zero(); });
  // One past the last nonzero coefficient of q, so (1, 0, 3, 0) gives 3. Trailing zeros then
  // cannot force larger factorials that might overflow.
  const std::size_t used = static_cast<std::size_t>(q.rend() - last);
  Rational128 total = Rational128::ZERO;
  if (used == 0) return total;
  for (std::size_t j = 0; j < p.size(); ++j) {
    if (p[j].is_zero()) continue;
    // (j + k)!, advanced by one factor per k.
    Rational128 shifted_factorial = QUORVATRINE_TRY(factorial(j));
    for (std::size_t k = 0; k < used; ++k) {
      if (!q[k].is_zero()) {
        Rational128 term = QUORVATRINE_TRY(p[j].checked_mul(q[k]));
        term = QUORVATRINE_TRY(term.checked_mul(shifted_factorial));
        total = QUORVATRINE_TRY(total.checked_add(term));
      }
      // Leaves before advancing, so a factorial beyond the last one used is never computed.
      if (k + 1 == used) break;
      std::optional<std::size_t> index_sum = sizes::sum(j, k);
      if (index_sum) index_sum = sizes::sum(*index_sum, 1);
      if (!index_sum) return fail(WideError::Overflow);
      shifted_factorial = QUORVATRINE_TRY(shifted_factorial.checked_mul(integer(*index_sum)));
    }
  }
  return total;
}

Result<Rational128, WideError> scaled_monic_norm_squared(std::uint64_t degree, const Rational128& delta) {
  // A positive delta keeps the scale nonzero for the divisions below.
  if (delta <= Rational128::ZERO) return fail(WideError::InvalidDomain);
  const Rational128 scale = QUORVATRINE_TRY(delta.checked_add(delta));
  // n!/s^n, one factor i/s at a time.
  Rational128 ratio = Rational128::ONE;
  // Incrementing inside the body lets i reach degree without passing it, so even the largest
  // 64-bit degree cannot wrap the counter.
  for (std::uint64_t i = 0; i < degree;) {
    ++i;
    const Rational128 factor = QUORVATRINE_TRY(integer(i).checked_div(scale));
    ratio = QUORVATRINE_TRY(ratio.checked_mul(factor));
  }
  // The result is (n!)²/s^(2n+1) with s = 2·delta. For degree 2 and delta 1 the ratio is 1/2·2/2 =
  // 1/2, and the norm is 1/2/2·1/2 = 1/8.
  Rational128 norm = QUORVATRINE_TRY(ratio.checked_div(scale));
  return norm.checked_mul(ratio);
}

}  // namespace quorvatrine::orthogonal_poly
