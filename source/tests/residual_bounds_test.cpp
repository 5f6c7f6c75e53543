/*
 * Checks, in exact rational arithmetic, an interval that must contain the energy c − 2 f·x + xᵀAx
 * of one problem when only a nearby problem is evaluated at x. A fixed pair of problems is edited
 * case by case to pin the interval's ends and the refusals, and direct calls pin the energy
 * itself. Random pairs then tie the two together by testing that the energy falls inside the
 * interval. The matrices are handed over as views, so their owners must outlive the calls.
 */
#include "residual_bounds.hpp"

#include <gtest/gtest.h>

#include <optional>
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

// Nominal problem c = 4, f = (1, 1), A = diag(2, 3); actual problem c = 3,
// f = (1, 2), A = [[2, 1], [1, 3]]. The scalar and forcing errors are both
// exactly 1 and the matrix error has Frobenius norm √2.
struct Pair {
  Owned nominal_matrix = integers(2, 2, {2, 0, 0, 3});
  Owned actual_matrix = integers(2, 2, {2, 1, 1, 3});
  Vector nominal_forcing{q(1), q(1)};
  Vector actual_forcing{q(1), q(2)};
  Rational128 nominal_scalar = q(4), actual_scalar = q(3);
  // The nominal energy here is 4 − 2·1 + 2 = 4, the centre of the worked interval. The candidate's
  // length equals the norm bound 1, so that case also shows that equality is accepted.
  Vector candidate{q(1), q(0)};
  // The first two allowances match their errors exactly. The third is measured against √2, so 2
  // covers it while 1 does not.
  DataErrorBounds allowance{q(1), q(1), q(2)};
  Rational128 norm_bound = q(1);

  // The actual problem goes first, the nominal one second. The views are made inside the call, so
  // they see whatever a case has changed, including a matrix that was replaced.
  Result<EnergyEnclosure, ResidualBoundError> enclose() const {
    return residual_bounds::checked_perturbed_energy_interval(
        {actual_matrix.view(), actual_forcing, actual_scalar}, {nominal_matrix.view(), nominal_forcing, nominal_scalar},
        candidate, allowance, norm_bound);
  }
};

TEST(ResidualBounds, EnclosuresAndTheirRefusals) {
  struct Case {
    std::string name;
    void (*change)(Pair&);
    std::optional<EnergyEnclosure> expected;  // none: the allowance is refused
    std::string message = "supplied residual allowance is insufficient";
  };
  // The half-width is scalar + 2·forcing·R + operator·R², with R the norm bound. The worked
  // example gives 1 + 2 + 2 = 5 around 4. For candidate (1, 1) with R = 2 the nominal energy is 4
  // − 4 + 5 = 5 and the half-width 1 + 4 + 8 = 13, hence [−8, 18]. With R = 0 only the scalar
  // allowance is left: 4 ± 1.
  const std::vector<Case> cases = {
      {"worked example", [](Pair&) {}, EnergyEnclosure{q(-1), q(9)}},
      {"scalar allowance short", [](Pair& p) { p.allowance.scalar = q(1, 2); }, std::nullopt},
      {"forcing allowance short", [](Pair& p) { p.allowance.forcing = q(1, 2); }, std::nullopt},
      {"operator allowance short", [](Pair& p) { p.allowance.operator_norm = q(1); }, std::nullopt},
      {"candidate longer than R", [](Pair& p) { p.candidate = {q(1), q(1)}; }, std::nullopt},
      {"candidate within R = 2", [](Pair& p) { p.candidate = {q(1), q(1)}, p.norm_bound = q(2); },
       EnergyEnclosure{q(-8), q(18)}},
      {"zero candidate and bound", [](Pair& p) { p.candidate = {q(0), q(0)}, p.norm_bound = q(0); },
       EnergyEnclosure{q(3), q(5)}},
      {"negative allowance", [](Pair& p) { p.allowance.forcing = q(-1); }, std::nullopt,
       "invalid mathematical domain"},
      {"negative bound", [](Pair& p) { p.norm_bound = q(-1); }, std::nullopt, "invalid mathematical domain"},
      {"asymmetric nominal matrix", [](Pair& p) { p.nominal_matrix = integers(2, 2, {2, 1, 0, 3}); }, std::nullopt,
       "invalid mathematical domain"},
      {"asymmetric actual matrix", [](Pair& p) { p.actual_matrix = integers(2, 2, {2, 1, 0, 3}); }, std::nullopt,
       "invalid mathematical domain"},
      {"forcing of three entries", [](Pair& p) { p.actual_forcing.push_back(q(0)); }, std::nullopt,
       "dimension mismatch"},
      {"candidate of three entries", [](Pair& p) { p.candidate.push_back(q(0)); }, std::nullopt,
       "dimension mismatch"},
      {"shapes before allowances", [](Pair& p) { p.nominal_forcing = {q(1)}, p.allowance.scalar = q(-1); },
       std::nullopt, "dimension mismatch"},
  };
  for (const Case& c : cases) {
    // A fresh pair per case keeps one change from reaching the next case.
    Pair pair;
    c.change(pair);
    auto answer = pair.enclose();
    if (c.expected) {
      ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error().message();
      EXPECT_EQ(*answer, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(answer.ok()) << c.name;
      EXPECT_EQ(answer.error().message(), c.message) << c.name;
    }
  }
}

TEST(ResidualBounds, ExactEnergy) {
  // At x = (0, 1) the energy is 3 − 2·2 + 3 = 2, which pins the sign and the factor 2 of the
  // forcing term.
  Pair pair;
  Vector x{q(0), q(1)};
  EXPECT_EQ(residual_bounds::exact_energy({pair.actual_matrix.view(), pair.actual_forcing, pair.actual_scalar}, x)
                .value(),
            q(2));
  // xᵀAx would still have a value here, 0, but asymmetry alone is a domain error.
  Owned skew = integers(2, 2, {0, 1, 0, 0});
  EXPECT_EQ(residual_bounds::exact_energy({skew.view(), pair.actual_forcing, q(0)}, x).error(),
            WideError::InvalidDomain);
  EXPECT_EQ(residual_bounds::exact_energy({pair.actual_matrix.view(), pair.actual_forcing, q(0)}, Vector{q(1)}).error(),
            WideError::DimensionMismatch);
  // The quadratic term is I128_MAX·2·2, beyond any 128-bit numerator.
  Owned top = integers(1, 1, {I128_MAX});
  Vector one{q(0)};
  EXPECT_EQ(residual_bounds::exact_energy({top.view(), one, q(0)}, Vector{q(2)}).error(), WideError::Overflow);
}

// Random actual problems within their allowances: the actual energy lies in
// the enclosure of the nominal one.
TEST(ResidualBounds, RandomActualEnergiesLieInTheEnclosure) {
  std::mt19937_64 engine(110);
  std::uniform_int_distribution<int> entry(-5, 5), step(-1, 1);
  for (int round = 0; round < 80; ++round) {
    const std::size_t n = 1 + round % 4;
    Owned nominal{n, n, Vector(n * n)}, actual{n, n, Vector(n * n)};
    Vector f_nominal(n), f_actual(n), x(n);
    Rational128 matrix_error, forcing_error, length;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i; j < n; ++j) {
        // An entry's error is −1/2, 0 or 1/2. Writing it to both triangles keeps both matrices
        // symmetric, without which the call would be refused.
        Rational128 a = q(entry(engine)), d = q(step(engine), 2);
        nominal.data[i * n + j] = nominal.data[j * n + i] = a;
        actual.data[i * n + j] = actual.data[j * n + i] = a.checked_add(d).value();
        Rational128 square = d.checked_mul(d).value();
        matrix_error = matrix_error.checked_add(square).value();
        // An off-diagonal error sits in two entries, so its square counts twice in the squared
        // Frobenius norm.
        if (i != j) matrix_error = matrix_error.checked_add(square).value();
      }
      f_nominal[i] = q(entry(engine));
      Rational128 d = q(step(engine));
      f_actual[i] = f_nominal[i].checked_add(d).value();
      forcing_error = forcing_error.checked_add(d.checked_mul(d).value()).value();
      x[i] = q(entry(engine), 3);
      length = length.checked_add(x[i].checked_mul(x[i]).value()).value();
    }
    // Integer allowances whose squares cover the errors.
    auto cover = [](const Rational128& square) {
      // Finds the smallest k with k² ≥ square without taking a root: 5/2 gives 2, and 0 gives 0.
      i128 k = 0;
      while (q(k * k) < square) ++k;
      return q(k);
    };
    const Rational128 c_nominal = q(entry(engine)), c_actual = c_nominal.checked_add(q(step(engine))).value();
    // The scalar error is at most 1 in size, so a fixed 1 covers it.
    DataErrorBounds allowance{q(1), cover(forcing_error), cover(matrix_error)};
    const Rational128 bound = cover(length);
    EnergyProblem actual_problem{actual.view(), f_actual, c_actual};
    auto enclosure = residual_bounds::checked_perturbed_energy_interval(
        actual_problem, {nominal.view(), f_nominal, c_nominal}, x, allowance, bound);
    ASSERT_TRUE(enclosure.ok()) << enclosure.error().message();
    Rational128 energy = residual_bounds::exact_energy(actual_problem, x).value();
    EXPECT_LE(enclosure->lower, energy);
    EXPECT_LE(energy, enclosure->upper);

    // A matrix allowance just short of a nonzero error is refused.
    if (!matrix_error.is_zero()) {
      // Only the operator allowance changes, so nothing else can cause the refusal.
      DataErrorBounds tight = allowance;
      tight.operator_norm = q(0);
      EXPECT_EQ(residual_bounds::checked_perturbed_energy_interval(actual_problem, {nominal.view(), f_nominal, c_nominal},
                                                                   x, tight, bound)
                    .error(),
                ResidualBoundError::insufficient_allowance());
    }
  }
}

}  // namespace
}  // namespace quorvatrine
