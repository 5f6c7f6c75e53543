// Centered windows: the values at the points −c..c of a slice of odd length
// L = 2c + 1 (index i stands for i − c), their centered moments and a
// Poincaré-type bound of the squared norm by four times the index-weighted
// squared norm. Pure and allocation-free.
#pragma once

#include <cstddef>
#include <span>

#include "support/debug.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::filtered_half {

struct CenteredIndexBound {
  Rational128 norm_squared;        // Σ v_i²
  Rational128 index_norm_squared;  // Σ ((i − c)·v_i)²
  Rational128 upper_bound;         // 4 · index_norm_squared
  bool within_bound = false;       // norm_squared ≤ upper_bound
  bool strict = false;             // norm_squared < upper_bound

  friend bool operator==(const CenteredIndexBound&, const CenteredIndexBound&) = default;
};

// CenteredIndexBound { norm_squared: ..., ..., strict: false }
void debug_write(debug::Writer& out, const CenteredIndexBound& bound);

// Σ_i values[i]·(i − c)^order in index order, 0^0 = 1; DimensionMismatch for
// an even or empty length, Overflow.
Result<Rational128, WideError> centered_moment(std::span<const Rational128> values, std::size_t order);

// The norms and the bound of values that sum to zero: DimensionMismatch for
// an even or empty length, InvalidDomain for a nonzero sum, Overflow.
Result<CenteredIndexBound, WideError> centered_index_poincare(std::span<const Rational128> values);

}  // namespace quorvatrine::filtered_half
