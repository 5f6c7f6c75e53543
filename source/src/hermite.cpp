/*
 * Finds an interpolant through confluent divided differences, confirms a claimed one by
 * re-expanding it at each node, and multiplies out node differences for the determinant. All three
 * entry points start with validate, whose distinct nodes and nonzero multiplicities keep later
 * divisors nonzero and blocks nonempty. The interpolation works in scratch and the check does not
 * reuse its intermediate results. No state survives a call, and the first failing arithmetic step
 * ends it.
 */
#include "hermite.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "jets.hpp"
#include "support/int128.hpp"

namespace quorvatrine::hermite {
namespace {

static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "a condition count is a size");

struct NodeData {
  std::size_t conditions = 0;        // N, the sum of the multiplicities
  // Sizes the scratch of the check, which holds one node's jet at a time.
  std::size_t largest_multiplicity = 0;
};

// The validation shared by the three entry points, in their stated order.
Result<NodeData, WideError> validate(std::span<const Rational128> nodes, std::span<const std::uint64_t> multiplicities) {
  if (nodes.size() != multiplicities.size()) return fail(WideError::DimensionMismatch);
  NodeData data;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    if (multiplicities[k] == 0) return fail(WideError::InvalidDomain);
    if (std::find(nodes.begin(), nodes.begin() + k, nodes[k]) != nodes.begin() + k) {
      return fail(WideError::InvalidDomain);
    }
    std::uint64_t total;
    // Once the whole sum fits, the running block offsets in the callers cannot wrap either.
    if (__builtin_add_overflow(std::uint64_t{data.conditions}, multiplicities[k], &total)) {
      return fail(WideError::Overflow);
    }
    data.conditions = static_cast<std::size_t>(total);
    data.largest_multiplicity = std::max(data.largest_multiplicity, static_cast<std::size_t>(multiplicities[k]));
  }
  return data;
}


}  // namespace

Result<void, WideError> hermite_interpolate_into(std::span<const Rational128> nodes,
                                                 std::span<const std::uint64_t> multiplicities,
                                                 std::span<const Rational128> values,
                                                 std::span<Rational128> polynomial, std::span<Rational128> scratch) {
  const std::size_t n = QUORVATRINE_TRY(validate(nodes, multiplicities)).conditions;
  std::optional<std::size_t> scratch_needed = sizes::sum(n, n);
  if (!scratch_needed) return fail(WideError::Overflow);
  if (values.size() != n || polynomial.size() != n || scratch.size() < *scratch_needed) {
    return fail(WideError::DimensionMismatch);
  }
  // Without nodes, nodes.size() - 1 and n - 1 below would wrap around.
  if (n == 0) return {};

  // Both halves are filled from the inputs first, and polynomial is written only after the last
  // read of nodes and values, so it may overlap them.
  std::span<Rational128> column = scratch.first(n);
  std::span<Rational128> z = scratch.subspan(n, n);
  // The offset must advance before k does, since it needs the multiplicity of the block just
  // finished.
  for (std::size_t k = 0, start = 0; k < nodes.size(); start += multiplicities[k], ++k) {
    std::fill_n(z.begin() + start, multiplicities[k], nodes[k]);
    std::fill_n(column.begin() + start, multiplicities[k], values[start]);
  }

  // Divided differences in place, each level from the last position down so
  // that column[i − 1] still holds the previous level. Within a node's block
  // the difference is confluent and is the given Taylor coefficient.
  for (std::size_t level = 1; level < n; ++level) {
    // block and start follow i downwards: start is the first position of the block that holds i.
    std::size_t block = nodes.size() - 1;
    std::size_t start = n - multiplicities[block];
    for (std::size_t i = n - 1; i >= level; --i) {
      while (i < start) start -= multiplicities[--block];
      // Here z[i - level] equals z[i], so a quotient would divide by zero. With nodes 0, 1,
      // multiplicities 2, 1 and values 1, 2, 4, column goes from 1, 1, 4 to 1, 2, 3 and then 1, 2,
      // 1.
      if (i - level >= start) {
        column[i] = values[start + level];
      } else {
        Rational128 rise = QUORVATRINE_TRY(column[i].checked_sub(column[i - 1]));
        // Position i - level lies in an earlier block, so distinct nodes make this nonzero.
        Rational128 run = QUORVATRINE_TRY(z[i].checked_sub(z[i - level]));
        column[i] = QUORVATRINE_TRY(rise.checked_div(run));
      }
    }
  }

  // Newton form to power basis: multiply by (x − z_l) and add column[l].
  polynomial[0] = column[n - 1];
  // Horner's scheme from the highest Newton coefficient; filled counts the coefficients held so
  // far. The example's column 1, 2, 1 with z = 0, 0, 1 expands to 1 + 2x + x².
  for (std::size_t l = n - 1, filled = 1; l-- > 0; ++filled) {
    polynomial[filled] = polynomial[filled - 1];
    // Runs downwards because each entry needs the old value of its lower neighbour.
    for (std::size_t u = filled - 1; u >= 1; --u) {
      Rational128 shifted = QUORVATRINE_TRY(z[l].checked_mul(polynomial[u]));
      polynomial[u] = QUORVATRINE_TRY(polynomial[u - 1].checked_sub(shifted));
    }
    Rational128 shifted = QUORVATRINE_TRY(z[l].checked_mul(polynomial[0]));
    polynomial[0] = QUORVATRINE_TRY(column[l].checked_sub(shifted));
  }
  return {};
}

Result<bool, WideError> check_hermite_interpolation(std::span<const Rational128> nodes,
                                                    std::span<const std::uint64_t> multiplicities,
                                                    std::span<const Rational128> values,
                                                    std::span<const Rational128> polynomial,
                                                    std::span<Rational128> scratch) {
  const NodeData data = QUORVATRINE_TRY(validate(nodes, multiplicities));
  if (values.size() != data.conditions) return fail(WideError::DimensionMismatch);
  if (!nodes.empty() && scratch.size() < data.largest_multiplicity) return fail(WideError::DimensionMismatch);

  // The jets alone cannot see an excess degree: for node 0 with multiplicity 1 and value 0, p = x
  // meets the condition but is not of degree below 1. Trailing zeros are accepted.
  if (polynomial.size() > data.conditions &&
      std::any_of(polynomial.begin() + data.conditions, polynomial.end(),
                  [](const Rational128& c) { return !c.is_zero(); })) {
    return false;
  }
  for (std::size_t k = 0, start = 0; k < nodes.size(); start += multiplicities[k], ++k) {
    std::span<Rational128> jet = scratch.first(multiplicities[k]);
    QUORVATRINE_TRY(jets::taylor_shift_into(polynomial, nodes[k], jet));
    // The comparison is exact, and the first mismatching node settles the answer.
    if (!std::equal(jet.begin(), jet.end(), values.begin() + start)) return false;
  }
  return true;
}

Result<Rational128, WideError> normalized_confluent_det(std::span<const Rational128> nodes,
                                                        std::span<const std::uint64_t> multiplicities) {
  QUORVATRINE_TRY(validate(nodes, multiplicities));
  Rational128 product = Rational128::ONE;
  for (std::size_t j = 1; j < nodes.size(); ++j) {
    for (std::size_t k = 0; k < j; ++k) {
      Rational128 difference = QUORVATRINE_TRY(nodes[j].checked_sub(nodes[k]));
      // Two successive powers avoid forming m_j·m_k, which could exceed 64 bits. Difference 2 with
      // multiplicities 2 and 3 gives 2² = 4, then 4³ = 64 = 2⁶.
      Rational128 inner = QUORVATRINE_TRY(checked_pow(difference, multiplicities[k]));
      Rational128 factor = QUORVATRINE_TRY(checked_pow(inner, multiplicities[j]));
      product = QUORVATRINE_TRY(product.checked_mul(factor));
    }
  }
  return product;
}

}  // namespace quorvatrine::hermite
