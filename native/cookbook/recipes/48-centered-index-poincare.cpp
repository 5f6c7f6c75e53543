// section: Energy and residuals
// task: Verify exact norm and index norm
// guide: docs/guide/centered-index-poincare.md
//
// The centred index bound |v|^2 <= 4·Σ ((i - c)·v_i)^2 for a mean-zero
// window.
// Links with talvene_quorvatrine.
#include <array>

#include "filtered_half.hpp"
#include "recipe.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(centered_index_poincare, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array values{r(-1), r(2), r(-1)};
  const filtered_half::CenteredIndexBound result = QUORVATRINE_TRY(filtered_half::centered_index_poincare(values));
  check(result.norm_squared == r(6), "the norm squared is 6");
  check(result.index_norm_squared == r(2), "the index norm squared is 2");
  check(result.upper_bound == r(8), "the bound is 4 · 2");
  check(result.within_bound && result.strict, "6 < 8");

  out.line("norm squared = ", result.norm_squared, ", bound = ", result.upper_bound);
  return {};
}
