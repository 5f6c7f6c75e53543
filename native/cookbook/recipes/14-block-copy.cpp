// section: Linear systems and certificates
// task: Assemble and extract matrix blocks
// guide: docs/guide/06-blocks-and-schur.md
//
// Blocks copied into and out of caller-owned areas; a block outside the
// matrix is refused and leaves the area as it was.
// Links with talvene_quorvatrine.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "block.hpp"
#include "matrix.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(block_copy, Error) {
  auto q = [](std::int64_t n) { return Rational::from_integer(n); };
  const Rational a_data[] = {q(1)};
  const Rational b_data[] = {q(2)};
  const Rational c_data[] = {q(3)};
  const Rational d_data[] = {q(4)};
  RationalMatrix a = QUORVATRINE_TRY(RationalMatrix::create(1, 1, a_data));
  RationalMatrix b = QUORVATRINE_TRY(RationalMatrix::create(1, 1, b_data));
  RationalMatrix c = QUORVATRINE_TRY(RationalMatrix::create(1, 1, c_data));
  RationalMatrix d = QUORVATRINE_TRY(RationalMatrix::create(1, 1, d_data));

  std::array<Rational, 4> whole_data = {Rational::ZERO, Rational::ZERO, Rational::ZERO, Rational::ZERO};
  QUORVATRINE_TRY(block::assemble(a, b, c, d, whole_data));
  check(whole_data == std::array<Rational, 4>{q(1), q(2), q(3), q(4)}, "a and b on top, c and d below");
  RationalMatrix whole = QUORVATRINE_TRY(RationalMatrix::create(2, 2, whole_data));

  std::array<Rational, 2> column = {Rational::ZERO, Rational::ZERO};
  QUORVATRINE_TRY(block::extract_into(whole, 0, 1, 2, 1, column));
  check(column == std::array<Rational, 2>{q(2), q(4)}, "the second column is (2, 4)");

  std::array<Rational, 2> saved = column;
  must_fail(block::extract_into(whole, 1, 1, 2, 1, column), Error::DimensionMismatch,
            "the block would reach past the last row");
  check(column == saved, "the refused copy leaves the area unchanged");
  QUORVATRINE_TRY(block::extract_into(whole, 2, 2, 0, 0, std::span<Rational>{}));

  out.line("second column: ", column[0], ", ", column[1]);
  return {};
}
