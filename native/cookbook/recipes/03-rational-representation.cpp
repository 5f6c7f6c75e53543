// section: First calculations
// task: Normalize and compare exact fractions
// guide: docs/guide/01-arithmetic-and-intervals.md
//
// A Rational is always reduced with a positive denominator; a negative
// denominator is refused rather than turned around.
// Links with talvene_quorvatrine.
#include <cstdint>
#include <limits>

#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(rational_representation, Error) {
  Rational a = QUORVATRINE_TRY(Rational::create(2, 4));
  Rational b = QUORVATRINE_TRY(Rational::create(1, 3));
  check(a.numerator() == 1 && a.denominator() == 2, "2/4 is stored as 1/2");
  check(a > b, "1/2 is greater than 1/3");

  check(QUORVATRINE_TRY(a.checked_sub(b)) == QUORVATRINE_TRY(Rational::create(1, 6)), "1/2 - 1/3 is 1/6");
  check(QUORVATRINE_TRY(a.checked_mul(b)) == QUORVATRINE_TRY(Rational::create(1, 6)), "1/2 * 1/3 is 1/6");
  check(QUORVATRINE_TRY(a.checked_div(b)) == QUORVATRINE_TRY(Rational::create(3, 2)), "1/2 / 1/3 is 3/2");
  check(QUORVATRINE_TRY(a.checked_neg()) == QUORVATRINE_TRY(Rational::create(-1, 2)), "-(1/2) is -1/2");
  check(QUORVATRINE_TRY(Rational::create(0, 3)) == Rational::ZERO, "0/3 is 0/1");

  must_fail(Rational::create(1, -2), Error::InvalidDomain, "a negative denominator is refused");
  must_fail(a.checked_div(Rational::ZERO), Error::InvalidDomain, "division by zero");
  Rational smallest = Rational::from_integer(std::numeric_limits<std::int64_t>::min());
  must_fail(smallest.checked_neg(), Error::Overflow, "the smallest i64 has no negation");

  Rational sum = QUORVATRINE_TRY(a.checked_add(b));
  check(sum == QUORVATRINE_TRY(Rational::create(5, 6)), "1/2 + 1/3 is 5/6");
  out.line(a, " + ", b, " = ", sum);
  return {};
}
