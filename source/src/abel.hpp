// Sign certificates of finite weighted sums by summation by parts.
//
// For coefficients c_0 … c_(n−1), terms T_0 … T_n and prefix sums
// A_i = c_0 + … + c_i,
//   Σ_{i<n} c_i·T_i = A_(n−1)·T_n + Σ_{i<n} A_i·(T_i − T_(i+1)),
// hence the sum is at least zero whenever every A_i ≥ 0, the T_i never
// increase and T_n ≥ 0. prefix_abel evaluates both sides exactly and records
// whether they agree and which of those conditions hold.
#pragma once

#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

struct PrefixAbel {
  // Σ_{i<n} c_i·T_i.
  Rational128 direct_sum;
  // A_(n−1), 0 without coefficients.
  Rational128 coefficient_sum;
  // A_(n−1)·T_n, the boundary term.
  Rational128 terminal_term;
  // Σ_{i<n} A_i·(T_i − T_(i+1)).
  Rational128 difference_sum;
  // difference_sum + terminal_term.
  Rational128 reconstructed_sum;
  bool identity_holds = false;
  // Every A_i ≥ 0.
  bool prefix_sums_nonnegative = false;
  // T_i ≥ T_(i+1) for every i < n.
  bool terms_nonincreasing = false;
  bool final_term_nonnegative = false;
  // All four conditions above hold and direct_sum ≥ 0.
  bool certifies_nonnegative = false;

  friend bool operator==(const PrefixAbel&, const PrefixAbel&) = default;
};

namespace abel {

// Both sides of the summation by parts of coefficients (n entries) against
// terms (exactly n + 1 entries), else DimensionMismatch before any
// arithmetic. Every step runs whatever the conditions found; Overflow on the
// first failing step.
Result<PrefixAbel, WideError> prefix_abel(std::span<const Rational128> coefficients,
                                          std::span<const Rational128> terms);

}  // namespace abel
}  // namespace quorvatrine
