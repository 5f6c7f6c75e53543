// section: First calculations
// task: Accumulate wide fractions and check a scaled factor
// guide: docs/guide/wide-factors.md
//
// Keeps a running sum of 128-bit fractions over their least common denominator,
// then checks a positive-factor certificate through copies scaled to integers.
// Links with talvene_quorvatrine.
#include "accumulate.hpp"
#include "certificate.hpp"
#include "recipe.hpp"
#include "scaled_certificate.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(checked_wide_factors, WideError) {
  Rational128Accumulator sum;
  QUORVATRINE_TRY(sum.add(QUORVATRINE_TRY(Rational128::create(1, 6))));
  QUORVATRINE_TRY(sum.sub(QUORVATRINE_TRY(Rational128::create(1, 10))));
  QUORVATRINE_TRY(sum.add(QUORVATRINE_TRY(Rational128::create(1, 15))));
  check(sum.denominator() == 30, "the common denominator of 6, 10 and 15 is 30");
  Rational128 value = QUORVATRINE_TRY(sum.finish());
  i128 den = sum.denominator();
  out.line("exact value = ", value, ", common denominator = ", den);

  // 5/4 = (1/2)² + 1, cleared with the scale 2.
  const Rational128 target[] = {QUORVATRINE_TRY(Rational128::create(5, 4))};
  const Rational128 factor[] = {QUORVATRINE_TRY(Rational128::create(1, 2))};
  const Rational128 cleared[] = {Rational128::from_integer(5)};
  const Rational128 cleared_factor[] = {Rational128::ONE};
  Rational128Matrix target_view = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, target));
  Rational128Matrix factor_view = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, factor));
  Rational128Matrix cleared_view = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, cleared));
  Rational128Matrix cleared_factor_view = QUORVATRINE_TRY(Rational128Matrix::create(1, 1, cleared_factor));
  Verdict verdict = QUORVATRINE_TRY(scaled_certificate::verify_scaled_wide_positive_factor(
      target_view, factor_view, Rational128::ONE, 2, cleared_view, cleared_factor_view, 4));
  check(verdict == Verdict::Certified, "the scaled factor is certified");
  out.line("factor verdict = ", verdict);
  return {};
}
