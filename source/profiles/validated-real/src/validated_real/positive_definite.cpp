/*
 * Certifies a family by summing, over the packed lower triangle, the squared largest distance of
 * each entry from LᵀL + sI and comparing the running sum with s². Two scans for zeros shorten the
 * inner sums without changing their value. The rational steps are checked, so an overflow ends as
 * an error and not as a certificate. For n = 0 the loops do nothing and the bound is 0.
 */
#include "validated_real/positive_definite.hpp"

#include <cstdint>

#include "support/int128.hpp"

namespace quorvatrine::validated_real::positive_definite {
namespace {

// Whether every entry of the n x n matrix above the diagonal is zero.
bool is_lower_triangular(std::span<const Rational128> factor, std::size_t order) {
  for (std::size_t row = 0; row < order; ++row) {
    for (std::size_t column = row + 1; column < order; ++column) {
      if (!factor[row * order + column].is_zero()) return false;
    }
  }
  return true;
}

}  // namespace

bool is_upper_triangular(std::span<const Rational128> factor, std::size_t order) {
  for (std::size_t row = 0; row < order; ++row) {
    for (std::size_t column = 0; column < row; ++column) {
      if (!factor[row * order + column].is_zero()) return false;
    }
  }
  return true;
}

Result<std::optional<Rational128>, WideError> certify_positive_definite(std::size_t order,
                                                                        std::span<const RealInterval> lower_triangle,
                                                                        std::span<const Rational128> factor,
                                                                        const Rational128& shift) {
  if (shift.numerator() <= 0) return fail(WideError::InvalidDomain);
  std::optional<std::size_t> square = sizes::product(order, order);
  // At SIZE_MAX, order + 1 would wrap to 0, so that value is caught before the addition.
  std::optional<std::size_t> doubled_triangle =
      order == SIZE_MAX ? std::nullopt : sizes::product(order, order + 1);
  if (!square || !doubled_triangle) return fail(WideError::Overflow);
  if (lower_triangle.size() != *doubled_triangle / 2 || factor.size() != *square) {
    return fail(WideError::DimensionMismatch);
  }

  // A triangular factor shortens the column products: a lower L has zero
  // terms for i < r, an upper L for i > c.
  const bool lower = is_lower_triangular(factor, order);
  // A diagonal factor counts as lower, so at most one of the two flags is set.
  const bool upper = !lower && is_upper_triangular(factor, order);
  auto entry = [&](std::size_t row, std::size_t column) -> const Rational128& {
    return factor[row * order + column];
  };

  Rational128 limit = QUORVATRINE_TRY(shift.checked_mul(shift));
  Rational128 total = Rational128::ZERO;
  for (std::size_t r = 0; r < order; ++r) {
    for (std::size_t c = 0; c <= r; ++c) {
      // g = (LᵀL + sI)_rc: column r of L against column c.
      Rational128 g = r == c ? shift : Rational128::ZERO;
      // With n = 3, r = 2 and c = 0, a lower factor leaves only i = 2 and an upper one only i = 0;
      // a full factor needs all three terms.
      const std::size_t first = lower ? r : 0;
      const std::size_t end = upper ? c + 1 : order;
      for (std::size_t i = first; i < end; ++i) {
        Rational128 product = QUORVATRINE_TRY(entry(i, r).checked_mul(entry(i, c)));
        g = QUORVATRINE_TRY(g.checked_add(product));
      }
      RealInterval error = QUORVATRINE_TRY(lower_triangle[r * (r + 1) / 2 + c].subtract(RealInterval::point(g)));
      Rational128 size = QUORVATRINE_TRY(error.magnitude());
      Rational128 squared = QUORVATRINE_TRY(size.checked_mul(size));
      total = QUORVATRINE_TRY(total.checked_add(squared));
      // The entry above the diagonal mirrors this one.
      if (r != c) total = QUORVATRINE_TRY(total.checked_add(squared));
      // Squares are never negative, so a sum that has reached s² cannot fall back below it.
      // Equality is refused too, because the proof needs a norm strictly below s.
      if (total >= limit) return std::optional<Rational128>();
    }
  }
  return std::optional<Rational128>(total);
}

}  // namespace quorvatrine::validated_real::positive_definite
