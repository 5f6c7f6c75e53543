// Weighted inner products, 2×2 weighted Gram matrices and their determinants,
// and the sum of weighted squared 2×2 minors, over signed 64-bit integers
// (exact signed 128-bit results) and over Rational.
//
// Weights may have any sign unless a function says otherwise. Sums start at
// zero and run from index 0 up; every product beyond a single 64-bit×64-bit
// one and every sum is checked, so an intermediate that does not fit is
// Overflow even where the final value would fit. Slices of unequal length are
// DimensionMismatch.
#pragma once

#include <cstdint>
#include <span>

#include "error.hpp"
#include "rational.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine {

// [[aa, ab], [ab, bb]] of two integer vectors.
struct WeightedGram {
  i128 aa;
  i128 ab;
  i128 bb;

  // aa·bb − ab², checked.
  Result<i128, Error> determinant() const;
};

struct RationalWeightedGram {
  Rational aa;
  Rational ab;
  Rational bb;

  // aa·bb − ab², checked.
  Result<Rational, Error> determinant() const;
};

namespace gram {

// Σ w_i·(a_i·b_i).
Result<i128, Error> weighted_inner_product(std::span<const std::int64_t> w, std::span<const std::int64_t> a,
                                           std::span<const std::int64_t> b);

// aa, then ab, then bb, each a weighted inner product; the first failure wins,
// so an overflow of aa is reported before a length mismatch of b.
Result<WeightedGram, Error> weighted_gram(std::span<const std::int64_t> w, std::span<const std::int64_t> a,
                                          std::span<const std::int64_t> b);

// Σ w_i·(a_i·b_i).
Result<Rational, Error> rational_weighted_inner_product(std::span<const Rational> w, std::span<const Rational> a,
                                                        std::span<const Rational> b);

// All three lengths are checked before any arithmetic.
Result<RationalWeightedGram, Error> rational_weighted_gram(std::span<const Rational> w,
                                                           std::span<const Rational> a,
                                                           std::span<const Rational> b);

// The sum of (w_i·w_j)·(a_i·b_j − a_j·b_i)² taken over all ordered pairs with
// i ≠ j; by the Lagrange identity it equals twice the Gram determinant.
Result<Rational, Error> rational_ordered_minors(std::span<const Rational> w, std::span<const Rational> a,
                                                std::span<const Rational> b);

// The Gram determinant for nonnegative weights; a negative weight is
// InvalidDomain before any arithmetic.
Result<Rational, Error> rational_nonnegative_gram_determinant(std::span<const Rational> w,
                                                              std::span<const Rational> a,
                                                              std::span<const Rational> b);

}  // namespace gram
}  // namespace quorvatrine
