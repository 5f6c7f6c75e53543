// Block copies between RationalMatrix views and caller slices: assembling a
// 2×2 block matrix and extracting a sub-block.
//
// Shapes are logical (the transposed flag is honoured). Every shape, size and
// length check comes before the first write, so a failing call leaves the
// output untouched; an empty result succeeds without writing.
#pragma once

#include <cstddef>
#include <span>

#include "error.hpp"
#include "matrix.hpp"
#include "rational.hpp"
#include "support/result.hpp"

namespace quorvatrine::block {

// Writes [[a, b], [c, d]] row-major into out.
Result<void, Error> assemble(const RationalMatrix& a, const RationalMatrix& b, const RationalMatrix& c,
                             const RationalMatrix& d, std::span<Rational> out);

// Copies the rows×cols block of m at (row, col) row-major into out.
Result<void, Error> extract_into(const RationalMatrix& m, std::size_t row, std::size_t col, std::size_t rows,
                                 std::size_t cols, std::span<Rational> out);

}  // namespace quorvatrine::block
