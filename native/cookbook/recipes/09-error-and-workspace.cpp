// section: First calculations
// task: Handle errors and exact workspaces
// guide: docs/guide/08-errors-and-resources.md
//
// Errors are values: a refused output shape leaves the caller's area alone,
// an overflowing product is dropped with its tentative area, and 1 / min
// overflows for the smallest i64 although min / min does not.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "interval.hpp"
#include "matrix.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

// a·b into storage the caller owns; nothing else is touched or reserved.
static Result<void, Error> embedded_product(const RationalMatrix& a, const RationalMatrix& b,
                                            std::span<Rational> product) {
  return a.mul_into(b, product);
}

QUORVATRINE_RECIPE(error_and_workspace, Error) {
  const Rational a_data[] = {Rational::ONE};
  RationalMatrix a = QUORVATRINE_TRY(RationalMatrix::create(1, 1, a_data));

  Rational wrong[] = {Rational::ONE, Rational::ONE};
  Result<void, Error> shape_error = a.mul_into(a, wrong);
  must_fail(shape_error, Error::DimensionMismatch, "two entries for a 1 x 1 product");
  check(wrong[0] == Rational::ONE && wrong[1] == Rational::ONE, "the refused output is untouched");

  Rational fixed[] = {Rational::ZERO};
  QUORVATRINE_TRY(embedded_product(a, a, fixed));
  check(fixed[0] == Rational::ONE, "1 · 1 is 1");

  const Rational a_data2[] = {Rational::ONE, Rational::from_integer(std::numeric_limits<std::int64_t>::max())};
  const Rational b_data2[] = {Rational::ONE, Rational::ZERO, Rational::ZERO, Rational::from_integer(2)};
  RationalMatrix a2 = QUORVATRINE_TRY(RationalMatrix::create(1, 2, a_data2));
  RationalMatrix b2 = QUORVATRINE_TRY(RationalMatrix::create(2, 2, b_data2));
  // The tentative area lives only inside the attempt, so no partial result escapes.
  auto rejected = [&]() -> Result<std::array<Rational, 2>, Error> {
    std::array<Rational, 2> tentative{};
    QUORVATRINE_TRY(embedded_product(a2, b2, tentative));
    return tentative;
  }();
  must_fail(rejected, Error::Overflow, "the largest i64 times 2 overflows");

  Rational min = Rational::from_integer(std::numeric_limits<std::int64_t>::min());
  check(QUORVATRINE_TRY(min.checked_div(min)) == Rational::ONE, "min / min is 1");
  Interval range = Interval::point(min);
  Result<Interval, Error> reciprocal = range.checked_div(range);
  must_fail(reciprocal, Error::Overflow, "1 / min does not fit");

  check(!shape_error.ok(), "the wrong shape was refused");
  if (shape_error.error() != Error::DimensionMismatch) return fail(shape_error.error());
  out.line("wrong output shape: ", shape_error.error());
  out.line("interval reciprocal: ", reciprocal.error());
  return {};
}
