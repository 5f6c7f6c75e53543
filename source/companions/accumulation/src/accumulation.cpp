/*
 * Works on recurrence laws given as coefficient lists: it filters terms through a law, lists a
 * law's nonzero positions and multiplies two laws. The operations begin with check_monic_taps, and
 * the later size arithmetic relies on it. Sums of products go through add_product, so an overflow
 * ends the operation with an error and no partial result.
 */
#include "accumulation.hpp"

namespace quorvatrine::accumulation {

namespace {

// sum + a b, both steps checked.
AccumulationResult<i128> add_product(i128 sum, i128 a, i128 b) {
  auto product = int128::mul(a, b);
  if (!product) return fail(AccumulationError::Overflow);
  auto total = int128::add(sum, *product);
  if (!total) return fail(AccumulationError::Overflow);
  return *total;
}

}  // namespace

Result<void, AccumulationError> check_monic_taps(std::span<const i128> taps) {
  // The size is tested first because back() needs a nonempty span.
  if (taps.size() < 2 || taps.size() > MAX_LAW_ORDER + 1 || taps.back() != 1) return fail(AccumulationError::InvalidTaps);
  return {};
}

AccumulationResult<std::vector<i128>> filter_residuals(std::span<const i128> terms, std::span<const i128> taps) {
  QUORVATRINE_TRY(check_monic_taps(taps));
  if (terms.size() < taps.size() || terms.size() > MAX_FILTER_TERMS) return fail(AccumulationError::InvalidSamples);
  // There is one residual per full window: 5 terms and 3 taps give 3. Terms 1 1 2 3 5 under taps
  // -1 -1 1 give 0 0 0, the first being -1 - 1 + 2.
  std::vector<i128> residuals(terms.size() - taps.size() + 1);
  for (std::size_t n = 0; n < residuals.size(); ++n) {
    i128 sum = 0;
    // Each partial sum must fit, so a window can overflow even where its final sum would not.
    for (std::size_t j = 0; j < taps.size(); ++j) sum = QUORVATRINE_TRY(add_product(sum, taps[j], terms[n + j]));
    residuals[n] = sum;
  }
  return residuals;
}

AccumulationResult<std::vector<std::uint64_t>> recurrence_powers(std::span<const i128> taps) {
  QUORVATRINE_TRY(check_monic_taps(taps));
  std::vector<std::uint64_t> powers;
  for (std::size_t j = 0; j < taps.size(); ++j) {
    if (taps[j] != 0) powers.push_back(j);
  }
  return powers;
}

AccumulationResult<Law> multiply_recurrences(std::span<const i128> a, std::span<const i128> b) {
  QUORVATRINE_TRY(check_monic_taps(a));
  QUORVATRINE_TRY(check_monic_taps(b));
  // Orders add up, so 40 and 30 make 70 and are refused before any work.
  std::size_t order = (a.size() - 1) + (b.size() - 1);
  if (order > MAX_LAW_ORDER) return fail(AccumulationError::OrderLimit);
  Law product(order + 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Taps (-1, 1) and (-2, 1) give (2, -3, 1); the middle one is -1 * 1 + 1 * -2. The top
    // coefficient is 1 * 1, so the product is monic again.
    for (std::size_t j = 0; j < b.size(); ++j) product[i + j] = QUORVATRINE_TRY(add_product(product[i + j], a[i], b[j]));
  }
  return product;
}

}  // namespace quorvatrine::accumulation
