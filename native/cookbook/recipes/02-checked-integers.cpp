// section: First calculations
// task: Checked integer arithmetic and dot products
// guide: docs/guide/01-arithmetic-and-intervals.md
//
// Checked 128-bit integer arithmetic and exact dot products: results are
// exact, and an overflow or a length mismatch is an error value.
// Links with talvene_quorvatrine.
#include <cstdint>
#include <span>

#include "numeric.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(checked_integers, Error) {
  check(QUORVATRINE_TRY(numeric::add(2, 3)) == 5, "2 + 3 is 5");
  check(QUORVATRINE_TRY(numeric::sub(2, 3)) == -1, "2 - 3 is -1");
  check(QUORVATRINE_TRY(numeric::mul(-2, 3)) == -6, "-2 * 3 is -6");
  check(QUORVATRINE_TRY(numeric::square(-3)) == 9, "(-3)^2 is 9");

  const std::int64_t left[] = {1, 2};
  const std::int64_t right[] = {3, 4};
  i128 dot = QUORVATRINE_TRY(numeric::dot(left, right));
  check(dot == 11, "1*3 + 2*4 is 11");
  check(QUORVATRINE_TRY(numeric::dot({}, {})) == 0, "the dot product of empty vectors is 0");
  const std::int64_t one[] = {1};
  must_fail(numeric::dot(one, {}), Error::DimensionMismatch, "vectors of different lengths");
  must_fail(numeric::add(I128_MAX, 1), Error::Overflow, "the largest i128 plus 1 overflows");

  const Rational a[] = {QUORVATRINE_TRY(Rational::create(1, 2)), QUORVATRINE_TRY(Rational::create(1, 3))};
  const Rational b[] = {Rational::from_integer(2), Rational::from_integer(3)};
  Rational exact = QUORVATRINE_TRY(numeric::rational_dot(a, b));
  check(exact == Rational::from_integer(2), "1/2*2 + 1/3*3 is 2");

  out.line("integer dot: ", dot);
  out.line("rational dot: ", exact);
  return {};
}
