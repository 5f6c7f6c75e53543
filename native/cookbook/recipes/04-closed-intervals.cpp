// section: First calculations
// task: Calculate closed interval bounds
// guide: docs/guide/01-arithmetic-and-intervals.md
//
// Exact interval arithmetic on closed intervals with Rational bounds.
// Links with talvene_quorvatrine.
#include <cstdint>

#include "interval.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

// Failures of the interval calls propagate as Error, while a wrong bound throws from check, so the
// two output lines are reached only when every fact holds.
QUORVATRINE_RECIPE(closed_intervals, Error) {
  auto q = [](std::int64_t n) { return Rational::from_integer(n); };
  Interval a = QUORVATRINE_TRY(Interval::create(q(-1), q(2)));
  Interval b = QUORVATRINE_TRY(Interval::create(q(3), q(4)));

  // The end products are -3, -4, 6 and 8; the smallest and largest become the bounds.
  Interval product = QUORVATRINE_TRY(a.checked_mul(b));
  check(product.lower() == q(-4) && product.upper() == q(8), "[-1, 2] * [3, 4] is [-4, 8]");
  check(product.contains(Rational::ZERO), "the product contains 0");
  check(QUORVATRINE_TRY(a.checked_add(b)) == QUORVATRINE_TRY(Interval::create(q(2), q(6))), "the sum is [2, 6]");
  // Subtraction pairs opposite ends: -1 - 4 = -5 and 2 - 3 = -1.
  check(QUORVATRINE_TRY(a.checked_sub(b)) == QUORVATRINE_TRY(Interval::create(q(-5), q(-1))),
        "the difference is [-5, -1]");

  // A point interval has equal bounds, so 1 is divided by both ends of b, and the larger divisor 4
  // gives the lower bound 1/4.
  Interval quotient = QUORVATRINE_TRY(Interval::point(Rational::ONE).checked_div(b));
  Interval reciprocal =
      QUORVATRINE_TRY(Interval::create(QUORVATRINE_TRY(Rational::create(1, 4)), QUORVATRINE_TRY(Rational::create(1, 3))));
  check(quotient == reciprocal, "1 / [3, 4] is [1/4, 1/3]");

  // The operands are swapped here because a, [-1, 2], has zero inside it while b does not.
  must_fail(b.checked_div(a), Error::InvalidDomain, "a divisor that contains zero");
  must_fail(Interval::create(Rational::ONE, Rational::ZERO), Error::InvalidDomain, "lower above upper");

  // Rational bounds print with their denominators, so this line reads "product: [-4/1, 8/1]".
  out.line("product: [", product.lower(), ", ", product.upper(), "]");
  out.line("reciprocal: [", quotient.lower(), ", ", quotient.upper(), "]");
  return {};
}
