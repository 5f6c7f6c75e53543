/*
 * Exercises matrix views over 64-bit integers and rationals held by the caller: symmetry, the
 * quadratic form xᵀAx, transposition, and a product written into a supplied buffer. Creating a
 * view checks its shape, and later operations return a result that holds either a value or an
 * error. Hand-worked cases fix the shape rules and the two failures, dimension mismatch and
 * overflow. The random test repeats the work in GMP and also predicts when the integer form has to
 * overflow.
 */
#include "matrix.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "exact.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;

// Gives row-major rationals with denominator 1. Tests keep the returned vector in a named local so
// that it outlives the views over it.
std::vector<Rational> integers(std::initializer_list<std::int64_t> values) {
  std::vector<Rational> out;
  for (std::int64_t v : values) out.push_back(Rational::from_integer(v));
  return out;
}

TEST(Matrix, IntegerView) {
  const std::vector<std::int64_t> data{2, 1, 1, 3};
  Matrix a = *Matrix::create(2, 2, data);
  EXPECT_EQ(a.rows(), 2u);
  EXPECT_EQ(a.cols(), 2u);
  EXPECT_EQ(std::vector<std::int64_t>(a.row(1)->begin(), a.row(1)->end()), (std::vector<std::int64_t>{1, 3}));
  // Index 2 is the first one past a 2 x 2 matrix. Lookups out of range give an empty result, not
  // an error value.
  EXPECT_FALSE(a.row(2));
  EXPECT_EQ(a.get(0, 1), 1);
  EXPECT_FALSE(a.get(2, 0));
  EXPECT_FALSE(a.get(0, 2));
  EXPECT_TRUE(a.is_symmetric());
  const std::vector<std::int64_t> x{1, 2}, short_x{1};
  // A x = (2 + 2, 1 + 6) = (4, 7), and x·(4, 7) = 4 + 14 = 18.
  EXPECT_EQ(*a.quadratic(x), 18);
  EXPECT_EQ(a.quadratic(short_x).error(), Error::DimensionMismatch);
  // A 2 x 3 shape needs 6 entries and data has 4. The shape after it would need 2^66, more than a
  // 64-bit size can count.
  EXPECT_EQ(Matrix::create(2, 3, data).error(), Error::DimensionMismatch);
  // The size product is checked before the length.
  EXPECT_EQ(Matrix::create(std::size_t{1} << 33, std::size_t{1} << 33, data).error(), Error::Overflow);

  const std::vector<std::int64_t> none;
  // The 0 x 0 matrix is valid: it has no pair of entries that could differ, and its form is the
  // empty sum.
  Matrix empty = *Matrix::create(0, 0, none);
  EXPECT_TRUE(empty.is_symmetric());
  EXPECT_EQ(*empty.quadratic(none), 0);
  // A matrix that is not square counts as not symmetric, without an error.
  EXPECT_FALSE((*Matrix::create(1, 2, std::span(data).first(2))).is_symmetric());
  EXPECT_FALSE((*Matrix::create(2, 2, std::vector<std::int64_t>{0, 1, 2, 0})).is_symmetric());

  // A row sum passes 2^127 although each product fits.
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  // Each product is a little below 2^126, so two still fit under 2^127 and the third pushes the
  // row sum over.
  const std::vector<std::int64_t> bigs{big, big, big, big, big, big, big, big, big};
  EXPECT_EQ((*Matrix::create(3, 3, bigs)).quadratic(std::span(bigs).first(3)).error(), Error::Overflow);
}

TEST(Matrix, RationalViewTransposeAndQuadratic) {
  const auto data = integers({1, 2, 3, 4});
  RationalMatrix a = *RationalMatrix::create(2, 2, data);
  EXPECT_FALSE(a.is_symmetric());
  // Entry (0, 1) of the transpose reads entry (1, 0) of the data, which is 3.
  EXPECT_EQ(a.transpose().get(0, 1), q64(3));
  EXPECT_EQ(a.transpose().transpose().get(1, 0), a.get(1, 0));
  const auto ones = integers({1, 1});
  // With x = (1, 1) the form is the sum of the entries, 1 + 2 + 3 + 4 = 10. The matrix has to be
  // square but not symmetric.
  EXPECT_EQ(*a.quadratic(ones), q64(10));
  EXPECT_EQ(a.quadratic(std::span(ones).first(1)).error(), Error::DimensionMismatch);
  EXPECT_EQ(RationalMatrix::create(2, 3, data).error(), Error::DimensionMismatch);

  // A 2×3 view is 3×2 once transposed, and its entries follow.
  const auto wide = integers({1, 2, 3, 4, 5, 6});
  RationalMatrix tall = (*RationalMatrix::create(2, 3, wide)).transpose();
  EXPECT_EQ(tall.rows(), 3u);
  EXPECT_EQ(tall.cols(), 2u);
  // Transposed (2, 1) reads stored (1, 2) = 6, and (2, 0) reads stored (0, 2) = 3. Bounds follow
  // the new shape, so column 2 no longer exists.
  EXPECT_EQ(tall.get(2, 1), q64(6));
  EXPECT_EQ(tall.get(2, 0), q64(3));
  EXPECT_FALSE(tall.get(0, 2));
  // The vector matches the 2 columns, so it is the 3 x 2 shape that is refused.
  EXPECT_EQ(tall.quadratic(ones).error(), Error::DimensionMismatch);

  const std::vector<Rational> none;
  EXPECT_EQ(*(*RationalMatrix::create(0, 0, none)).quadratic(none), Rational::ZERO);
  const std::vector<Rational> tiny{q64(1, 10000000000)};
  // The result would be 1/10^30, and a 64-bit denominator cannot hold 10^30.
  EXPECT_EQ((*RationalMatrix::create(1, 1, tiny)).quadratic(tiny).error(), Error::Overflow);
}

TEST(Matrix, MulIntoWritesTheProductOrLeavesOutAlone) {
  const auto a_data = integers({1, 2, 3, 4});
  const auto b_data = integers({2, 0, 1, 3});
  RationalMatrix a = *RationalMatrix::create(2, 2, a_data);
  RationalMatrix b = *RationalMatrix::create(2, 2, b_data);
  std::vector<Rational> out(4);
  // Row 0 is 1·2 + 2·1 = 4 and 1·0 + 2·3 = 6; row 1 is 3·2 + 4·1 = 10 and 3·0 + 4·3 = 12.
  ASSERT_TRUE(a.mul_into(b, out).ok());
  EXPECT_EQ(out, integers({4, 6, 10, 12}));
  auto row_text = [&](std::size_t r) {
    std::string text = "[";
    text.append(to_string(out[2 * r])).append(", ").append(to_string(out[2 * r + 1])).append("]");
    return text;
  };
  EXPECT_EQ(row_text(0), "[4/1, 6/1]");
  EXPECT_EQ(row_text(1), "[10/1, 12/1]");

  // The sevens mark entries that were not written. The length is compared before the first write,
  // so all three survive.
  std::vector<Rational> three(3, q64(7));
  EXPECT_EQ(a.mul_into(b, three).error(), Error::DimensionMismatch);
  EXPECT_EQ(three, std::vector<Rational>(3, q64(7)));

  const auto unit = integers({1});
  RationalMatrix one = *RationalMatrix::create(1, 1, unit);
  std::vector<Rational> two(2, q64(7));
  // A buffer that is too long is refused as well; the output must have exactly rows times columns
  // entries.
  EXPECT_EQ(one.mul_into(one, two).error(), Error::DimensionMismatch);
  EXPECT_EQ(two, std::vector<Rational>(2, q64(7)));
  std::vector<Rational> single(1, q64(7));
  ASSERT_TRUE(one.mul_into(one, single).ok());
  EXPECT_EQ(single[0], Rational::ONE);

  EXPECT_EQ(a.mul_into(*RationalMatrix::create(1, 1, unit), single).error(), Error::DimensionMismatch);

  // Inner dimension 0: every entry becomes zero.
  const std::vector<Rational> none;
  // The product of 2 x 0 and 0 x 3 still has 6 entries, each an empty sum, so the sevens must be
  // overwritten and not skipped.
  std::vector<Rational> zeros(6, q64(7));
  ASSERT_TRUE((*RationalMatrix::create(2, 0, none)).mul_into(*RationalMatrix::create(0, 3, none), zeros).ok());
  EXPECT_EQ(zeros, std::vector<Rational>(6, Rational::ZERO));
  // An empty product fits no slice but the empty one, whatever its shape.
  EXPECT_EQ((*RationalMatrix::create(std::size_t{1} << 40, 0, none))
                .mul_into(*RationalMatrix::create(0, std::size_t{1} << 40, none), zeros)
                .error(),
            Error::Overflow);
}

TEST(Matrix, MulIntoKeepsTheEntriesCompletedBeforeAnOverflow) {
  const std::vector<Rational> row{Rational::ONE, Rational::from_integer(std::numeric_limits<std::int64_t>::max())};
  const auto diagonal = integers({1, 0, 0, 2});
  RationalMatrix a = *RationalMatrix::create(1, 2, row);
  std::vector<Rational> out(2, q64(7));
  // Entry 0 is 1·1 + max·0 = 1 and is stored. Entry 1 needs max·2, which does not fit. Unlike a
  // length error, an overflow can therefore leave out partly updated.
  EXPECT_EQ(a.mul_into(*RationalMatrix::create(2, 2, diagonal), out).error(), Error::Overflow);
  EXPECT_EQ(out[0], Rational::ONE);
  EXPECT_EQ(out[1], q64(7));
}

// Products of random (also transposed) views against GMP.
TEST(Matrix, ProductsAndQuadraticsAgreeWithGmp) {
  oracle::Operands random(0x5eed0114);
  for (int round = 0; round < 400; ++round) {
    // The inner dimension k may be 0, which brings in products made of empty sums.
    std::size_t m = 1 + random.below(4), k = random.below(4), n = 1 + random.below(4);
    auto a_data = random.rationals(m * k, 10);
    auto b_data = random.rationals(k * n, 10);
    // Store A as k×m and present its transpose half of the time.
    bool flip = round % 2 == 1;
    // Either way a reads as m x k, so the checks below need not know about flip. The transposed
    // half makes mul_into follow the view's indexing and not the storage order.
    RationalMatrix a = flip ? (*RationalMatrix::create(k, m, a_data)).transpose() : *RationalMatrix::create(m, k, a_data);
    RationalMatrix b = *RationalMatrix::create(k, n, b_data);
    std::vector<Rational> out(m * n);
    ASSERT_TRUE(a.mul_into(b, out).ok());
    for (std::size_t r = 0; r < m; ++r) {
      for (std::size_t c = 0; c < n; ++c) {
        mpq_class sum = 0;
        for (std::size_t t = 0; t < k; ++t) sum += oracle::to_mpq(*a.get(r, t)) * oracle::to_mpq(*b.get(t, c));
        EXPECT_EQ(oracle::to_rational(sum), out[r * n + c]);
      }
    }

    auto square = random.rationals(m * m, 8);
    auto x = random.rationals(m, 8);
    RationalMatrix s = *RationalMatrix::create(m, m, square);
    mpq_class energy = 0;
    for (std::size_t i = 0; i < m; ++i) {
      // The sum runs over ordered pairs, so s(i, j) and s(j, i) both count and s need not be
      // symmetric.
      for (std::size_t j = 0; j < m; ++j) energy += oracle::to_mpq(x[i]) * oracle::to_mpq(*s.get(i, j)) * oracle::to_mpq(x[j]);
    }
    EXPECT_EQ(oracle::to_rational(energy), *s.quadratic(x));

    auto ints = random.integers(m * m, 62);
    auto xi = random.integers(m, 62);
    Matrix si = *Matrix::create(m, m, ints);
    mpz_class total = 0;
    // Tracks whether each intermediate value fits i128: the growing row sum, that sum times x[i],
    // and the running total. A partial sum that overflows is an error even if later terms would
    // bring the total back into range.
    bool fits = true;
    for (std::size_t i = 0; i < m && fits; ++i) {
      mpz_class row_sum = 0;
      for (std::size_t j = 0; j < m && fits; ++j) {
        // GMP's integer class converts from long but not from long long, hence the casts; they
        // keep the value where long has 64 bits.
        row_sum += mpz_class(static_cast<long>(ints[i * m + j])) * static_cast<long>(xi[j]);
        fits = oracle::to_i128(row_sum).has_value();
      }
      mpz_class term = row_sum * static_cast<long>(xi[i]);
      total += term;
      fits = fits && oracle::to_i128(term) && oracle::to_i128(total);
    }
    auto got = si.quadratic(xi);
    // The form must fail exactly when the replay met a value that does not fit. total may be
    // incomplete otherwise, so it is compared only when fits holds.
    ASSERT_EQ(got.ok(), fits);
    if (fits) {
      EXPECT_EQ(oracle::to_i128(total), *got);
    }
  }
}

}  // namespace
}  // namespace quorvatrine
