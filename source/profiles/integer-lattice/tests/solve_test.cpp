/*
 * Checks solving A x = b through a Smith certificate U A V = D: form U b, divide each entry by its
 * diagonal entry to get y, then set x = V y. The modular solver does the same per entry but
 * returns residue classes for y, which a separate check turns into x. Where an entry cannot be
 * divided, the matching row of U serves as a witness that can be checked against A and b alone.
 * Certificates are constructed and verified before they are used, except where a test assembles
 * the verified form by hand.
 */
#include <gtest/gtest.h>

#include "integer_lattice/construct.hpp"
#include "integer_lattice/lattice.hpp"
#include "lattice_fixtures.hpp"
#include "printing.hpp"

namespace quorvatrine::integer_lattice {
namespace {

using testing::flat;
using testing::matrix;
using testing::SmithStorage;

// A = diag(2, 3); the certificate built for it has diagonal (1, 6),
// U = [[1, 1], [3, 2]] and V = [[-1, 3], [1, -2]].
class DiagonalSystem : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can rely on verified.
  // The certificate is a temporary, but its matrices view the buffers in storage, which must stay
  // unchanged afterwards.
  void SetUp() override {
    ASSERT_TRUE(construct::smith_certificate(a.view(), storage.scratch(), storage.work, 10000).ok());
    auto result = storage.certificate().verify(a.view(), scratch);
    ASSERT_TRUE(result.ok() && result->has_value());
    verified = **result;
  }
  testing::OwnedMatrix a = matrix({{2, 0}, {0, 3}});
  SmithStorage storage{2, 2};
  std::vector<i128> scratch = std::vector<i128>(4);
  VerifiedSmith verified;
};

TEST_F(DiagonalSystem, IntegerSolve) {
  std::vector<i128> x(2), y(2);
  std::vector<i128> b = {2, 3};
  // U b = (5, 12), so y = (5 / 1, 12 / 6) = (5, 2) and x = (-5 + 6, 5 - 4) = (1, 1).
  EXPECT_EQ(*SmithCertificate::solve_into(verified, b, x, y), SmithSolution::solved());
  EXPECT_EQ(y, (std::vector<i128>{5, 2}));
  EXPECT_EQ(x, (std::vector<i128>{1, 1}));

  std::vector<i128> x2(2, 9), y2(2, 9);
  std::vector<i128> b2 = {1, 0};
  // U b = (1, 3), and 3 is not a multiple of 6: the answer names row 1, the value and the divisor.
  // The first y entry is already written by then, while x is untouched.
  EXPECT_EQ(*SmithCertificate::solve_into(verified, b2, x2, y2), SmithSolution::incompatible(1, 3, 6));
  EXPECT_EQ(y2, (std::vector<i128>{1, 9}));
  EXPECT_EQ(x2, (std::vector<i128>{9, 9}));
  // Row 1 of U. It gives (3, 2) A = (6, 6), a multiple of 6, but (3, 2) b = 3, which is not, so no
  // integer x exists. With divisor 1 the value 3 is divisible as well and nothing is proved.
  std::vector<i128> witness = {3, 2};
  EXPECT_TRUE(*verify_incompatibility(a.view(), b2, witness, 6));
  EXPECT_FALSE(*verify_incompatibility(a.view(), b2, witness, 1));
  EXPECT_FALSE(*verify_incompatibility(a.view(), b2, witness, -3));
  EXPECT_FALSE(*verify_incompatibility(a.view(), b2, witness, 0));  // (3, 2) A is not zero
  std::vector<i128> short_b = {1};
  EXPECT_EQ(SmithCertificate::solve_into(verified, short_b, x, y).error(), LatticeError::DimensionMismatch);
}

TEST_F(DiagonalSystem, ModularSolve) {
  std::vector<ResidueClass> classes(2);
  std::vector<i128> b = {1, 0};
  EXPECT_EQ(*SmithCertificate::solve_modulo_into(verified, b, 5, classes), ModularSolution::solved());
  // Each class is residue, modulus and number of solutions below the full modulus. The second
  // entry solves 6 y = 3 modulo 5, so y = 3.
  EXPECT_EQ(classes, (std::vector<ResidueClass>{{1, 5, 1}, {3, 5, 1}}));
  std::vector<u128> residues = {1, 3}, x(2);
  // Maps the residues through V: (-1 + 9, 1 - 6) = (8, -5), which is (3, 0) modulo 5. Then A x =
  // (6, 0) = (1, 0), as b asks.
  EXPECT_TRUE(*verify_modular_solution(verified, residues, 5, x));
  EXPECT_TRUE(x[0] == 3 && x[1] == 0);

  std::vector<ResidueClass> four(2);
  // 6 y = 3 modulo 4 needs gcd(6, 4) = 2 to divide 3, so 2 is the divisor reported. The class of
  // row 0 is stored before the stop.
  EXPECT_EQ(*SmithCertificate::solve_modulo_into(verified, b, 4, four), ModularSolution::incompatible(1, 3, 2));
  EXPECT_EQ(four[0], (ResidueClass{1, 4, 1}));
  std::vector<i128> witness = {3, 2};
  EXPECT_TRUE(*verify_modular_incompatibility(a.view(), b, 4, witness, 2));
  EXPECT_FALSE(*verify_modular_incompatibility(a.view(), b, 4, witness, 3));  // 3 does not divide 4
  EXPECT_EQ(verify_modular_incompatibility(a.view(), b, 1, witness, 2).error(), LatticeError::InvalidModulus);

  std::vector<u128> too_large = {5, 0}, untouched = {7, 7};
  // Residues must lie below the modulus; 5 is refused before x is written.
  EXPECT_FALSE(*verify_modular_solution(verified, too_large, 5, untouched));
  EXPECT_TRUE(untouched[0] == 7 && untouched[1] == 7);
  EXPECT_EQ(SmithCertificate::solve_modulo_into(verified, b, 1, classes).error(), LatticeError::InvalidModulus);

  // d_1 = 6 is a multiple of 3, and (U b)_1 = 0 modulo 3 for b = (0, 0).
  std::vector<i128> zero = {0, 0};
  std::vector<ResidueClass> three(2);
  EXPECT_EQ(*SmithCertificate::solve_modulo_into(verified, zero, 3, three), ModularSolution::solved());
  // Every y solves 0 y = 0 modulo 3, which is one class modulo 1 covering 3 residues.
  EXPECT_EQ(three[1], (ResidueClass{0, 1, 3}));
}

TEST(SmithSolve, KernelBasis) {
  auto a = matrix({{1, 2}});
  SmithStorage s(1, 2);
  ASSERT_TRUE(construct::smith_certificate(a.view(), s.scratch(), s.work, 10000).ok());
  // The rank is 1, so the kernel is spanned by the columns of V from index 1 on: (-2, 1), with -2
  // + 2 * 1 = 0.
  EXPECT_EQ(s.right, flat({{1, -2}, {0, 1}}));
  std::vector<i128> scratch(2);
  auto verified = **s.certificate().verify(a.view(), scratch);
  std::vector<i128> out(2);
  ASSERT_TRUE(SmithCertificate::kernel_basis_into(verified, out).ok());
  EXPECT_EQ(out, (std::vector<i128>{-2, 1}));

  auto square = matrix({{2, 1}, {1, 1}});
  SmithStorage t(2, 2);
  ASSERT_TRUE(construct::smith_certificate(square.view(), t.scratch(), t.work, 10000).ok());
  std::vector<i128> four(4);
  auto full = **t.certificate().verify(square.view(), four);
  // The determinant is 1, so the kernel is zero and the output must be exactly empty; a spare
  // entry is an error.
  std::vector<i128> none, one(1);
  EXPECT_TRUE(SmithCertificate::kernel_basis_into(full, none).ok());
  EXPECT_EQ(SmithCertificate::kernel_basis_into(full, one).error(), LatticeError::DimensionMismatch);
}

// Each row of U b is tested as it is formed: an incompatible early row
// answers before a later row would overflow.
TEST(SmithSolve, RowsAreTestedInOrder) {
  std::vector<i128> u = flat({{1, 0}, {0, 1}}), v = {1};
  std::vector<i128> d = {2};
  // Assembled directly so that U can be chosen freely; A is not needed for solving.
  VerifiedSmith verified{IntegerMatrix{u, 2, 2}, IntegerMatrix{v, 1, 1}, d, 1};
  std::vector<i128> x(1), y(1);
  std::vector<i128> b = {1, I128_MAX};
  EXPECT_EQ(*SmithCertificate::solve_into(verified, b, x, y), SmithSolution::incompatible(0, 1, 2));
  // Row 0 gives 2 and y[0] = 2 / 2 = 1. Row 1 then forms 4 + 2 * I128_MAX, which overflows, and
  // the entry of y already written stays.
  std::vector<i128> overflowing = flat({{1, 0}, {2, 2}});
  VerifiedSmith wide{IntegerMatrix{overflowing, 2, 2}, IntegerMatrix{v, 1, 1}, d, 1};
  std::vector<i128> even = {2, I128_MAX};
  EXPECT_EQ(SmithCertificate::solve_into(wide, even, x, y).error(), LatticeError::Capacity);
  EXPECT_EQ(y[0], 1);
}

// Each partial sum must fit in 128 bits, not just the total, so whether a dot product is answered
// can depend on the order of its terms.
TEST(CheckedDot, RunningSumOverflowIsCapacity) {
  std::vector<i128> row = {1, 1}, column = {I128_MAX, -1};
  EXPECT_EQ(*checked_dot(row, column, 1, 0), I128_MAX - 1);
  std::vector<i128> late = {I128_MAX, 1, -1};
  std::vector<i128> ones = {1, 1, 1};
  EXPECT_EQ(checked_dot(ones, late, 1, 0).error(), LatticeError::Capacity);  // MAX + 1 - 1 would fit
}

}  // namespace
}  // namespace quorvatrine::integer_lattice
