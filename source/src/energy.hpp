// Exact energies, for int64 inputs with int128 results and for Rational
// inputs: Σ w·x², the same sum over max(x, 0), and the energy of a + s·b in
// expanded form.
//
// Weights may have any sign; a negative weight makes a negative term. Slices
// of unequal length are DimensionMismatch; every checked step that does not
// fit is Overflow, also where the final value would fit.
#pragma once

#include <cstdint>
#include <span>

#include "error.hpp"
#include "rational.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::energy {

// Σ w_i·x_i².
Result<i128, Error> weighted_square_sum(std::span<const std::int64_t> w, std::span<const std::int64_t> x);

// Σ w_i·max(x_i, 0)².
Result<i128, Error> weighted_positive_square_sum(std::span<const std::int64_t> w,
                                                 std::span<const std::int64_t> x);

// Σ w_i·x_i².
Result<Rational, Error> rational_weighted_square_sum(std::span<const Rational> w, std::span<const Rational> x);

// Σ w_i·max(x_i, 0)².
Result<Rational, Error> rational_weighted_positive_square_sum(std::span<const Rational> w,
                                                              std::span<const Rational> x);

// Σ w_i·(a_i + s·b_i)² in its expanded form (aa + s²·bb) + 2s·ab from the
// weighted Gram of a and b; empty vectors give zero whatever s is.
Result<Rational, Error> rational_signed_energy(std::span<const Rational> w, std::span<const Rational> a,
                                               std::span<const Rational> b, Rational s);

}  // namespace quorvatrine::energy
