/*
 * Tests the solver for symmetric, possibly singular systems that returns the solution orthogonal
 * to the kernel, or a vector that proves there is none. A system comes with a rank certificate,
 * which fixes the number of entries in alpha and the workspace. The solution carries alpha on the
 * certified columns and is determined by it elsewhere. Outputs start as sentinels, so the cases
 * can see which ones a call wrote. Results are compared with hand-worked fractions, with the
 * library's own check and, for random systems, with GMP.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canonical_response.hpp"
#include "linear_oracle.hpp"
#include "printing.hpp"
#include "solve.hpp"
#include "system_fixture.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

using testing::Prepared;
using testing::q;
using testing::qs;
using testing::SENTINEL;
using testing::sentinels;

// Outputs and workspace of one call, sized for the system unless told otherwise.
struct Response {
  explicit Response(const LinearSystem& system) {
    // The column count also sizes the obstruction, which has one entry per equation: the systems
    // solved here are square.
    std::size_t n = system.matrix().cols();
    auto size = canonical_response::canonical_workspace_size(n, system.rank()).value();
    // The solve fills either x and alpha or the obstruction. The other side keeps its sentinels.
    x = sentinels(n);
    alpha = sentinels(system.rank());
    obstruction = sentinels(n);
    rationals.resize(size.rationals);
    indices.resize(size.indices);
  }
  Result<SolveOutcome, SolveError> run(const LinearSystem& system, const std::vector<Rational128>& b) {
    // Writes into the members in place, so a test that looks for untouched sentinels needs a fresh
    // object.
    return canonical_response::canonical_response_into(system, b, x, alpha, obstruction, {rationals, indices});
  }
  std::vector<Rational128> x, alpha, obstruction, rationals;
  std::vector<std::size_t> indices;
};

TEST(CanonicalResponse, SingularSystemsAnswerTheSolutionOrthogonalToTheKernel) {
  // The certificate is given by hand: rank 1 on row 0 and column 0, with column 1 equal to 0 times
  // column 0.
  Prepared diagonal(2, 2, qs({2, 0, 0, 0}), {0}, {0}, qs({0}));
  Response small(diagonal.system());
  EXPECT_EQ(small.rationals.size(), 2u);
  EXPECT_EQ(small.indices.size(), 1u);
  EXPECT_EQ(*small.run(diagonal.system(), qs({4, 0})), SolveOutcome::Consistent);
  EXPECT_EQ(small.x, qs({2, 0}));
  EXPECT_EQ(small.alpha, qs({2}));

  Prepared ones(2, 2, qs({1, 1, 1, 1}), {0}, {0}, qs({1}));
  Response r(ones.system());
  // Column 1 is 1 times column 0, so x = (alpha, alpha). The equation 2·alpha = 2 gives alpha = 1.
  EXPECT_EQ(*r.run(ones.system(), qs({2, 2})), SolveOutcome::Consistent);
  EXPECT_EQ(r.x, qs({1, 1}));  // not the basic solution (2, 0)
  EXPECT_EQ(r.alpha, qs({1}));
  EXPECT_EQ(r.obstruction, sentinels(2));
  EXPECT_TRUE(*canonical_response::check_canonical_response(ones.system(), qs({2, 2}), r.x, r.alpha));

  Response none(ones.system());
  EXPECT_EQ(*none.run(ones.system(), qs({1, 2})), SolveOutcome::Inconsistent);
  // The two rows are equal but the right sides 1 and 2 are not. y = (−1, 1) gives yᵀA = 0 and y·b
  // = 1, which no solution allows.
  EXPECT_EQ(none.obstruction, qs({-1, 1}));
  EXPECT_EQ(none.x, sentinels(2));
  EXPECT_EQ(none.alpha, sentinels(1));

  // Rank 1 of order 3 with a fractional coefficient: x = (3/10)·(1, 3, 0)
  // solves [[1, 3, 0], [3, 9, 0], [0, 0, 0]] x = (3, 9, 0) and is
  // orthogonal to the kernel vectors (−3, 1, 0) and (0, 0, 1).
  Prepared fraction(3, 3, qs({1, 3, 0, 3, 9, 0, 0, 0, 0}));
  Response f(fraction.system());
  EXPECT_EQ(*f.run(fraction.system(), qs({3, 9, 0})), SolveOutcome::Consistent);
  EXPECT_EQ(f.x, (std::vector<Rational128>{q(3, 10), q(9, 10), q(0)}));
  EXPECT_EQ(f.alpha, (std::vector<Rational128>{q(3, 10)}));
}

TEST(CanonicalResponse, NonsingularSystemsNeedNoIndices) {
  // Certified columns in the order (1, 0): alpha lists the solution that way.
  Prepared p(2, 2, qs({2, 1, 1, 3}), {0, 1}, {1, 0}, {});
  ASSERT_TRUE(p.ok());
  // At full rank there is no kernel to be orthogonal to, and the workspace shrinks to 2 rationals
  // and no indices.
  EXPECT_EQ(*canonical_response::canonical_workspace_size(2, 2), (CanonicalWorkspaceSize{2, 0}));
  std::vector<Rational128> x(2), alpha(2), obstruction(2), rationals(2);
  auto outcome = canonical_response::canonical_response_into(p.system(), qs({3, 4}), x, alpha, obstruction,
                                                             {rationals, {}});
  ASSERT_EQ(*outcome, SolveOutcome::Consistent);
  EXPECT_EQ(x, qs({1, 1}));
  // x still solves the system, so the check has to compare alpha with x to refuse this.
  alpha[0] = q(5);
  EXPECT_FALSE(*canonical_response::check_canonical_response(p.system(), qs({3, 4}), x, alpha));

  outcome =
      canonical_response::canonical_response_into(p.system(), qs({1, 0}), x, alpha, obstruction, {rationals, {}});
  ASSERT_EQ(*outcome, SolveOutcome::Consistent);
  // The entries of x differ, unlike (1, 1) above, so this case shows that alpha follows the
  // certified order: column 1 first, then column 0.
  EXPECT_EQ(x, (std::vector<Rational128>{q(3, 5), q(-1, 5)}));
  EXPECT_EQ(alpha, (std::vector<Rational128>{q(-1, 5), q(3, 5)}));
}

TEST(CanonicalResponse, ErrorsComeInOrderBeforeAnyWrite) {
  // A rank of 3 is impossible for order 2.
  EXPECT_EQ(canonical_response::canonical_workspace_size(2, 3).error(), SolveError::dimension_mismatch());
  EXPECT_EQ(*canonical_response::canonical_workspace_size(3, 1), (CanonicalWorkspaceSize{2, 1}));
  EXPECT_EQ(*canonical_response::canonical_workspace_size(4, 0), (CanonicalWorkspaceSize{0, 0}));
  // The square of the rank alone is 2^64, too large for a 64-bit size.
  EXPECT_EQ(canonical_response::canonical_workspace_size(SIZE_MAX, std::size_t{1} << 32).error(),
            SolveError::arithmetic(WideError::Overflow));

  // A consistent but non-symmetric system is refused first, even with short slices.
  Prepared skew(2, 2, qs({1, 2, 0, 0}));
  ASSERT_TRUE(skew.ok());
  std::vector<Rational128> x = sentinels(2), alpha = sentinels(1), obstruction = sentinels(2);
  // Alpha and the workspace are empty although the rank is 1. The answer is still the domain
  // error, so symmetry is tested before those lengths.
  EXPECT_EQ(canonical_response::canonical_response_into(skew.system(), qs({1, 0}), x, {}, obstruction, {}).error(),
            SolveError::arithmetic(WideError::InvalidDomain));
  EXPECT_EQ(canonical_response::check_canonical_response(skew.system(), qs({1, 0}), qs({1, 0}), qs({1})).error(),
            SolveError::arithmetic(WideError::InvalidDomain));

  Prepared ones(2, 2, qs({1, 1, 1, 1}), {0}, {0}, qs({1}));
  std::vector<Rational128> rationals = sentinels(2);
  std::vector<std::size_t> indices(1, 9);
  std::vector<Rational128> long_alpha = sentinels(2);
  struct Case {
    const char* name;
    std::span<Rational128> alpha, rationals;
    std::span<std::size_t> indices;
    std::span<Rational128> x;
  };
  // Each row has one wrong length and is otherwise valid, so an error can come from that slice
  // alone. A long alpha is refused like a short one.
  const Case cases[] = {
      {"long alpha", long_alpha, rationals, indices, x},
      {"empty alpha", {}, rationals, indices, x},
      {"short rationals", alpha, std::span(rationals).first(1), indices, x},
      {"short indices", alpha, rationals, {}, x},
      {"short x (checked by the solve)", alpha, rationals, indices, std::span(x).first(1)},
  };
  for (const Case& c : cases) {
    auto outcome = canonical_response::canonical_response_into(ones.system(), qs({2, 2}), c.x, c.alpha, obstruction,
                                                               {c.rationals, c.indices});
    EXPECT_EQ(outcome.error(), SolveError::dimension_mismatch()) << c.name;
  }
  // The vectors are shared by the cases above, so one look at the end covers the failed calls
  // together.
  EXPECT_EQ(x, sentinels(2));
  EXPECT_EQ(alpha, sentinels(1));
  EXPECT_EQ(obstruction, sentinels(2));
  EXPECT_EQ(rationals, sentinels(2));
  EXPECT_EQ(indices, std::vector<std::size_t>(1, 9));
}

TEST(CanonicalResponse, CheckComparesTheResponseThenTheSystem) {
  Prepared ones(2, 2, qs({1, 1, 1, 1}), {0}, {0}, qs({1}));
  const LinearSystem& s = ones.system();
  EXPECT_TRUE(*canonical_response::check_canonical_response(s, qs({2, 2}), qs({1, 1}), qs({1})));
  // The basic solution solves the system but is not the response of any alpha.
  EXPECT_FALSE(*canonical_response::check_canonical_response(s, qs({2, 2}), qs({2, 0}), qs({2})));
  // x = (1, 1) is the response of alpha = 1, but A x = (2, 2) differs from b, so the second half
  // of the check refuses it.
  EXPECT_FALSE(*canonical_response::check_canonical_response(s, qs({2, 3}), qs({1, 1}), qs({1})));
  // Wrong lengths of alpha, x or b are errors, not false answers.
  EXPECT_EQ(canonical_response::check_canonical_response(s, qs({2, 2}), qs({1, 1}), qs({1, 1})).error(),
            SolveError::dimension_mismatch());
  EXPECT_EQ(canonical_response::check_canonical_response(s, qs({2, 2}), qs({1}), qs({1})).error(),
            SolveError::dimension_mismatch());
  EXPECT_EQ(canonical_response::check_canonical_response(s, qs({2}), qs({1, 1}), qs({1})).error(),
            SolveError::dimension_mismatch());
}

TEST(CanonicalResponse, OverflowIsAnErrorValue) {
  // [[2^-64, 1], [1, 2^64]] has rank 1 with coefficient 2^64, so
  // I + C Cᵀ = 1 + 2^128 does not fit.
  const i128 big = static_cast<i128>(1) << 64;
  Prepared p(2, 2, {q(1, big), q(1), q(1), q(big)}, {0}, {0}, {q(big)});
  ASSERT_TRUE(p.ok()) << debug_text(*p.error());
  Response r(p.system());
  // This right side is consistent, solved by (1, 0), so the call cannot end early with an
  // obstruction and has to reach the matrix that overflows.
  EXPECT_EQ(r.run(p.system(), {q(1, big), q(1)}).error(), SolveError::arithmetic(WideError::Overflow));
}

// Random symmetric systems against GMP: the response solves A x = b, is
// orthogonal to an independently computed null space and gives alpha on
// the certified columns; an obstruction is a true one.
TEST(CanonicalResponse, RandomSymmetricSystemsAgreeWithGmp) {
  std::mt19937_64 engine(1106);
  int consistent = 0, inconsistent = 0, singular = 0;
  for (int trial = 0; trial < 200; ++trial) {
    // Orders run from 1 to 24 and k from 0 to n, so zero matrices and matrices of full rank can
    // both occur.
    std::size_t n = 1 + engine() % 24;
    std::size_t k = engine() % (n + 1);
    // S = L D Lᵀ with L of entries 0, ±1 and D = diag(±1): symmetric,
    // indefinite, rank at most k.
    std::vector<Rational128> l(n * k), data(n * n);
    for (auto& x : l) x = testing::small_entry(engine, 1, 1);
    std::vector<Rational128> signs(k);
    for (auto& s : signs) s = engine() % 2 ? Rational128::ONE : q(-1);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        Rational128 sum;
        for (std::size_t t = 0; t < k; ++t) {
          // The checked results are used without a test: a sum of at most 24 products of 0 and ±1
          // stays far from the 128-bit limit.
          sum = *sum.checked_add(*l[i * k + t].checked_mul(*signs[t].checked_mul(l[j * k + t])));
        }
        data[i * n + j] = sum;
      }
    }
    std::vector<Rational128> b(n);
    // Even trials take b = A·x0, which has a solution by construction. Odd trials take a free b,
    // which a singular matrix often cannot reach.
    if (trial % 2 == 0) {
      std::vector<Rational128> x0(n);
      for (auto& x : x0) x = testing::small_entry(engine, 2, 2);
      for (std::size_t i = 0; i < n; ++i) b[i] = *checked_dot(std::span(data).subspan(i * n, n), x0);
    } else {
      for (auto& x : b) x = testing::small_entry(engine, 2, 2);
    }
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " (order " << n << ", rank <= " << k << ")");

    Prepared p(n, n, data);
    ASSERT_TRUE(p.ok()) << debug_text(*p.error());
    if (p.rank() < n) ++singular;
    Response r(p.system());
    auto outcome = r.run(p.system(), b);
    ASSERT_TRUE(outcome.ok()) << debug_text(outcome.error());
    oracle::QMatrix a(n, n, data);
    oracle::QVector qb = oracle::to_q(b);
    if (*outcome == SolveOutcome::Inconsistent) {
      ++inconsistent;
      // The solver's refusal is confirmed twice: GMP finds no solution, and the returned vector y
      // satisfies yᵀA = 0 with y·b ≠ 0.
      ASSERT_FALSE(oracle::any_solution(a, qb).has_value());
      oracle::QVector y = oracle::to_q(r.obstruction);
      ASSERT_TRUE(oracle::all_zero(oracle::times_left(y, a)));
      ASSERT_FALSE(oracle::dot(y, qb).is_zero());
      // x and alpha hold nothing to compare in this outcome.
      continue;
    }
    ++consistent;
    oracle::QVector x = oracle::to_q(r.x);
    oracle::QVector ax = oracle::times(a, x);
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(ax[i] == qb[i]) << "row " << i;
    // Together with A x = b this settles x completely: two solutions differ by a kernel vector,
    // and just one of them is orthogonal to the kernel.
    for (const oracle::QVector& v : oracle::null_space(a)) ASSERT_TRUE(oracle::dot(v, x).is_zero());
    const RankCertificate& c = p.system().certificate();
    // Certified columns may stand in any order, so alpha is matched through the certificate's
    // indices, not by position.
    for (std::size_t t = 0; t < p.rank(); ++t) ASSERT_EQ(r.alpha[t], r.x[c.column_indices[t]]);
    ASSERT_TRUE(*canonical_response::check_canonical_response(p.system(), b, r.x, r.alpha));
  }
  // The even trials account for 100 consistent systems, so some free right sides must be solvable
  // too. The other bounds require enough refusals and enough singular matrices.
  EXPECT_GT(consistent, 100);
  EXPECT_GT(inconsistent, 30);
  EXPECT_GT(singular, 100);
}

}  // namespace
}  // namespace quorvatrine
