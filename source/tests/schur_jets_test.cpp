/*
 * Tests a third-order response computed from H₀, H₁, the couplings c₀, c₁, c₂ and a scalar σ. With
 * y solving H₀·y = c₁, the expected answer is σ − 6·yᵀc₂ + 6·yᵀH₁y, and c₀ has to be zero. Small
 * cases pin the value by hand, a table pins the message of each failure, and random cases choose y
 * first so that the expected value needs no solver.
 */
#include "schur_jets.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "congruence_fixtures.hpp"
#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using fixtures::integers;
using fixtures::Owned;
using quorvatrine::testing::q;
using Vector = std::vector<Rational128>;

struct Response {
  Owned h0, h1;
  Vector c0, c1, c2;
  Rational128 sigma;
  // Each call allocates a fresh workspace. Only the factor length is a parameter, so a test can
  // make it too short; the overload below passes the m·m that a valid call uses.
  Result<Rational128, schur_jets::SchurSeriesError> evaluate(std::size_t factor_length) const {
    const std::size_t m = h0.rows;
    Vector factor(factor_length), vector(m);
    std::vector<std::size_t> permutation(m);
    return schur_jets::cubic_schur_response(h0.view(), h1.view(), c0, c1, c2, sigma, {factor, permutation, vector});
  }
  Result<Rational128, schur_jets::SchurSeriesError> evaluate() const { return evaluate(h0.rows * h0.rows); }
};

Response scalar() { return {integers(1, 1, {2}), integers(1, 1, {1}), {q(0)}, {q(1)}, {q(0)}, q(0)}; }

TEST(SchurJets, CubicResponses) {
  // y = 1/2, so the curvature term is 6·(1/2)² = 3/2. Setting c₂ = 1 subtracts 6·1/2 = 3 and gives
  // −3/2, and σ = 5 lifts that to 7/2. With order 0 both products vanish and σ comes back
  // unchanged.
  EXPECT_EQ(scalar().evaluate().value(), q(3, 2));
  Response coupled = scalar();
  coupled.c2 = {q(1)};
  EXPECT_EQ(coupled.evaluate().value(), q(-3, 2));
  coupled.sigma = q(5);
  EXPECT_EQ(coupled.evaluate().value(), q(7, 2));
  Response empty{Owned{0, 0, {}}, Owned{0, 0, {}}, {}, {}, {}, q(-4, 7)};
  EXPECT_EQ(empty.evaluate().value(), q(-4, 7));
}

TEST(SchurJets, FailuresInTheirOrder) {
  struct Case {
    std::string name;
    Response response;
    std::size_t factor_length;
    std::string message;
  };
  // Each change is applied to a new copy of the valid scalar case, so a row departs from it only
  // where its lambda says. The case with both a nonzero c₀ and an empty c₂ shows that shapes are
  // tested first.
  auto with = [](auto change) {
    Response r = scalar();
    change(r);
    return r;
  };
  const std::vector<Case> cases = {
      {"initial coupling", with([](Response& r) { r.c0 = {q(1)}; }), 1,
       "stationary cubic requires zero initial coupling"},
      {"singular", with([](Response& r) { r.h0 = integers(1, 1, {0}); }), 1, "Schur constant matrix is singular"},
      {"not symmetric", with([](Response& r) { r.h0 = integers(2, 2, {1, 1, 0, 1}), r.h1 = integers(2, 2, {0, 0, 0, 0}),
                                               r.c0 = {q(0), q(0)}, r.c1 = {q(1), q(0)}, r.c2 = {q(0), q(0)}; }),
       4, "Schur constant matrix is not symmetric"},
      {"c1 of two entries", with([](Response& r) { r.c1 = {q(1), q(0)}; }), 1,
       "Schur series dimension or workspace mismatch"},
      {"short factor", scalar(), 0, "Schur series dimension or workspace mismatch"},
      {"shape before coupling", with([](Response& r) { r.c0 = {q(1)}, r.c2 = {}; }), 1,
       "Schur series dimension or workspace mismatch"},
      {"overflow", with([](Response& r) { r.sigma = q(I128_MAX); }), 1, "wide arithmetic capacity exceeded"},
  };
  for (const Case& c : cases) {
    auto answer = c.response.evaluate(c.factor_length);
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error().message(), c.message) << c.name;
  }
}

// Random diagonally dominant symmetric H₀ with y drawn first and c₁ = H₀·y:
// the answer is the formula at that y, with no solve on the test's side.
TEST(SchurJets, RandomResponsesMatchTheirFormula) {
  std::mt19937_64 engine(117);
  std::uniform_int_distribution<int> entry(-3, 3);
  for (int round = 0; round < 40; ++round) {
    const std::size_t m = 1 + round % 4;
    Owned h0{m, m, Vector(m * m)}, h1{m, m, Vector(m * m)};
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = i; j < m; ++j) {
        h0.data[i * m + j] = h0.data[j * m + i] = q(i == j ? 10 + entry(engine) : entry(engine));
        // The two mirrored entries of H₁ are drawn separately, so it is usually not symmetric and
        // must still be accepted. Only H₀ has to be symmetric.
        h1.data[i * m + j] = q(entry(engine));
        h1.data[j * m + i] = q(entry(engine));
      }
    }
    Vector y(m), c1(m), c2(m), c0(m);
    for (std::size_t i = 0; i < m; ++i) {
      y[i] = q(entry(engine), 1 + round % 3);
      c2[i] = q(entry(engine));
    }
    // Deriving c₁ from y means that the solve inside the response has to recover exactly this y.
    for (std::size_t i = 0; i < m; ++i) c1[i] = h0.view().row_dot(i, y).value();
    const Rational128 sigma = q(entry(engine), 5);
    Rational128 coupling = checked_dot(y, c2).value();
    Rational128 curvature = h1.view().quadratic(y).value();
    Rational128 expected = sigma.checked_sub(q(6).checked_mul(coupling).value())
                               .value()
                               .checked_add(q(6).checked_mul(curvature).value())
                               .value();
    Response response{h0, h1, c0, c1, c2, sigma};
    EXPECT_EQ(response.evaluate().value(), expected);

    // A nonzero initial coupling anywhere is refused.
    Response tampered = response;
    // The last entry is the one changed, so a test of c₀ that looked only at its first entry would
    // miss it for m > 1.
    tampered.c0[m - 1] = q(1);
    EXPECT_EQ(tampered.evaluate().error(), schur_jets::SchurSeriesError::nonzero_initial_coupling());
  }
}

}  // namespace
}  // namespace quorvatrine
