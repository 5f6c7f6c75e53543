/*
 * Tests two operations on polynomials stored as coefficient lists, lowest power first:
 * re-expansion about another point and multiplication. The length of the output decides how many
 * terms are kept, and a coefficient that does not fit is reported as Overflow.
 */
#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "jets.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Poly = std::vector<Rational128>;

TEST(TaylorShift, ReexpandsAboutThePointCutToTheOutputLength) {
  const Poly p = {q(1), q(2), q(3)};
  Poly three(3), two(2), copy(3);
  // For 1 + 2x + 3x² about 1 the coefficients are 1 + 2 + 3 = 6, 2 + 2·3 = 8 and 3.
  ASSERT_TRUE(jets::taylor_shift_into(p, q(1), three).ok());
  EXPECT_EQ(three, (Poly{q(6), q(8), q(3)}));
  ASSERT_TRUE(jets::taylor_shift_into(p, q(1), two).ok());
  EXPECT_EQ(two, (Poly{q(6), q(8)}));
  ASSERT_TRUE(jets::taylor_shift_into(p, q(0), copy).ok());
  EXPECT_EQ(copy, p);

  // Longer outputs get zeros; zero and empty inputs give zeros; an empty
  // output computes nothing.
  Poly five(5, q(7));
  ASSERT_TRUE(jets::taylor_shift_into(Poly{q(0), q(1), q(0)}, q(-1, 2), five).ok());
  EXPECT_EQ(five, (Poly{q(-1, 2), q(1), q(0), q(0), q(0)}));
  Poly zeros(2, q(7));
  ASSERT_TRUE(jets::taylor_shift_into(Poly{q(0), q(0)}, q(3), zeros).ok());
  EXPECT_EQ(zeros, (Poly{q(0), q(0)}));
  ASSERT_TRUE(jets::taylor_shift_into(Poly{q(0), q(1)}, q(I128_MAX), {}).ok());

  Poly out(2);
  // The constant term is 1 + M + M² with M = I128_MAX, which leaves 128 bits.
  EXPECT_EQ(jets::taylor_shift_into(Poly{q(1), q(1), q(1)}, q(I128_MAX), out).error(), WideError::Overflow);
}

TEST(TruncatedProduct, KeepsTheLowTermsOfTheProduct) {
  const Poly one_plus_x = {q(1), q(1)};
  Poly two(2), four(4, q(9));
  ASSERT_TRUE(jets::truncated_product_into(one_plus_x, one_plus_x, two).ok());
  EXPECT_EQ(two, (Poly{q(1), q(2)}));
  // The product has three terms, so the last 9 must be overwritten with zero.
  ASSERT_TRUE(jets::truncated_product_into(one_plus_x, one_plus_x, four).ok());
  EXPECT_EQ(four, (Poly{q(1), q(2), q(1), q(0)}));
  ASSERT_TRUE(jets::truncated_product_into(one_plus_x, one_plus_x, {}).ok());

  // Products beyond the output are never formed.
  Poly low(1);
  ASSERT_TRUE(jets::truncated_product_into(Poly{q(2), q(I128_MAX)}, Poly{q(3), q(I128_MAX)}, low).ok());
  EXPECT_EQ(low, (Poly{q(6)}));
  // With two places the x term needs 2M + 3M for M = I128_MAX, which does not fit.
  EXPECT_EQ(jets::truncated_product_into(Poly{q(2), q(I128_MAX)}, Poly{q(3), q(I128_MAX)}, two).error(),
            WideError::Overflow);
}

}  // namespace
}  // namespace quorvatrine
