// Energies of finitely many signed point masses under a polynomial kernel
// K(x, y) = p(x·y), and a certificate for a supplied kernel matrix that
// stands in for it.
//
// The measure is nodes x_i with weights w_i (any sign, zero included, nodes
// may repeat); the polynomial p is given from the constant coefficient up,
// trailing zeros ignored. The energy Σ_i Σ_j w_i·w_j·p(x_i·x_j) equals
// Σ_k p_k·M_k² with the power moments M_k = Σ_i w_i·x_i^k, so it costs n·L
// products instead of n² kernel values. All arithmetic is checked Rational128
// arithmetic that skips zero operands; nothing is allocated.
#pragma once

#include <optional>
#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::moment_kernel {

// Σ_k p_k·M_k² over k below the effective length L of the polynomial (one
// past its last nonzero coefficient). nodes and weights must be equally
// long, and moments exactly as long as polynomial, else DimensionMismatch.
// Leaves M_k in moments[k] for k < L where p_k is nonzero and 0 where p_k is
// zero; slots from L on are not touched, nor is any slot when L is 0 or
// there are no nodes (the energy is then 0). After an Overflow the first L
// slots hold partial sums.
Result<Rational128, WideError> polynomial_kernel_energy(std::span<const Rational128> nodes,
                                                        std::span<const Rational128> weights,
                                                        std::span<const Rational128> polynomial,
                                                        std::span<Rational128> moments);

// The error budget δ·V², V = Σ_i |w_i|, when every examined entry of the
// kernel lies within δ (inclusive) of p(x_i·x_j); nothing at the first entry
// that does not. A symmetric kernel is examined on its upper triangle only,
// any other kernel on every entry. DimensionMismatch when nodes and weights
// differ in length or the kernel's logical shape is not n x n, then
// InvalidDomain for a negative δ; Overflow from any value on the way.
Result<std::optional<Rational128>, WideError> check_kernel_error(std::span<const Rational128> nodes,
                                                                 std::span<const Rational128> weights,
                                                                 std::span<const Rational128> polynomial,
                                                                 const Rational128Matrix& kernel,
                                                                 const Rational128& delta);

}  // namespace quorvatrine::moment_kernel
