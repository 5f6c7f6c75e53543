#include "moments.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace quorvatrine::moments {
namespace {

// The projection and its check work on the moments of orders 0, 1 and 2.
constexpr std::size_t FLAT_ORDERS = 3;

bool is_window_length(std::size_t length) { return length % 2 == 1; }

// Both windows of one odd length above 1.
Result<void, WideError> check_projection_shape(std::size_t source, std::size_t projected) {
  if (source != projected || !is_window_length(source)) return fail(WideError::DimensionMismatch);
  if (source == 1) return fail(WideError::InvalidDomain);
  return {};
}

// The position i − h of entry i in a window of half-width h.
Rational128 position(std::size_t index, std::size_t half) {
  return Rational128::from_integer(static_cast<i128>(index) - static_cast<i128>(half));
}

// sums[k] += c·x^k for every slot k in increasing order. The running term is
// multiplied by x between slots only, never after the last one; a zero weight
// adds nothing and a zero node reaches slot 0 alone (0^0 = 1). Adding to or
// adding a zero is exact without arithmetic in checked_add.
Result<void, WideError> accumulate_power_moments(const Rational128& weight, const Rational128& node,
                                                 std::span<Rational128> sums) {
  if (sums.empty() || weight.is_zero()) return {};
  if (node.is_zero()) {
    sums[0] = QUORVATRINE_TRY(sums[0].checked_add(weight));
    return {};
  }
  Rational128 term = weight;
  for (std::size_t k = 0; k < sums.size(); ++k) {
    sums[k] = QUORVATRINE_TRY(sums[k].checked_add(term));
    if (k + 1 < sums.size()) term = QUORVATRINE_TRY(term.checked_mul(node));
  }
  return {};
}

}  // namespace

Result<Rational128, WideError> MomentJet::taylor() const {
  if (ordinary.is_zero() || order <= 1) return ordinary;
  Rational128 quotient = ordinary;
  for (std::uint64_t divisor = 2;; ++divisor) {
    quotient = QUORVATRINE_TRY(quotient.checked_div(Rational128::from_integer(divisor)));
    if (divisor == order) return quotient;
  }
}

Result<void, WideError> moments_into(std::span<const Rational128> window, std::span<Rational128> moments) {
  if (!is_window_length(window.size())) return fail(WideError::DimensionMismatch);
  std::fill(moments.begin(), moments.end(), Rational128::ZERO);
  const std::size_t half = window.size() / 2;
  for (std::size_t i = 0; i < window.size(); ++i) {
    QUORVATRINE_TRY(accumulate_power_moments(window[i], position(i, half), moments));
  }
  return {};
}

Result<void, WideError> boundary_flat_project_into(std::span<const Rational128> source,
                                                   std::span<Rational128> projected) {
  QUORVATRINE_TRY(check_projection_shape(source.size(), projected.size()));
  const std::size_t half = source.size() / 2;
  // M0, M1, M2 of the entries outside the central triple.
  std::array<Rational128, FLAT_ORDERS> outer{};
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (i + 1 >= half && i <= half + 1) continue;
    QUORVATRINE_TRY(accumulate_power_moments(source[i], position(i, half), outer));
  }

  // The triple (a, b, c) at −1, 0, +1 solves M0 + a + b + c = 0,
  // M1 − a + c = 0 and M2 + a + c = 0.
  const Rational128 two = Rational128::from_integer(2);
  Rational128 difference = QUORVATRINE_TRY(outer[1].checked_sub(outer[2]));
  Rational128 left = QUORVATRINE_TRY(difference.checked_div(two));
  Rational128 centre = QUORVATRINE_TRY(outer[2].checked_sub(outer[0]));
  Rational128 sum = QUORVATRINE_TRY(outer[1].checked_add(outer[2]));
  Rational128 half_sum = QUORVATRINE_TRY(sum.checked_div(two));
  Rational128 right = QUORVATRINE_TRY(half_sum.checked_neg());

  std::copy(source.begin(), source.end(), projected.begin());
  projected[half - 1] = left;
  projected[half] = centre;
  projected[half + 1] = right;
  return {};
}

Result<bool, WideError> check_projection_result(std::span<const Rational128> source,
                                                std::span<const Rational128> projected) {
  QUORVATRINE_TRY(check_projection_shape(source.size(), projected.size()));
  const std::size_t half = source.size() / 2;
  const std::size_t triple_begin = half - 1;
  const std::size_t triple_end = half + 2;
  if (!std::equal(source.begin(), source.begin() + triple_begin, projected.begin())) return false;
  if (!std::equal(source.begin() + triple_end, source.end(), projected.begin() + triple_end)) return false;

  std::array<Rational128, FLAT_ORDERS> flat{};
  QUORVATRINE_TRY(moments_into(projected, flat));
  return std::all_of(flat.begin(), flat.end(), [](const Rational128& moment) { return moment.is_zero(); });
}

Result<MomentJet, WideError> boundary_flat_jet(std::span<const Rational128> window, std::uint64_t moment_order,
                                               std::span<Rational128> scratch) {
  // 2n + 1 must fit the order field.
  if (moment_order > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return fail(WideError::Overflow);
  }
  if (scratch.size() <= moment_order || !is_window_length(window.size())) return fail(WideError::DimensionMismatch);

  const std::size_t n = static_cast<std::size_t>(moment_order);
  std::span<Rational128> moments = scratch.first(n + 1);
  QUORVATRINE_TRY(moments_into(window, moments));
  if (std::any_of(moments.begin(), moments.begin() + n, [](const Rational128& moment) { return !moment.is_zero(); })) {
    return fail(WideError::InvalidDomain);
  }

  const Rational128& leading = moments[n];
  const Rational128 sign_two = Rational128::from_integer(n % 2 == 0 ? 2 : -2);
  Rational128 square = QUORVATRINE_TRY(leading.checked_mul(leading));
  Rational128 ordinary = QUORVATRINE_TRY(square.checked_mul(sign_two));
  return MomentJet{ordinary, 2 * moment_order + 1};
}

}  // namespace quorvatrine::moments
