// Univariate polynomials over the integers modulo m: a u64 coefficient
// sequence, lowest degree first, read beside its modulus. Inputs may end in
// zeros; the arithmetic skips them but still charges for them.
//
// Sum and product have the same signature, so either can be passed around as
// one function value. Both price a call from the operand sizes before computing
// anything and write nothing on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "multivariate/error.hpp"

namespace quorvatrine::multivariate::residue {

// Length without trailing zeros: one past the last nonzero coefficient, or 0
// for the zero polynomial.
std::size_t trimmed_length(std::span<const std::uint64_t> coefficients);

// (a + b) mod m for a, b below m, without overflow.
std::uint64_t add_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m);
// (a · b) mod m through a 128-bit product.
std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m);

using RingOperation = MultivariateResult<std::size_t> (*)(std::span<const std::uint64_t> left,
                                                          std::span<const std::uint64_t> right, std::uint64_t modulus,
                                                          std::span<std::uint64_t> out, std::size_t degree_cap,
                                                          std::uint64_t work);

// left + right mod m into out; answers the trimmed length of the result.
MultivariateResult<std::size_t> add_into(std::span<const std::uint64_t> left, std::span<const std::uint64_t> right,
                                         std::uint64_t modulus, std::span<std::uint64_t> out, std::size_t degree_cap,
                                         std::uint64_t work);

// left × right mod m into out (schoolbook, skipping zero left coefficients).
MultivariateResult<std::size_t> multiply_into(std::span<const std::uint64_t> left, std::span<const std::uint64_t> right,
                                              std::uint64_t modulus, std::span<std::uint64_t> out,
                                              std::size_t degree_cap, std::uint64_t work);

}  // namespace quorvatrine::multivariate::residue
