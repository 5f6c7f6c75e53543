/*
 * Checks that a symmetric matrix whose entries are sums c_i + c_j gives back the vector c, and
 * that other matrices are refused with the first defect or an error message. Fixed cases pin down
 * vectors, rank bounds, the quadratic form and the error texts; random cases build a matrix from a
 * known c, recover it, then change an entry and expect an obstruction. The caller supplies the
 * output and scratch vectors, so the tests also watch what a refused call leaves in the output.
 */
#include "completion.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "congruence_fixtures.hpp"
#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using completion::CompletionRankBound;
using fixtures::Owned;
using quorvatrine::testing::q;
using Vector = std::vector<Rational128>;

Owned square(std::size_t n, Vector entries) { return Owned{n, n, std::move(entries)}; }

TEST(Completion, SumMatricesAndTheirVectors) {
  struct Case {
    std::string name;
    Owned matrix;
    std::size_t pivot;
    Vector vector;
    CompletionRankBound bound;
  };
  // The diagonal entry at the pivot is twice its coefficient, and the pivot column gives the
  // others. For "halves" with pivot 1, c_1 is -3/2 and c_0 is -1 + 3/2 = 1/2. Equal coefficients
  // make all entries of the matrix equal, hence the bound One for "constant".
  const std::vector<Case> cases = {
      {"c = (0, 2)", square(2, {q(0), q(2), q(2), q(4)}), 1, {q(0), q(2)}, CompletionRankBound::AtMostTwo},
      {"halves", square(2, {q(1), q(-1), q(-1), q(-3)}), 1, {q(1, 2), q(-3, 2)}, CompletionRankBound::AtMostTwo},
      {"constant", square(2, {q(2), q(2), q(2), q(2)}), 0, {q(1), q(1)}, CompletionRankBound::One},
      {"zero", square(2, {q(0), q(0), q(0), q(0)}), 0, {q(0), q(0)}, CompletionRankBound::Zero},
      {"order one", square(1, {q(3)}), 0, {q(3, 2)}, CompletionRankBound::One},
      {"order one zero", square(1, {q(0)}), 0, {q(0)}, CompletionRankBound::Zero},
  };
  for (const Case& c : cases) {
    const std::size_t n = c.matrix.rows;
    Vector coefficients(n), scratch(n);
    auto answer = completion::completion_vector_into(c.matrix.view(), c.pivot, coefficients, scratch);
    ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error().message();
    ASSERT_TRUE(answer->is_complete()) << c.name;
    EXPECT_EQ(answer->proof(), completion::CompletionProof(c.vector, c.bound)) << c.name;
    // The proof and the caller's buffer must both carry the vector.
    EXPECT_EQ(coefficients, c.vector) << c.name;
  }
  Owned halves = square(2, {q(1), q(-1), q(-1), q(-3)});
  Vector coefficients(2), scratch(2);
  auto proof = completion::completion_vector_into(halves.view(), 1, coefficients, scratch)->proof();
  // The form equals 2 (c · x)(sum of x). For x = (2, 1) that is 2 * (1 - 3/2) * 3 = -3; for (5,
  // -5) the sum of x is 0, so the value is too.
  EXPECT_EQ(proof.quadratic(Vector{q(2), q(1)}).value(), q(-3));
  EXPECT_EQ(proof.quadratic(Vector{q(5), q(-5)}).value(), q(0));
  EXPECT_EQ(proof.quadratic(Vector{q(1)}).error().message(),
            "the quadratic vector length does not match the completion");
  EXPECT_EQ(debug_text(proof.rank_bound()), "AtMostTwo");
}

TEST(Completion, ObstructionsAndErrors) {
  Owned identity = square(2, {q(1), q(0), q(0), q(1)});
  // The nines are a marker: an obstructed call must leave the output as it found it.
  Vector coefficients(2, q(9)), scratch(2);
  auto obstructed = completion::completion_vector_into(identity.view(), 0, coefficients, scratch);
  // Pivot 0 gives c = (1/2, -1/2). Row 0 fits, but c_1 + c_1 is -1 where the matrix has 1, so the
  // defect at (1, 1) is 2.
  EXPECT_EQ(obstructed.value(), completion::Completion::obstructed(1, 1, q(2)));
  EXPECT_EQ(coefficients, (Vector{q(9), q(9)}));

  struct Case {
    std::string name;
    Owned matrix;
    // The last two numbers are buffer lengths, so a case can pass a wrong size on purpose.
    std::size_t pivot, coefficients, scratch;
    std::string message;
  };
  // In "overflow" the pivot entry -2^127 halves to -2^126, so the other coefficient is 2^126, and
  // twice that is 2^127, one more than I128_MAX.
  const std::vector<Case> cases = {
      {"not symmetric", square(2, {q(0), q(1), q(2), q(0)}), 0, 2, 2,
       "the completion matrix is not transpose-symmetric"},
      {"pivot outside", square(2, {q(0), q(0), q(0), q(0)}), 2, 2, 2, "the pivot is outside the completion matrix"},
      {"empty", square(0, {}), 0, 0, 0, "the completion matrix is empty"},
      {"scratch", square(2, {q(0), q(0), q(0), q(0)}), 0, 2, 1, "insufficient completion scratch"},
      {"output", square(2, {q(0), q(0), q(0), q(0)}), 0, 3, 2,
       "the completion output length does not match the matrix"},
      {"not square", Owned{1, 2, {q(0), q(0)}}, 0, 1, 1, "the completion matrix must be square"},
      {"overflow", square(2, {q(I128_MIN), q(0), q(0), q(1)}), 0, 2, 2, "wide arithmetic capacity exceeded"},
  };
  for (const Case& c : cases) {
    Vector out(c.coefficients), work(c.scratch);
    auto answer = completion::completion_vector_into(c.matrix.view(), c.pivot, out, work);
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error().message(), c.message) << c.name;
  }
}

// Random sum matrices give back their vector from any pivot; one entry
// changed (kept symmetric) shows in the defect scan once n > 1, since every
// entry enters some defect through the pivot.
TEST(Completion, RandomSumMatricesAndTamperedOnes) {
  // A fixed seed keeps the sequence of engine values the same from run to run.
  std::mt19937_64 engine(116);
  std::uniform_int_distribution<int> entry(-6, 6);
  for (int round = 0; round < 60; ++round) {
    const std::size_t n = 1 + round % 5;
    Vector c(n);
    // Halves from -3 to 3, so the coefficients need not be integers.
    for (Rational128& x : c) x = q(entry(engine), 2);
    Owned a = square(n, Vector(n * n));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) a.data[i * n + j] = c[i].checked_add(c[j]).value();
    }
    const std::size_t pivot = std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    Vector coefficients(n), scratch(n);
    auto answer = completion::completion_vector_into(a.view(), pivot, coefficients, scratch);
    ASSERT_TRUE(answer.ok() && answer->is_complete());
    // The diagonal alone fixes c, as each c_i is half of entry (i, i), so the answer cannot depend
    // on the pivot.
    EXPECT_EQ(coefficients, c);
    EXPECT_EQ(answer->proof().rank_bound(), completion::rank_bound_of(c));

    // Any 1 x 1 matrix is twice its own half, so a changed one would still be complete.
    if (n == 1) continue;
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    const std::size_t j = std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    Owned tampered = a;
    // The new value is computed from the untouched matrix and written to both mirrored places, so
    // a diagonal entry is raised by one and not by two.
    tampered.data[i * n + j] = tampered.data[j * n + i] = a.data[i * n + j].checked_add(q(1)).value();
    auto refused = completion::completion_vector_into(tampered.view(), pivot, coefficients, scratch);
    ASSERT_TRUE(refused.ok()) << refused.error().message();
    EXPECT_EQ(refused->kind(), completion::Completion::Kind::Obstructed) << "(" << i << ", " << j << ") pivot " << pivot;
    // Still the vector of the accepted call before, so the refused call has not written to the
    // output.
    EXPECT_EQ(coefficients, c);
  }
}

}  // namespace
}  // namespace quorvatrine
