#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"
#include "solve.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;

TEST(LuFactor, PivotsOnTheFirstNonzeroEntryAndReportsSingularity) {
  EXPECT_TRUE(*solve::lu_factor_into({}, {}));

  std::vector<Rational128> swap = {q(0), q(1), q(3), q(0)};
  std::vector<std::size_t> permutation(2);
  EXPECT_TRUE(*solve::lu_factor_into(swap, permutation));
  EXPECT_EQ(permutation, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(swap, (std::vector<Rational128>{q(3), q(0), q(0), q(1)}));

  // The pivot is the first nonzero entry, not the largest: 1 over 5.
  std::vector<Rational128> first = {q(1), q(2), q(5), q(4)};
  EXPECT_TRUE(*solve::lu_factor_into(first, permutation));
  EXPECT_EQ(permutation, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(first, (std::vector<Rational128>{q(1), q(2), q(5), q(-6)}));

  std::vector<Rational128> zero_column = {q(0), q(1), q(0), q(2)};
  EXPECT_FALSE(*solve::lu_factor_into(zero_column, permutation));
  std::vector<Rational128> dependent = {q(1), q(2), q(2), q(4)};
  EXPECT_FALSE(*solve::lu_factor_into(dependent, permutation));

  std::vector<Rational128> short_block(3);
  EXPECT_EQ(solve::lu_factor_into(short_block, permutation).error(), WideError::DimensionMismatch);
  std::vector<Rational128> huge = {q(1), q(I128_MAX), q(2), q(0)};
  EXPECT_EQ(solve::lu_factor_into(huge, permutation).error(), WideError::Overflow);
}

TEST(LuSolve, ChecksLengthsAndSolvesThroughThePermutation) {
  std::vector<Rational128> out;
  EXPECT_TRUE(solve::lu_solve_into({}, {}, {}, out).ok());

  std::vector<Rational128> block = {q(0), q(1), q(3), q(0)};
  std::vector<std::size_t> permutation(2);
  ASSERT_TRUE(*solve::lu_factor_into(block, permutation));
  const std::vector<Rational128> rhs = {q(5), q(7)};
  out.resize(2);
  ASSERT_TRUE(solve::lu_solve_into(block, permutation, rhs, out).ok());
  // [[0, 1], [3, 0]] z = (5, 7): z = (7/3, 5).
  EXPECT_EQ(out, (std::vector<Rational128>{q(7, 3), q(5)}));

  std::vector<Rational128> one(1);
  EXPECT_EQ(solve::lu_solve_into(block, permutation, rhs, one).error(), WideError::DimensionMismatch);
  EXPECT_EQ(solve::lu_solve_into(block, permutation, std::span(rhs).first(1), out).error(),
            WideError::DimensionMismatch);
  EXPECT_EQ(solve::lu_solve_into(std::span(block).first(3), permutation, rhs, out).error(),
            WideError::DimensionMismatch);
  const std::vector<Rational128> singular = {q(1), q(0), q(0), q(0)};
  const std::vector<std::size_t> identity = {0, 1};
  EXPECT_EQ(solve::lu_solve_into(singular, identity, rhs, out).error(), WideError::DivisionByZero);
}

TEST(LuSolve, RandomSystemsSatisfyAxEqualsB) {
  std::mt19937_64 engine(1116);
  int solved = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t n = 1 + engine() % 12;
    std::vector<Rational128> a(n * n), b(n);
    for (auto& x : a) {
      // Sparse enough to exercise the pivot search.
      x = engine() % 3 == 0 ? Rational128::ZERO
                            : q(static_cast<i128>(engine() % 11) - 5, static_cast<i128>(engine() % 3) + 1);
    }
    for (auto& x : b) x = q(static_cast<i128>(engine() % 21) - 10, static_cast<i128>(engine() % 4) + 1);
    std::vector<Rational128> lu = a;
    std::vector<std::size_t> permutation(n);
    auto factored = solve::lu_factor_into(lu, permutation);
    ASSERT_TRUE(factored.ok()) << debug_text(factored.error());
    if (!*factored) continue;
    std::vector<Rational128> x(n);
    auto done = solve::lu_solve_into(lu, permutation, b, x);
    ASSERT_TRUE(done.ok()) << debug_text(done.error());
    oracle::Q sum, term;
    for (std::size_t i = 0; i < n; ++i) {
      mpq_set_ui(sum.get(), 0, 1);
      for (std::size_t j = 0; j < n; ++j) {
        mpq_mul(term.get(), oracle::Q(a[i * n + j]).get(), oracle::Q(x[j]).get());
        mpq_add(sum.get(), sum.get(), term.get());
      }
      ASSERT_TRUE(sum == oracle::Q(b[i])) << "trial " << trial << " row " << i;
    }
    ++solved;
  }
  EXPECT_GT(solved, 50);
}

}  // namespace
}  // namespace quorvatrine
