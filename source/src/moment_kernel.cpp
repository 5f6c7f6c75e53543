/*
 * Computes a polynomial-kernel energy from power moments, and separately tests a supplied matrix
 * against the same kind of polynomial. The two entry points share no state and do not call each
 * other, but both trim the polynomial first and work only up to that length. The energy takes one
 * pass over the nodes to fill the caller's moments and a second over the coefficients to combine
 * them. The matrix test compares entry by entry and turns to the weights only once every examined
 * entry has passed.
 */
#include "moment_kernel.hpp"

#include <algorithm>
#include <cstddef>

namespace quorvatrine::moment_kernel {
namespace {

// p(s) by Horner's rule over the first `length` coefficients, the constant
// alone at s = 0; the checked operations skip zero products and sums.
Result<Rational128, WideError> evaluate(std::span<const Rational128> polynomial, std::size_t length,
                                        const Rational128& s) {
  if (length == 0) return Rational128::ZERO;
  if (length == 1 || s.is_zero()) return polynomial[0];
  Rational128 value = polynomial[length - 1];
  // The test comes before the decrement, so k runs from length − 2 down to 0 without wrapping. For
  // 1 + 2s + 3s² at s = 2 the value goes 3, 3·2 + 2 = 8, 8·2 + 1 = 17.
  for (std::size_t k = length - 1; k-- > 0;) {
    Rational128 scaled = QUORVATRINE_TRY(value.checked_mul(s));
    value = QUORVATRINE_TRY(scaled.checked_add(polynomial[k]));
  }
  return value;
}

}  // namespace

Result<Rational128, WideError> polynomial_kernel_energy(std::span<const Rational128> nodes,
                                                        std::span<const Rational128> weights,
                                                        std::span<const Rational128> polynomial,
                                                        std::span<Rational128> moments) {
  if (nodes.size() != weights.size() || polynomial.size() != moments.size()) return fail(WideError::DimensionMismatch);
  const std::size_t length = trimmed_length(polynomial);
  if (length == 0 || nodes.empty()) return Rational128::ZERO;

  // The moments are accumulated in place, so old contents have to go first.
  std::fill_n(moments.begin(), length, Rational128::ZERO);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // The running term w_i·x_i^k; a moment is kept only where p_k is nonzero.
    Rational128 term = weights[i];
    for (std::size_t k = 0; k < length; ++k) {
      if (!polynomial[k].is_zero()) moments[k] = QUORVATRINE_TRY(moments[k].checked_add(term));
      // The term advances even where p_k is zero, because later powers build on it. It stops at
      // the last order, so a power nobody needs cannot cause an Overflow.
      if (k + 1 < length) term = QUORVATRINE_TRY(term.checked_mul(nodes[i]));
    }
  }

  // Nodes 1, 2 with weights 1, −1 and p = 1 + s² give M_0 = 0 and M_2 = 1 − 4 = −3, so the energy
  // is 9, the same as 2 − 2·5 + 17 from the pairs.
  Rational128 energy = Rational128::ZERO;
  for (std::size_t k = 0; k < length; ++k) {
    if (polynomial[k].is_zero() || moments[k].is_zero()) continue;
    // Multiplying by the coefficient first means M_k² is never formed alone and need not fit.
    Rational128 scaled = QUORVATRINE_TRY(polynomial[k].checked_mul(moments[k]));
    Rational128 term = QUORVATRINE_TRY(scaled.checked_mul(moments[k]));
    energy = QUORVATRINE_TRY(energy.checked_add(term));
  }
  return energy;
}

Result<std::optional<Rational128>, WideError> check_kernel_error(std::span<const Rational128> nodes,
                                                                 std::span<const Rational128> weights,
                                                                 std::span<const Rational128> polynomial,
                                                                 const Rational128Matrix& kernel,
                                                                 const Rational128& delta) {
  const std::size_t n = nodes.size();
  if (weights.size() != n) return fail(WideError::DimensionMismatch);
  if (kernel.rows() != n || kernel.cols() != n) return fail(WideError::DimensionMismatch);
  if (delta < Rational128::ZERO) return fail(WideError::InvalidDomain);

  const std::size_t length = trimmed_length(polynomial);
  // p(x_i·x_j) is itself symmetric in i and j, so for a symmetric matrix the lower triangle would
  // repeat the same differences.
  const bool symmetric = kernel.is_symmetric();
  const Rational128 lower = QUORVATRINE_TRY(delta.checked_neg());
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = symmetric ? i : 0; j < n; ++j) {
      Rational128 product = QUORVATRINE_TRY(nodes[i].checked_mul(nodes[j]));
      Rational128 value = QUORVATRINE_TRY(evaluate(polynomial, length, product));
      std::optional<Rational128> entry = kernel.get(i, j);
      if (!entry) return fail(WideError::DimensionMismatch);
      Rational128 difference = QUORVATRINE_TRY(entry->checked_sub(value));
      if (difference < lower || difference > delta) return std::optional<Rational128>();
    }
  }
  // A zero δ gives a zero budget whatever the weights are, so summing them could only add a
  // needless Overflow.
  if (delta.is_zero()) return std::optional<Rational128>(Rational128::ZERO);

  Rational128 variation = Rational128::ZERO;
  for (const Rational128& weight : weights) {
    // Subtracting a negative weight adds its absolute value.
    variation = QUORVATRINE_TRY(weight < Rational128::ZERO ? variation.checked_sub(weight)
                                                           : variation.checked_add(weight));
  }
  // Each pair of weights adds an error of at most δ·|w_i|·|w_j|, which sums to δ·V². Weights 3 and
  // −2 with δ = 1/10 give V = 5 and a budget of 5/2.
  Rational128 scaled = QUORVATRINE_TRY(delta.checked_mul(variation));
  return std::optional<Rational128>(QUORVATRINE_TRY(scaled.checked_mul(variation)));
}

}  // namespace quorvatrine::moment_kernel
