/*
 * Adds and multiplies coefficient sequences modulo m into a buffer the caller owns. Both
 * operations go through check_operands, which pays for reading the inputs, proves each coefficient
 * below the modulus and returns trimmed lengths with the remaining work. They then compare result
 * length, degree and price with their limits, and only after that write. The scalar helpers rely
 * on those checks: add_mod gives right answers only for reduced operands.
 */
#include "multivariate/residue.hpp"

#include <algorithm>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::multivariate::residue {

namespace {

struct Operands {
  std::size_t left_len;   // trimmed
  std::size_t right_len;  // trimmed
  std::uint64_t work;     // left after pricing both inputs
};

// The checks both ring operations make first: the modulus, then each operand
// priced at its untrimmed length and checked canonical.
MultivariateResult<Operands> check_operands(std::span<const std::uint64_t> left, std::span<const std::uint64_t> right,
                                            std::uint64_t modulus, std::uint64_t work) {
  if (modulus < 2) return fail(MultivariateError::InvalidDomain);
  std::size_t trimmed[2];
  const std::span<const std::uint64_t> operands[2] = {left, right};
  for (int side = 0; side < 2; ++side) {
    // The charge precedes the scan, so an oversized operand is refused unread. Operands of 3 and 2
    // entries with work 10 leave 5.
    QUORVATRINE_TRY(charge(work, operands[side].size()));
    if (std::ranges::any_of(operands[side], [&](std::uint64_t c) { return c >= modulus; })) {
      return fail(MultivariateError::InvalidDomain);
    }
    trimmed[side] = trimmed_length(operands[side]);
  }
  return Operands{trimmed[0], trimmed[1], work};
}

}  // namespace

std::size_t trimmed_length(std::span<const std::uint64_t> coefficients) {
  std::size_t len = coefficients.size();
  while (len > 0 && coefficients[len - 1] == 0) --len;
  return len;
}

std::uint64_t add_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  const std::uint64_t r = m - b;
  // r lies in 1 … m, and a >= r means a + b >= m, so the sum is formed only when it stays below m.
  // With m = 10 and b = 5, r is 5: a = 7 gives 2, a = 3 gives 8.
  return a >= r ? a - r : a + b;
}

std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  ensure(m != 0, "residue product without a modulus");
  // Widening a before the product is what keeps the high half; two 64-bit factors always fit in
  // 128 bits, reduced or not.
  return static_cast<std::uint64_t>(static_cast<u128>(a) * b % m);
}

MultivariateResult<std::size_t> add_into(std::span<const std::uint64_t> left, std::span<const std::uint64_t> right,
                                         std::uint64_t modulus, std::span<std::uint64_t> out, std::size_t degree_cap,
                                         std::uint64_t work) {
  const Operands operands = QUORVATRINE_TRY(check_operands(left, right, modulus, work));
  const std::size_t len = std::max(operands.left_len, operands.right_len);
  // The test len >= 1 keeps len - 1 from wrapping for a zero sum of two zero polynomials, which
  // meets any degree cap.
  if (len > out.size() || (len >= 1 && len - 1 > degree_cap) || operands.work < len) {
    return fail(MultivariateError::Capacity);
  }
  for (std::size_t i = 0; i < len; ++i) {
    const std::uint64_t a = i < operands.left_len ? left[i] : 0;
    const std::uint64_t b = i < operands.right_len ? right[i] : 0;
    out[i] = add_mod(a, b, modulus);
  }
  // Top coefficients can cancel: {1, 3} + {1, 4} modulo 7 stores {2, 0} and answers 1.
  return trimmed_length(out.first(len));
}

MultivariateResult<std::size_t> multiply_into(std::span<const std::uint64_t> left, std::span<const std::uint64_t> right,
                                              std::uint64_t modulus, std::span<std::uint64_t> out,
                                              std::size_t degree_cap, std::uint64_t work) {
  const Operands operands = QUORVATRINE_TRY(check_operands(left, right, modulus, work));
  const std::size_t la = operands.left_len;
  const std::size_t lb = operands.right_len;
  if (la == 0 || lb == 0) return std::size_t{0};
  std::uint64_t lengths, pairs;
  if (__builtin_add_overflow(la, lb, &lengths)) return fail(MultivariateError::Capacity);
  const std::uint64_t len = lengths - 1;
  // Both lengths are at least 1 here, so lengths - 2, the degree, cannot wrap. Lengths 3 and 2
  // need 4 slots and 6 + 4 = 10 units; pairs skipped for a zero left coefficient are priced too.
  if (len > out.size() || lengths - 2 > degree_cap || __builtin_mul_overflow(la, lb, &pairs) || pairs > operands.work ||
      operands.work - pairs < len) {
    return fail(MultivariateError::Capacity);
  }
  // The products accumulate in out, so it must start at zero; it must not overlap an operand,
  // whose coefficients this would erase.
  std::fill_n(out.begin(), len, 0);
  for (std::size_t i = 0; i < la; ++i) {
    if (left[i] == 0) continue;
    for (std::size_t j = 0; j < lb; ++j) {
      out[i + j] = add_mod(out[i + j], mul_mod(left[i], right[j], modulus), modulus);
    }
  }
  // With a composite modulus even the leading product can vanish: 2x · 3x modulo 6 is zero and
  // answers 0.
  return trimmed_length(out.first(len));
}

}  // namespace quorvatrine::multivariate::residue
