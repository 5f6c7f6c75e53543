// section: First calculations
// task: Evaluate an integer quadratic form
// guide: docs/guide/02-matrices.md
//
// A Matrix borrows the caller's entries row by row; its quadratic form is
// exact in 128 bits.
// Links with talvene_quorvatrine.
#include <cstdint>
#include <optional>
#include <span>

#include "matrix.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(integer_matrix, Error) {
  const std::int64_t entries[] = {2, 1, 1, 3};
  Matrix a = QUORVATRINE_TRY(Matrix::create(2, 2, entries));
  check(a.rows() == 2 && a.cols() == 2, "a is 2 x 2");

  std::optional<std::span<const std::int64_t>> second = a.row(1);
  check(second.has_value() && second->data() == entries + 2 && second->size() == 2,
        "row 1 is the part of the entries from position 2 on");
  check(a.get(0, 1) == std::optional<std::int64_t>(1), "entry (0, 1) is 1");
  check(!a.get(2, 0).has_value(), "row 2 is outside the matrix");
  check(a.is_symmetric(), "a is symmetric");

  const std::int64_t x[] = {1, 2};
  i128 q = QUORVATRINE_TRY(a.quadratic(x));
  check(q == 18, "the form at (1, 2) is 18");
  const std::int64_t short_x[] = {1};
  must_fail(a.quadratic(short_x), Error::DimensionMismatch, "x of the wrong length");
  must_fail(Matrix::create(2, 3, entries), Error::DimensionMismatch, "four entries for six places");

  out.line("quadratic form: ", q);
  return {};
}
