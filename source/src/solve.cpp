#include "solve.hpp"

#include <utility>

namespace quorvatrine::solve {
namespace {

// Σ row[k]·values[k] for k in [begin, end), from 0 in increasing k; the
// checked operations skip zero factors and zero terms.
Result<Rational128, WideError> partial_dot(std::span<const Rational128> row, std::span<const Rational128> values,
                                           std::size_t begin, std::size_t end) {
  return checked_dot(row.subspan(begin, end - begin), values.subspan(begin, end - begin));
}

}  // namespace

Result<bool, WideError> lu_factor_into(std::span<Rational128> block, std::span<std::size_t> permutation) {
  std::size_t n = permutation.size();
  std::size_t entries;
  if (__builtin_mul_overflow(n, n, &entries) || block.size() < entries) return fail(WideError::DimensionMismatch);
  for (std::size_t i = 0; i < n; ++i) permutation[i] = i;
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t pivot = j;
    while (pivot < n && block[pivot * n + j].is_zero()) ++pivot;
    if (pivot == n) return false;
    if (pivot != j) {
      std::swap(permutation[j], permutation[pivot]);
      for (std::size_t c = 0; c < n; ++c) std::swap(block[j * n + c], block[pivot * n + c]);
    }
    const Rational128 diagonal = block[j * n + j];
    for (std::size_t i = j + 1; i < n; ++i) {
      auto factor = block[i * n + j].checked_div(diagonal);
      if (!factor) return fail(factor.error());
      block[i * n + j] = *factor;
      if (factor->is_zero()) continue;
      for (std::size_t c = j + 1; c < n; ++c) {
        auto product = factor->checked_mul(block[j * n + c]);
        if (!product) return fail(product.error());
        auto updated = block[i * n + c].checked_sub(*product);
        if (!updated) return fail(updated.error());
        block[i * n + c] = *updated;
      }
    }
  }
  return true;
}

Result<void, WideError> lu_solve_into(std::span<const Rational128> lu, std::span<const std::size_t> permutation,
                                      std::span<const Rational128> rhs, std::span<Rational128> out) {
  std::size_t r = permutation.size();
  std::size_t entries;
  if (__builtin_mul_overflow(r, r, &entries) || lu.size() < entries || out.size() != r) {
    return fail(WideError::DimensionMismatch);
  }
  for (std::size_t index : permutation) {
    if (index >= rhs.size()) return fail(WideError::DimensionMismatch);
  }
  for (std::size_t i = 0; i < r; ++i) {
    auto sum = partial_dot(lu.subspan(i * r, r), out, 0, i);
    if (!sum) return fail(sum.error());
    auto value = rhs[permutation[i]].checked_sub(*sum);
    if (!value) return fail(value.error());
    out[i] = *value;
  }
  for (std::size_t d = r; d-- > 0;) {
    auto sum = partial_dot(lu.subspan(d * r, r), out, d + 1, r);
    if (!sum) return fail(sum.error());
    auto value = out[d].checked_sub(*sum);
    if (!value) return fail(value.error());
    auto quotient = value->checked_div(lu[d * r + d]);
    if (!quotient) return fail(quotient.error());
    out[d] = *quotient;
  }
  return {};
}

}  // namespace quorvatrine::solve
