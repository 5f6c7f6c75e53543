/*
 * Tests Gram matrices of complex Laplace nodes in two bases against stated entries and
 * determinants, then with invalid nodes, a short buffer, altered matrices and overflow. A helper
 * sizes the entry buffer from the nodes and runs the builder in it. The tests compare that buffer,
 * pass the matrix to the checker and compute the determinant from the nodes, without the matrix.
 */
#include "exact_complex/laplace.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "complex_fixtures.hpp"

namespace quorvatrine::exact_complex {
namespace {

using testing_support::g;
using testing_support::q;

// Keeps the buffer given to the builder alive together with the matrix. The initial failure is
// only a placeholder until `build` assigns the real result.
struct Built {
  std::vector<GaussianRational> entries;
  Result<HermitianMatrix, WideError> matrix = fail(WideError::InvalidDomain);
};

Built build(const ComplexLaplaceNodes& nodes, LaplaceBasis basis) {
  Built built;
  // The dimension counts multiplicities: one node of multiplicity 2 needs 2·2 = 4 entries.
  built.entries.resize(nodes.dimension() * nodes.dimension());
  built.matrix = laplace::gram_into(nodes, basis, built.entries);
  return built;
}

TEST(ComplexLaplace, StatedMatricesAndDeterminants) {
  struct Case {
    std::vector<ComplexLaplaceNode> nodes;
    LaplaceBasis basis;
    std::vector<GaussianRational> gram;
    Rational128 determinant;
  };
  const auto M = LaplaceBasis::Monomial;
  const auto F = LaplaceBasis::Factorial;
  // With w = conj(row frequency) + column frequency, the entry for powers i and j is (i + j)!/w^(i
  // + j + 1), divided by i!·j! in the factorial basis. Frequency 1 with multiplicity 2 has w = 2,
  // so the entries are 1/2, 1/4, 1/4 and 2/8, and the determinant is 1/8 − 1/16 = 1/16. The
  // divisors are all 1 up to multiplicity 2, so both bases agree there.
  std::vector<Case> cases{
      {{{g(1), 1}}, M, {g(q(1, 2), q(0))}, q(1, 2)},
      {{{g(1, 1), 1}}, F, {g(q(1, 2), q(0))}, q(1, 2)},
      {{{g(1), 2}}, M, {g(q(1, 2), q(0)), g(q(1, 4), q(0)), g(q(1, 4), q(0)), g(q(1, 4), q(0))}, q(1, 16)},
      {{{g(1), 2}}, F, {g(q(1, 2), q(0)), g(q(1, 4), q(0)), g(q(1, 4), q(0)), g(q(1, 4), q(0))}, q(1, 16)},
      {{{g(1), 1}, {g(2), 1}}, M, {g(q(1, 2), q(0)), g(q(1, 3), q(0)), g(q(1, 3), q(0)), g(q(1, 4), q(0))}, q(1, 72)},
      // Row 1 + i, column 1 − i: w = conj(1 + i) + (1 − i) = 2 − 2i.
      {{{g(1, 1), 1}, {g(1, -1), 1}},
       M,
       {g(q(1, 2), q(0)), g(q(1, 4), q(1, 4)), g(q(1, 4), q(-1, 4)), g(q(1, 2), q(0))},
       q(1, 8)},
      {{}, M, {}, q(1)},
  };
  // The last case has no nodes: the buffer stays empty, the check accepts and the determinant is
  // 1.
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& test = cases[c];
    auto nodes = ComplexLaplaceNodes::create(test.nodes).value();
    Built built = build(nodes, test.basis);
    // A failure must end the test here because the next lines dereference the matrix.
    ASSERT_TRUE(built.matrix.ok()) << c;
    EXPECT_EQ(built.entries, test.gram) << c;
    EXPECT_TRUE(laplace::check_gram(nodes, test.basis, *built.matrix).value()) << c;
    EXPECT_EQ(laplace::gram_determinant(nodes, test.basis).value(), test.determinant) << c;
  }
}

TEST(ComplexLaplace, BasesDifferFromMultiplicityThree) {
  std::vector<ComplexLaplaceNode> list{{g(1), 3}};
  auto nodes = ComplexLaplaceNodes::create(list).value();
  Built monomial = build(nodes, LaplaceBasis::Monomial);
  Built factorial = build(nodes, LaplaceBasis::Factorial);
  // Index 8 is entry (2, 2): 4!/2^5 = 3/4, and divided by 2!·2! it is 3/16.
  EXPECT_EQ(monomial.entries[8], g(q(3, 4), q(0)));
  EXPECT_EQ(factorial.entries[8], g(q(3, 16), q(0)));
  auto d_monomial = laplace::gram_determinant(nodes, LaplaceBasis::Monomial).value();
  auto d_factorial = laplace::gram_determinant(nodes, LaplaceBasis::Factorial).value();
  // The factorial basis divides the last row and the last column by 2! each, hence the factor 4
  // between the determinants.
  EXPECT_EQ(d_monomial, d_factorial.checked_mul(q(4)).value());
}

TEST(ComplexLaplace, NodeValidationAndLengths) {
  // In order: multiplicity 0, real part zero, negative real part, and a frequency listed twice,
  // which is refused even though the multiplicities differ.
  std::vector<std::vector<ComplexLaplaceNode>> invalid{
      {{g(1), 0}}, {{g(0, 1), 1}}, {{g(-1), 1}}, {{g(1, 1), 1}, {g(2), 1}, {g(1, 1), 2}}};
  for (const auto& list : invalid) EXPECT_EQ(ComplexLaplaceNodes::create(list).error(), WideError::InvalidDomain);
  // The multiplicities add up to SIZE_MAX + 1, which does not fit the dimension.
  std::vector<ComplexLaplaceNode> huge{{g(1), SIZE_MAX}, {g(2), 1}};
  EXPECT_EQ(ComplexLaplaceNodes::create(huge).error(), WideError::Overflow);

  std::vector<ComplexLaplaceNode> list{{g(1), 1}, {g(2), 1}};
  auto nodes = ComplexLaplaceNodes::create(list).value();
  // Two nodes need 4 entries. The filler 9 shows that the length is tested before anything is
  // written.
  std::vector<GaussianRational> short_out(3, g(9));
  EXPECT_EQ(laplace::gram_into(nodes, LaplaceBasis::Monomial, short_out).error(), WideError::DimensionMismatch);
  EXPECT_EQ(short_out, std::vector<GaussianRational>(3, g(9)));
}

TEST(ComplexLaplace, CheckRejectsOtherMatrices) {
  std::vector<ComplexLaplaceNode> list{{g(1), 3}, {g(2, 1), 1}};
  auto nodes = ComplexLaplaceNodes::create(list).value();
  Built built = build(nodes, LaplaceBasis::Factorial);
  ASSERT_TRUE(built.matrix.ok());
  std::vector<GaussianRational> changed = built.entries;
  // Entry (0, 3) moves by i and entry (3, 0) is set to the conjugate of the new value, so the
  // matrix stays Hermitian and only the comparison of values can reject it.
  changed[0 * 4 + 3] = changed[3].checked_add(g(0, 1)).value();
  changed[3 * 4 + 0] = changed[3].conjugate().value();
  auto tampered = HermitianMatrix::create(4, changed).value();
  EXPECT_FALSE(laplace::check_gram(nodes, LaplaceBasis::Factorial, tampered).value());
  // A correct matrix for one basis is wrong for the other once a multiplicity reaches 3.
  EXPECT_FALSE(laplace::check_gram(nodes, LaplaceBasis::Monomial, *built.matrix).value());
  // A matrix of another order gives false, not an error.
  std::vector<GaussianRational> single{g(1)};
  EXPECT_FALSE(laplace::check_gram(nodes, LaplaceBasis::Factorial, HermitianMatrix::create(1, single).value()).value());
}

// Every arithmetic failure is Overflow, from the fast pass and the direct
// route alike.
TEST(ComplexLaplace, PowersThatLeaveTheRangeOverflow) {
  // The frequency 2^-40 makes 1/w = 2^39, whose fourth power overflows.
  Rational128 tiny = Rational128::create(1, static_cast<i128>(1) << 40).value();
  // Multiplicity 4 needs powers of 1/w up to 3 + 3 + 1 = 7. The third, 2^117, still fits in 128
  // bits, but the fourth would be 2^156.
  std::vector<ComplexLaplaceNode> list{{g(1), 1}, {GaussianRational{tiny, q(0)}, 4}};
  auto nodes = ComplexLaplaceNodes::create(list).value();
  Built built = build(nodes, LaplaceBasis::Factorial);
  EXPECT_EQ(built.matrix.error(), WideError::Overflow);
  // The direct route fails on the same entry.
  EXPECT_EQ(laplace::gram_entry(list[1].frequency, 1, list[1].frequency, 3, LaplaceBasis::Factorial).error(),
            WideError::Overflow);
  // The third argument is the sum of the first two: 5! = 120, and 5!/(2!·3!) = 10.
  EXPECT_EQ(laplace::entry_weight(2, 3, 5, LaplaceBasis::Monomial).value(), q(120));
  EXPECT_EQ(laplace::entry_weight(2, 3, 5, LaplaceBasis::Factorial).value(), q(10));
}

}  // namespace
}  // namespace quorvatrine::exact_complex
