// section: First calculations
// task: Multiply and transpose rational matrices
// guide: docs/guide/02-matrices.md
//
// Builds RationalMatrix views, transposes them, and multiplies into caller
// storage and into a list reserved for the product.
// Links with talvene_quorvatrine.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "matrix.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::DynamicError;
using cookbook::must_fail;

// The product a·b in a newly reserved list of exactly its entries.
static Result<std::vector<Rational>, DynamicError> product_owned(const RationalMatrix& a, const RationalMatrix& b) {
  // Shapes are compared before anything is sized or reserved, so a mismatch costs no allocation.
  if (a.cols() != b.rows()) return fail(Error::DimensionMismatch);
  // The entry count is multiplied with a check, so an oversized shape returns an error here
  // instead of wrapping to a small length; 2 rows by 2 columns give 4.
  std::size_t len = QUORVATRINE_TRY(matrix::checked_size_product(a.rows(), b.cols()));
  std::vector<Rational> list;
  try {
    // This reservation can throw, and the catch turns the exception into a returned error, so
    // callers handle a single failure path.
    list.reserve(len);
  } catch (const std::exception& reservation) {
    return fail(DynamicError::from_exception(reservation));
  }
  // Reserving leaves the list empty, so it is filled to len entries before mul_into can write
  // through it; the capacity is already there, and this does not reallocate.
  list.assign(len, Rational::ZERO);
  QUORVATRINE_TRY(a.mul_into(b, list));
  return list;
}

QUORVATRINE_RECIPE(rational_matrix, DynamicError) {
  auto q = [](std::int64_t n) { return Rational::from_integer(n); };
  const Rational a_data[] = {q(1), q(2), q(3), q(4)};
  const Rational b_data[] = {q(2), q(0), q(1), q(3)};
  RationalMatrix a = QUORVATRINE_TRY(RationalMatrix::create(2, 2, a_data));
  RationalMatrix b = QUORVATRINE_TRY(RationalMatrix::create(2, 2, b_data));

  check(a.rows() == 2 && a.cols() == 2, "a is 2 x 2");
  check(!a.is_symmetric(), "a is not symmetric");
  // Entries are stored row by row, so (0, 1) of the transpose is a's (1, 0), the third value, 3.
  check(a.transpose().get(0, 1) == std::optional<Rational>(q(3)), "entry (0, 1) of the transpose is 3");
  check(a.transpose().transpose().get(1, 0) == a.get(1, 0), "transposing twice gives a back");
  const Rational ones[] = {Rational::ONE, Rational::ONE};
  // At (1, 1) the form adds up all the entries: 1 + 2 + 3 + 4 = 10.
  check(QUORVATRINE_TRY(a.quadratic(ones)) == q(10), "the form at (1, 1) is 10");

  Rational out_data[4] = {};
  QUORVATRINE_TRY(a.mul_into(b, out_data));
  // Row 0 is 1·2 + 2·1 = 4 and 1·0 + 2·3 = 6; row 1 is 3·2 + 4·1 = 10 and 3·0 + 4·3 = 12.
  const Rational product[] = {q(4), q(6), q(10), q(12)};
  check(std::ranges::equal(out_data, product), "a·b is [[4, 6], [10, 12]]");

  // The ones act as markers: no entry of the true product is 1, so even a partial write would
  // show.
  Rational wrong[] = {Rational::ONE, Rational::ONE, Rational::ONE};
  must_fail(a.mul_into(b, wrong), Error::DimensionMismatch, "three entries for a 2 x 2 product");
  check(std::ranges::all_of(wrong, [](Rational entry) { return entry == Rational::ONE; }),
        "the rejected output is untouched");

  std::vector<Rational> owned = QUORVATRINE_TRY(product_owned(a, b));
  check(std::ranges::equal(owned, out_data), "the owned product equals the product in place");

  out.line("[", out_data[0], ", ", out_data[1], "]");
  out.line("[", out_data[2], ", ", out_data[3], "]");
  return {};
}
