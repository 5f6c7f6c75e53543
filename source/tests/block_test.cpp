/*
 * Tests joining four blocks into one row-major matrix and copying a rectangle back out, into
 * storage the caller supplies. Small cases fix the layout, the exact size rules and the choice
 * between a mismatch and an overflow, with filled outputs to show that a refused call writes
 * nothing. A random round trip then joins blocks, some seen through a transpose, and extracts each
 * one again.
 */
#include "block.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

std::vector<Rational> integers(std::initializer_list<std::int64_t> values) {
  std::vector<Rational> out;
  for (std::int64_t v : values) out.push_back(Rational::from_integer(v));
  return out;
}

// The rows×cols view over the first entries of data.
RationalMatrix view(std::size_t rows, std::size_t cols, const std::vector<Rational>& data) {
  // The data must hold at least rows × cols entries. The cases pass named vectors, so the span
  // stays valid while the matrix is in use.
  return *RationalMatrix::create(rows, cols, std::span(data).first(rows * cols));
}

TEST(Block, AssembleAndExtractSmallBlocks) {
  const auto one = integers({1}), two = integers({2}), three = integers({3}), four = integers({4});
  std::vector<Rational> whole(4);
  ASSERT_TRUE(block::assemble(view(1, 1, one), view(1, 1, two), view(1, 1, three), view(1, 1, four), whole).ok());
  EXPECT_EQ(whole, integers({1, 2, 3, 4}));

  RationalMatrix m = view(2, 2, whole);
  std::vector<Rational> column(2);
  // The arguments are first row, first column, row count and column count, so this takes column 1
  // over both rows.
  ASSERT_TRUE(block::extract_into(m, 0, 1, 2, 1, column).ok());
  EXPECT_EQ("second column: " + to_string(column[0]) + ", " + to_string(column[1]), "second column: 2/1, 4/1");

  std::vector<Rational> untouched = integers({7, 7});
  // Rows 1 to 2 run past the two rows of m. The next call does the same with the columns.
  EXPECT_EQ(block::extract_into(m, 1, 1, 2, 1, untouched).error(), Error::DimensionMismatch);
  EXPECT_EQ(untouched, integers({7, 7}));
  EXPECT_EQ(block::extract_into(m, 0, 1, 1, 2, untouched).error(), Error::DimensionMismatch);
  // The block fits here, but an output of 2 entries for a 1×1 block is refused: the length must
  // match exactly.
  EXPECT_EQ(block::extract_into(m, 0, 0, 1, 1, untouched).error(), Error::DimensionMismatch);
  // First column plus width does not fit a word. This has to be caught as an overflow, since a
  // wrapped sum of 0 would look like a valid end.
  EXPECT_EQ(block::extract_into(m, 1, SIZE_MAX, 1, 1, untouched).error(), Error::Overflow);
  EXPECT_EQ(untouched, integers({7, 7}));

  std::vector<Rational> none;
  // An empty block may start at the far corner, one past the last row and column, but row 3 below
  // is out of range even for an empty block.
  EXPECT_TRUE(block::extract_into(m, 2, 2, 0, 0, none).ok());
  EXPECT_TRUE(block::extract_into(m, 2, 0, 0, 2, none).ok());
  EXPECT_EQ(block::extract_into(m, 3, 0, 0, 0, none).error(), Error::DimensionMismatch);
}

TEST(Block, AssembleRefusesMismatchedBlocksBeforeWriting) {
  const auto data = integers({1, 2, 3, 4, 5, 6});
  RationalMatrix a = view(1, 2, data);  // 1×2
  RationalMatrix b = view(1, 1, data);  // 1×1
  RationalMatrix c = view(2, 2, data);  // 2×2
  RationalMatrix d = view(2, 1, data);  // 2×1
  RationalMatrix tall = view(2, 1, data);
  std::vector<Rational> out(9, Rational::ONE);
  ASSERT_TRUE(block::assemble(a, b, c, d, out).ok());
  // The top row joins (1, 2) and 1. The lower rows join (1, 2) with 1 and (3, 4) with 2.
  EXPECT_EQ(out, integers({1, 2, 1, 1, 2, 1, 3, 4, 2}));

  std::vector<Rational> kept(9, Rational::ONE);
  // In each of these calls one pair of neighbouring blocks disagrees, in the dimension noted
  // beside it.
  EXPECT_EQ(block::assemble(a, tall, c, d, kept).error(), Error::DimensionMismatch);  // rows of a and b
  EXPECT_EQ(block::assemble(a, b, c, b, kept).error(), Error::DimensionMismatch);     // rows of c and d
  EXPECT_EQ(block::assemble(a, b, d, tall, kept).error(), Error::DimensionMismatch);  // cols of a and c
  EXPECT_EQ(block::assemble(a, b, c, c, kept).error(), Error::DimensionMismatch);     // cols of b and d
  std::vector<Rational> short_out(8, Rational::ONE);
  EXPECT_EQ(block::assemble(a, b, c, d, short_out).error(), Error::DimensionMismatch);
  EXPECT_EQ(kept, std::vector<Rational>(9, Rational::ONE));
  EXPECT_EQ(short_out, std::vector<Rational>(8, Rational::ONE));

  // Sizes that do not fit a word, met only by empty views.
  const std::vector<Rational> none;
  // A size of SIZE_MAX × 0 has no entries, so the view needs no data, yet one more row makes the
  // sum of rows wrap. The output of 9 entries is wrong as well, but the overflow is reported.
  RationalMatrix all_rows = view(SIZE_MAX, 0, none);
  RationalMatrix one_row = view(1, 0, none);
  EXPECT_EQ(block::assemble(all_rows, all_rows, one_row, one_row, kept).error(), Error::Overflow);
  RationalMatrix all_cols = view(0, SIZE_MAX, none);
  RationalMatrix one_col = view(0, 1, none);
  EXPECT_EQ(block::assemble(all_cols, one_col, all_cols, one_col, kept).error(), Error::Overflow);
  RationalMatrix nothing = view(0, 0, none);
  std::vector<Rational> empty;
  EXPECT_TRUE(block::assemble(nothing, nothing, nothing, nothing, empty).ok());
}

// Assembling random blocks (some transposed) and extracting each block again
// gives back the original views entry by entry.
TEST(Block, ExtractInvertsAssemble) {
  oracle::Operands random(0x5eed0115);
  for (int round = 0; round < 300; ++round) {
    std::size_t top = random.below(4), bottom = random.below(4), left = random.below(4), right = random.below(4);
    auto da = random.rationals(top * left, 20), db = random.rationals(top * right, 20);
    auto dc = random.rationals(bottom * left, 20), dd = random.rationals(bottom * right, 20);
    // The data is laid out as left × top and then transposed, so the block is top × left again but
    // is read through a transposed view.
    RationalMatrix a = view(left, top, da).transpose();
    RationalMatrix b = view(top, right, db);
    RationalMatrix c = view(bottom, left, dc);
    RationalMatrix d = view(right, bottom, dd).transpose();
    std::vector<Rational> whole((top + bottom) * (left + right));
    ASSERT_TRUE(block::assemble(a, b, c, d, whole).ok());
    RationalMatrix m = view(top + bottom, left + right, whole);
    struct Part {
      const RationalMatrix& original;
      std::size_t row, col;
    };
    // The offsets repeat the layout: b starts after the left columns, c below the top rows, d
    // after both.
    for (const Part& part : {Part{a, 0, 0}, Part{b, 0, left}, Part{c, top, 0}, Part{d, top, left}}) {
      std::vector<Rational> copy(part.original.rows() * part.original.cols());
      ASSERT_TRUE(block::extract_into(m, part.row, part.col, part.original.rows(), part.original.cols(), copy).ok());
      for (std::size_t t = 0; t < copy.size(); ++t) {
        // Turns the row-major position into row and column. An empty block gives no pass through
        // the loop, so the division by the column count cannot meet zero.
        EXPECT_EQ(copy[t], *part.original.get(t / part.original.cols(), t % part.original.cols()));
      }
    }
  }
}

}  // namespace
}  // namespace quorvatrine
