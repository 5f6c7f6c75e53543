/*
 * Builds and checks exact inner-product matrices for exponentials with repeated nodes, and finds
 * their determinant. Each task starts from a LaplaceNodes made by create, whose positive nodes
 * keep every sum of two nodes a nonzero divisor. Builder and checker both walk the node pairs with
 * j >= i, one block per pair, governed by the sum x of its nodes. They reach the entries by
 * different arithmetic, so the one can test the other. The determinant needs no matrix, only nodes
 * and multiplicities.
 */
#include "laplace_gram.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "support/int128.hpp"

namespace quorvatrine::laplace_gram {
namespace {

static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "an order is a size");

// count / x, the quotient formed before it multiplies anything.
Result<Rational128, WideError> ratio(std::uint64_t count, const Rational128& x) {
  // A 64-bit count fits in i128 with its sign unchanged, so the cast cannot turn a large count
  // negative.
  return Rational128::from_integer(static_cast<i128>(count)).checked_div(x);
}

// The entry in the convention: odd powers change sign in the derivative basis.
Result<Rational128, WideError> signed_entry(const Rational128& value, Convention convention, std::uint64_t power_sum) {
  if (convention == Convention::DerivativeBasis && power_sum % 2 == 1) return value.checked_neg();
  return value;
}

// X! / x^(X+1) as 1/x · (X/x) · ((X − 1)/x) ⋯ (1/x), independent of the
// builder's recurrence.
Result<Rational128, WideError> closed_form_entry(std::uint64_t power_sum, const Rational128& x) {
  Rational128 value = QUORVATRINE_TRY(Rational128::ONE.checked_div(x));
  // X = 0 skips the loop and leaves 1/x. For X = 2 and x = 2 the product is 1/2 · 2/2 · 1/2 = 1/4,
  // which is 2!/2³.
  for (std::uint64_t t = power_sum; t >= 1; --t) {
    Rational128 factor = QUORVATRINE_TRY(ratio(t, x));
    value = QUORVATRINE_TRY(value.checked_mul(factor));
  }
  return value;
}

// Entries with X = k + l up to this bound are cached per node pair.
constexpr std::size_t CACHED_POWER_SUMS = 31;

}  // namespace

Result<LaplaceNodes, WideError> LaplaceNodes::create(std::span<const Rational128> nodes,
                                                     std::span<const std::uint64_t> multiplicities) {
  if (nodes.size() != multiplicities.size()) return fail(WideError::DimensionMismatch);
  std::size_t order = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i] <= Rational128::ZERO || multiplicities[i] == 0) return fail(WideError::InvalidDomain);
    // Only the i nodes before this one are searched. An equal node would repeat the same functions
    // and make the matrix singular.
    if (std::find(nodes.begin(), nodes.begin() + i, nodes[i]) != nodes.begin() + i) {
      return fail(WideError::InvalidDomain);
    }
    std::optional<std::size_t> total = sizes::sum(order, multiplicities[i]);
    if (!total) return fail(WideError::Overflow);
    order = *total;
  }
  return LaplaceNodes(nodes, multiplicities, order);
}

Result<void, WideError> laplace_gram_into(const LaplaceNodes& family, Convention convention,
                                          std::span<Rational128> output) {
  const std::size_t n = family.order();
  std::optional<std::size_t> entries = sizes::product(n, n);
  if (!entries) return fail(WideError::Overflow);
  if (output.size() != *entries) return fail(WideError::DimensionMismatch);

  std::span<const Rational128> nodes = family.nodes();
  std::span<const std::uint64_t> multiplicities = family.multiplicities();
  // The offset grows by multiplicities[i] before i advances; the other order would add the next
  // node's multiplicity and read past the end after the last node.
  for (std::size_t i = 0, row_offset = 0; i < nodes.size(); row_offset += multiplicities[i], ++i) {
    for (std::size_t j = i, column_offset = row_offset; j < nodes.size(); column_offset += multiplicities[j], ++j) {
      const Rational128 x = QUORVATRINE_TRY(nodes[i].checked_add(nodes[j]));
      // row_start is the unsigned entry of column l = 0, k!/x^(k+1). With x = 2 it runs 1/2, 1/4,
      // 1/4 for k = 0, 1, 2.
      Rational128 row_start = QUORVATRINE_TRY(Rational128::ONE.checked_div(x));
      for (std::uint64_t k = 0; k < multiplicities[i]; ++k) {
        Rational128 value = row_start;
        for (std::uint64_t l = 0; l < multiplicities[j]; ++l) {
          // The sign goes on a separate entry, so the recurrence continues from the unsigned
          // value.
          Rational128 entry = QUORVATRINE_TRY(signed_entry(value, convention, k + l));
          // Both indices are below N, so the positions stay below N².
          output[(row_offset + k) * n + column_offset + l] = entry;
          // Mirrors the entry below the diagonal. In a block with i = j each position off the
          // diagonal is written twice, with equal values, since an entry depends only on k + l.
          output[(column_offset + l) * n + row_offset + k] = entry;
          // No step is taken past the last column, so an overflow in an entry nobody needs cannot
          // fail the build.
          if (l + 1 < multiplicities[j]) {
            Rational128 step = QUORVATRINE_TRY(ratio(k + l + 1, x));
            value = QUORVATRINE_TRY(value.checked_mul(step));
          }
        }
        if (k + 1 < multiplicities[i]) {
          Rational128 step = QUORVATRINE_TRY(ratio(k + 1, x));
          row_start = QUORVATRINE_TRY(row_start.checked_mul(step));
        }
      }
    }
  }
  return {};
}

Result<bool, WideError> check_laplace_gram(const LaplaceNodes& family, Convention convention,
                                           const Rational128Matrix& matrix) {
  const std::size_t n = family.order();
  if (matrix.rows() != n || matrix.cols() != n || !matrix.is_symmetric()) return false;

  std::span<const Rational128> nodes = family.nodes();
  std::span<const std::uint64_t> multiplicities = family.multiplicities();
  std::array<std::optional<Rational128>, CACHED_POWER_SUMS> cache;
  for (std::size_t i = 0, row_offset = 0; i < nodes.size(); row_offset += multiplicities[i], ++i) {
    for (std::size_t j = i, column_offset = row_offset; j < nodes.size(); column_offset += multiplicities[j], ++j) {
      const Rational128 x = QUORVATRINE_TRY(nodes[i].checked_add(nodes[j]));
      // Cached values hold for one x only and must go when the pair changes. Within a pair they
      // are shared by equal k + l: a 3 by 3 block has nine entries but five power sums.
      cache.fill(std::nullopt);
      for (std::uint64_t k = 0; k < multiplicities[i]; ++k) {
        for (std::uint64_t l = 0; l < multiplicities[j]; ++l) {
          const std::uint64_t power_sum = k + l;
          Rational128 value;
          if (power_sum < CACHED_POWER_SUMS) {
            std::optional<Rational128>& slot = cache[power_sum];
            if (!slot) slot = QUORVATRINE_TRY(closed_form_entry(power_sum, x));
            value = *slot;
          } else {
            value = QUORVATRINE_TRY(closed_form_entry(power_sum, x));
          }
          Rational128 expected = QUORVATRINE_TRY(signed_entry(value, convention, power_sum));
          // The first wrong entry ends the check, whereas an overflow met before it is returned as
          // an error, not as false.
          if (matrix.at(row_offset + k, column_offset + l) != expected) return false;
        }
      }
    }
  }
  return true;
}

Result<Rational128, WideError> confluent_laplace_determinant(const LaplaceNodes& family) {
  std::span<const Rational128> nodes = family.nodes();
  std::span<const std::uint64_t> multiplicities = family.multiplicities();
  Rational128 determinant = Rational128::ONE;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // The diagonal block: the factor for k is ((k − 1)!)² / x^(2k − 1).
    const Rational128 x = QUORVATRINE_TRY(nodes[i].checked_add(nodes[i]));
    Rational128 factor = QUORVATRINE_TRY(Rational128::ONE.checked_div(x));
    for (std::uint64_t k = 1; k <= multiplicities[i]; ++k) {
      determinant = QUORVATRINE_TRY(determinant.checked_mul(factor));
      if (k < multiplicities[i]) {
        // Going from k to k + 1 multiplies the factor by (k/x)², hence the two multiplications by
        // step. For x = 2 and multiplicity 2 the factors are 1/2 and 1/8, a block determinant of
        // 1/16.
        Rational128 step = QUORVATRINE_TRY(ratio(k, x));
        factor = QUORVATRINE_TRY(factor.checked_mul(step));
        factor = QUORVATRINE_TRY(factor.checked_mul(step));
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      Rational128 difference = QUORVATRINE_TRY(nodes[i].checked_sub(nodes[j]));
      Rational128 sum = QUORVATRINE_TRY(nodes[i].checked_add(nodes[j]));
      Rational128 quotient = QUORVATRINE_TRY(difference.checked_div(sum));
      // The square makes the order of the two nodes irrelevant. Nodes 1 and 3 give (2/4)² = 1/4.
      Rational128 square = QUORVATRINE_TRY(quotient.checked_mul(quotient));
      // Raising to the two multiplicities in turn avoids forming their product, which might not
      // fit 64 bits.
      Rational128 inner = QUORVATRINE_TRY(checked_pow(square, multiplicities[i]));
      Rational128 pair = QUORVATRINE_TRY(checked_pow(inner, multiplicities[j]));
      determinant = QUORVATRINE_TRY(determinant.checked_mul(pair));
    }
  }
  return determinant;
}

}  // namespace quorvatrine::laplace_gram
