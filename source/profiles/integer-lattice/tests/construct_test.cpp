/*
 * Pins the Smith and Hermite constructions and their replay checks to small matrices with known
 * answers. The construction tests fill caller storage from a matrix under a work limit and compare
 * the transforms and the form entry by entry; a limit at the needed count and one just below it
 * fix the exact number of operations. The replay tests hand a certificate to verify, where a wrong
 * shape is an error and a false claim is a successful call with an empty result. Smith storage
 * starts as zeros, so its certificate passes only after construction has filled it.
 */
#include <gtest/gtest.h>

#include "integer_lattice/construct.hpp"
#include "lattice_fixtures.hpp"
#include "printing.hpp"

namespace quorvatrine::integer_lattice {
namespace {

using testing::flat;
using testing::HermiteStorage;
using testing::matrix;
using testing::SmithStorage;
using testing::text;

constexpr std::uint64_t LIMIT = 10000;

TEST(SmithConstruction, DiagonalExampleTakesSixOperations) {
  auto a = matrix({{2, 0}, {0, 3}});
  SmithStorage s(2, 2);
  auto rank = construct::smith_certificate(a.view(), s.scratch(), s.work, LIMIT);
  ASSERT_TRUE(rank.ok());
  EXPECT_EQ(*rank, 2u);
  // 2 does not divide 3, so the input is diagonal but no Smith form; 1 and 6 have the same
  // product, and 1 divides 6.
  EXPECT_EQ(s.diagonal, (std::vector<i128>{1, 6}));
  // left * a * right is the diagonal matrix: left * a = (2 3; 6 6), and times right that is (1 0;
  // 0 6).
  EXPECT_EQ(s.left, flat({{1, 1}, {3, 2}}));
  EXPECT_EQ(s.left_inverse, flat({{-2, 1}, {3, -1}}));
  EXPECT_EQ(s.right, flat({{-1, 3}, {1, -2}}));
  EXPECT_EQ(s.right_inverse, flat({{2, 3}, {1, 1}}));
  EXPECT_EQ(s.work, flat({{1, 0}, {0, 6}}));

  // Six operations pass and five do not, each run on fresh storage, so the count is exactly six.
  SmithStorage exact(2, 2);
  EXPECT_TRUE(construct::smith_certificate(a.view(), exact.scratch(), exact.work, 6).ok());
  SmithStorage short_of_one(2, 2);
  auto failed = construct::smith_certificate(a.view(), short_of_one.scratch(), short_of_one.work, 5);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(text(failed.error()), "WorkLimit");
}

TEST(SmithConstruction, SmallCases) {
  {
    auto a = matrix({{-6}});
    SmithStorage s(1, 1);
    // One operation is enough here, the sign change recorded as -1 in left: -1 * -6 * 1 = 6.
    ASSERT_TRUE(construct::smith_certificate(a.view(), s.scratch(), s.work, 1).ok());
    EXPECT_EQ(s.diagonal, (std::vector<i128>{6}));
    EXPECT_EQ(s.left, (std::vector<i128>{-1}));
    EXPECT_EQ(s.right, (std::vector<i128>{1}));
    SmithStorage none(1, 1);
    EXPECT_EQ(text(construct::smith_certificate(a.view(), none.scratch(), none.work, 0).error()), "WorkLimit");
  }
  {
    auto zero = matrix({{0, 0, 0}, {0, 0, 0}});
    SmithStorage s(2, 3);
    auto rank = construct::smith_certificate(zero.view(), s.scratch(), s.work, 0);
    ASSERT_TRUE(rank.ok());
    EXPECT_EQ(*rank, 0u);
    EXPECT_EQ(s.diagonal, (std::vector<i128>{0, 0}));
    EXPECT_EQ(s.right, flat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  }
  // With no rows or no columns the diagonal has min(m, n) = 0 entries, and rank 0 is a success,
  // not a shape error.
  for (auto [m, n] : {std::pair<std::size_t, std::size_t>{0, 3}, {2, 0}}) {
    testing::OwnedMatrix empty{{}, m, n};
    SmithStorage s(m, n);
    auto rank = construct::smith_certificate(empty.view(), s.scratch(), s.work, 0);
    ASSERT_TRUE(rank.ok());
    EXPECT_EQ(*rank, 0u);
    EXPECT_TRUE(s.diagonal.empty());
  }
}

TEST(SmithConstruction, ShapeChecksInOrderBeforeAnyWrite) {
  auto a = matrix({{1, 2}, {3, 4}});
  SmithStorage s(2, 2);
  std::vector<i128> short_left(3, 7);
  auto scratch = s.scratch();
  scratch.left = short_left;
  EXPECT_EQ(text(construct::smith_certificate(a.view(), scratch, s.work, LIMIT).error()),
            "Lattice(DimensionMismatch)");
  EXPECT_EQ(short_left, std::vector<i128>(3, 7));
  // Five entries for a 2 x 2 matrix: a buffer that is too long is refused as well as one that is
  // too short.
  std::vector<i128> long_work(5);
  EXPECT_EQ(text(construct::smith_certificate(a.view(), s.scratch(), long_work, LIMIT).error()),
            "Lattice(DimensionMismatch)");
  std::vector<i128> wrong_diagonal(1);
  scratch = s.scratch();
  scratch.diagonal = wrong_diagonal;
  EXPECT_EQ(text(construct::smith_certificate(a.view(), scratch, s.work, LIMIT).error()),
            "Lattice(DimensionMismatch)");
}

TEST(SmithConstruction, OverflowIsCapacity) {
  // -2^127 would need the diagonal entry 2^127, one more than the largest signed 128-bit value.
  auto a = matrix({{I128_MIN}});
  SmithStorage s(1, 1);
  EXPECT_EQ(text(construct::smith_certificate(a.view(), s.scratch(), s.work, LIMIT).error()), "Lattice(Capacity)");
  // The entries have gcd 1, so the second diagonal entry would be the magnitude of the
  // determinant, 3 * (2^127 - 1) - 2, which does not fit.
  auto wide = matrix({{2, I128_MAX}, {3, 1}});
  SmithStorage t(2, 2);
  EXPECT_EQ(text(construct::smith_certificate(wide.view(), t.scratch(), t.work, LIMIT).error()),
            "Lattice(Capacity)");
}

TEST(ElementaryOperations, InverseAndFailures) {
  EXPECT_EQ(text(ElementaryOperation::swap(0, 2)), "Swap { first: 0, second: 2 }");
  EXPECT_EQ(text(ElementaryOperation::negate(1)), "Negate { index: 1 }");
  EXPECT_EQ(text(ElementaryOperation::add_multiple(1, 0, -3)), "AddMultiple { target: 1, source: 0, multiplier: -3 }");
  std::vector<i128> m = flat({{1, 2}, {3, 4}});
  ASSERT_TRUE(apply_operation(m, 2, 2, OperationSide::Columns, ElementaryOperation::add_multiple(1, 0, 2)).ok());
  // On the column side the multiple is subtracted: column 1 loses twice column 0, so 2 - 2 * 1 = 0
  // and 4 - 2 * 3 = -2.
  EXPECT_EQ(m, flat({{1, 0}, {3, -2}}));
  std::vector<i128> n = {I128_MIN, 5};
  EXPECT_EQ(apply_operation(n, 1, 2, OperationSide::Rows, ElementaryOperation::negate(0)).error(),
            LatticeError::Capacity);
  std::vector<i128> p = {5, I128_MIN};
  auto failed = apply_operation(p, 1, 2, OperationSide::Rows, ElementaryOperation::negate(0));
  EXPECT_EQ(failed.error(), LatticeError::Capacity);
  EXPECT_EQ(p[0], -5);  // entries changed before the failure stay changed
}

TEST(SmithReplay, RejectionsAndShapes) {
  auto a = matrix({{2, 0}, {0, 3}});
  SmithStorage s(2, 2);
  ASSERT_TRUE(construct::smith_certificate(a.view(), s.scratch(), s.work, LIMIT).ok());
  std::vector<i128> scratch(4);
  auto verified = s.certificate().verify(a.view(), scratch);
  ASSERT_TRUE(verified.ok());
  ASSERT_TRUE(verified->has_value());
  EXPECT_EQ((*verified)->rank, 2u);

  SmithStorage bad = s;
  bad.diagonal = {2, 3};
  EXPECT_FALSE(bad.certificate().verify(a.view(), scratch)->has_value());
  // The product equation holds trivially here, 0 * a * 0 = 0, so the rejection has to come from
  // the transforms not being invertible.
  SmithStorage zeros(2, 2);
  EXPECT_FALSE(zeros.certificate().verify(a.view(), scratch)->has_value());  // (0, 0) with zero transforms

  auto wide = matrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  SmithStorage three(3, 3);
  ASSERT_TRUE(construct::smith_certificate(wide.view(), three.scratch(), three.work, LIMIT).ok());
  // 0 divides only 0, so the 2 after it breaks the divisibility chain; the diagonal does not match
  // the identity matrix either.
  three.diagonal = {6, 0, 2};
  std::vector<i128> nine(9);
  EXPECT_FALSE(three.certificate().verify(wide.view(), nine)->has_value());

  std::vector<i128> long_scratch(5);
  EXPECT_EQ(s.certificate().verify(a.view(), long_scratch).error(), LatticeError::DimensionMismatch);
}

TEST(HermiteConstruction, Examples) {
  struct Case {
    testing::OwnedMatrix a;
    std::size_t rank;
    std::vector<i128> form;
    std::vector<i128> left;
    // The exact operation count: it is passed as the limit, and one less has to fail.
    std::uint64_t operations;
  };
  std::vector<Case> cases = {
      {matrix({{4, 6}, {6, 9}}), 1, flat({{2, 3}, {0, 0}}), flat({{-1, 1}, {3, -2}}), 3},
      {matrix({{3, 1}, {5, 2}}), 2, flat({{1, 0}, {0, 1}}), flat({{2, -1}, {-5, 3}}), 5},
      {matrix({{0, 5}, {0, -3}}), 1, flat({{0, 1}, {0, 0}}), {}, 7},
      {matrix({{2, 0}, {0, 3}}), 2, flat({{2, 0}, {0, 3}}), flat({{1, 0}, {0, 1}}), 0},
  };
  for (const Case& c : cases) {
    HermiteStorage h(2, 2);
    auto rank = construct::hermite_certificate(c.a.view(), h.scratch(), h.form, c.operations);
    ASSERT_TRUE(rank.ok()) << text(rank.error());
    EXPECT_EQ(*rank, c.rank);
    EXPECT_EQ(h.form, c.form);
    // An empty left means the case does not pin the transform; the replay below still runs on it.
    if (!c.left.empty()) {
      EXPECT_EQ(h.left, c.left);
    }
    auto replay = h.certificate().verify(c.a.view());
    ASSERT_TRUE(replay.ok());
    EXPECT_EQ(*replay, std::optional<std::size_t>(c.rank));
    // Zero is left out because 0 - 1 would wrap to the largest unsigned limit.
    if (c.operations > 0) {
      HermiteStorage short_of_one(2, 2);
      EXPECT_EQ(text(construct::hermite_certificate(c.a.view(), short_of_one.scratch(), short_of_one.form,
                                                    c.operations - 1)
                         .error()),
                "WorkLimit");
    }
  }
  EXPECT_EQ(cases[0].a.data, flat({{4, 6}, {6, 9}}));
  HermiteStorage h(2, 2);
  ASSERT_TRUE(construct::hermite_certificate(cases[0].a.view(), h.scratch(), h.form, LIMIT).ok());
  EXPECT_EQ(h.left_inverse, flat({{2, 1}, {3, 1}}));
}

TEST(HermiteReplay, RejectsFormsOutsideNormalForm) {
  auto identity = flat({{1, 0}, {0, 1}});
  // With identity transforms, L A = H holds whenever form and a are equal, so those cases can be
  // rejected only for breaking the normal form.
  auto replay = [&](std::vector<i128> form, std::vector<i128> a) {
    testing::OwnedMatrix matrix_a{a, 2, 2};
    HermiteCertificate c{IntegerMatrix{identity, 2, 2}, IntegerMatrix{identity, 2, 2}, IntegerMatrix{form, 2, 2}};
    return c.verify(matrix_a.view());
  };
  EXPECT_FALSE(replay(flat({{1, 5}, {0, 3}}), flat({{1, 5}, {0, 3}}))->has_value());    // 5 above pivot 3
  EXPECT_FALSE(replay(flat({{1, -1}, {0, 3}}), flat({{1, -1}, {0, 3}}))->has_value());  // -1 above pivot 3
  EXPECT_FALSE(replay(flat({{0, 0}, {0, 3}}), flat({{0, 0}, {0, 3}}))->has_value());    // zero row first
  EXPECT_FALSE(replay(flat({{1, 0}, {2, 0}}), flat({{1, 0}, {2, 0}}))->has_value());    // same column
  EXPECT_FALSE(replay(flat({{0, 1}, {1, 0}}), flat({{0, 1}, {1, 0}}))->has_value());    // decreasing
  EXPECT_FALSE(replay(flat({{-1, 0}, {0, 1}}), flat({{-1, 0}, {0, 1}}))->has_value());  // negative pivot
  // An entry above a pivot has to lie in 0 .. pivot - 1, so 2 passes above 3.
  EXPECT_EQ(*replay(flat({{1, 2}, {0, 3}}), flat({{1, 2}, {0, 3}})), std::optional<std::size_t>(2));
  EXPECT_FALSE(replay(flat({{1, 2}, {0, 3}}), flat({{1, 2}, {0, 4}}))->has_value());  // L A != H

  std::vector<i128> tall(6);
  auto a = matrix({{1, 0}, {0, 1}});
  HermiteCertificate c{IntegerMatrix{identity, 2, 2}, IntegerMatrix{identity, 2, 2}, IntegerMatrix{tall, 3, 2}};
  EXPECT_EQ(c.verify(a.view()).error(), LatticeError::DimensionMismatch);
}

}  // namespace
}  // namespace quorvatrine::integer_lattice
