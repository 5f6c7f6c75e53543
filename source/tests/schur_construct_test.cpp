/*
 * Tests the construction of a vector w with wᵀFw < 0 for a bordered matrix F = [[A, b], [bᵀ, c]].
 * The solver is run first on A and b, and its outcome picks the route: a solution x feeds the
 * regular construction, which yields a witness only when c − bᵀx is negative, and an obstruction y
 * feeds the resonant one, which does not need a negative c. Both take F as well as the system and
 * b, and refuse an F whose blocks disagree with them. Fixed cases pin values, error order and
 * overflow, and random ones are compared with GMP.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "canonical_response.hpp"
#include "linear_oracle.hpp"
#include "printing.hpp"
#include "schur_construct.hpp"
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

// [[A, b], [bᵀ, c]] row-major for a square A given row-major.
std::vector<Rational128> bordered(std::size_t n, const std::vector<Rational128>& a,
                                  const std::vector<Rational128>& b, Rational128 c) {
  std::vector<Rational128> full;
  for (std::size_t i = 0; i < n; ++i) {
    // Row i of A is copied and then closed with b[i], so the border column lands at the end of
    // each row of length n + 1. The last row is b followed by c, which keeps F symmetric whenever
    // A is.
    full.insert(full.end(), a.begin() + static_cast<std::ptrdiff_t>(i * n),
                a.begin() + static_cast<std::ptrdiff_t>((i + 1) * n));
    full.push_back(b[i]);
  }
  full.insert(full.end(), b.begin(), b.end());
  full.push_back(c);
  return full;
}

Rational128Matrix view(std::size_t order, const std::vector<Rational128>& data) {
  return Rational128Matrix::create(order, order, data).value();
}

// The canonical response of a system for b.
struct Response {
  // Buffers are sized from the column count and the rank, and the workspace from the solver's own
  // size function. The outcome decides what may be read afterwards: the tests use x and alpha
  // after Consistent and obstruction after Inconsistent.
  Response(const LinearSystem& system, const std::vector<Rational128>& b) {
    std::size_t n = system.matrix().cols();
    auto size = canonical_response::canonical_workspace_size(n, system.rank()).value();
    x.resize(n);
    alpha.resize(system.rank());
    obstruction.resize(n);
    std::vector<Rational128> rationals(size.rationals);
    std::vector<std::size_t> indices(size.indices);
    outcome = canonical_response::canonical_response_into(system, b, x, alpha, obstruction, {rationals, indices});
  }
  // Only a starting value; the constructor replaces it with what the solver returns.
  Result<SolveOutcome, SolveError> outcome = SolveOutcome::Consistent;
  std::vector<Rational128> x, alpha, obstruction;
};

TEST(SchurConstruct, RegularWitnessWhenTheComplementIsNegative) {
  const auto a = qs({2, 0, 0, 0});
  const auto b = qs({4, 0});
  Prepared p(2, 2, a, {0}, {0}, qs({0}));
  Response r(p.system(), b);
  ASSERT_EQ(*r.outcome, SolveOutcome::Consistent);
  EXPECT_EQ(r.x, qs({2, 0}));

  const auto full = bordered(2, a, b, q(0));
  EXPECT_EQ(full, qs({2, 0, 4, 0, 0, 0, 4, 0, 0}));
  // With x = (2, 0), bᵀx = 4·2 = 8 and the energy is c − bᵀx = 0 − 8 = −8. The witness below is
  // (−x, 1): F maps it to (0, 0, −8), so its quadratic value is −8 as well.
  EXPECT_EQ(*schur_construct::regular_witness_energy(p.system(), view(3, full), b, r.x, r.alpha), q(-8));
  std::vector<Rational128> witness(3);
  auto energy = schur_construct::regular_witness_into(p.system(), view(3, full), b, r.x, r.alpha, witness);
  ASSERT_TRUE(energy.ok()) << debug_text(energy.error());
  EXPECT_EQ(*energy, std::optional<Rational128>(q(-8)));
  EXPECT_EQ(witness, qs({-2, 0, 1}));
  EXPECT_EQ(*view(3, full).quadratic(witness), q(-8));
  EXPECT_TRUE(*schur_construct::check_negative_witness(view(3, full), witness));

  // Corner 9: energy 1, no witness, the slice keeps its contents.
  const auto positive = bordered(2, a, b, q(9));
  // Sentinels show that a refusal to build a witness also means that nothing was written. The same
  // buffer serves both corners, so it must survive two calls.
  std::vector<Rational128> kept = sentinels(3);
  EXPECT_EQ(*schur_construct::regular_witness_into(p.system(), view(3, positive), b, r.x, r.alpha, kept),
            std::nullopt);
  EXPECT_EQ(kept, sentinels(3));
  // Corner 8: energy exactly 0 is not negative either.
  const auto zero = bordered(2, a, b, q(8));
  EXPECT_EQ(*schur_construct::regular_witness_into(p.system(), view(3, zero), b, r.x, r.alpha, kept), std::nullopt);
}

TEST(SchurConstruct, ResonantWitnessFromAnObstruction) {
  const auto a = qs({1, 1, 1, 1});
  const auto b = qs({1, 2});
  // A·(−1, 1) = 0 while bᵀy = −1 + 2 = 1, so A x = b has no solution and y proves it.
  Prepared p(2, 2, a, {0}, {0}, qs({1}));
  Response r(p.system(), b);
  ASSERT_EQ(*r.outcome, SolveOutcome::Inconsistent);
  EXPECT_EQ(r.obstruction, qs({-1, 1}));

  const auto full = bordered(2, a, b, q(0));
  std::vector<Rational128> witness(3);
  // With s = bᵀy = 1 the energy is −(2s)² = −4. The results here and below fit w = (−(c + 1)·y,
  // 2s): c = 0 gives (1, −1, 2) and c = −1 gives (0, 0, 2). The factor on y absorbs c, so the
  // energy is the same for both corners.
  EXPECT_EQ(*schur_construct::resonant_witness_into(p.system(), view(3, full), b, r.obstruction, witness), q(-4));
  EXPECT_EQ(witness, qs({1, -1, 2}));
  EXPECT_TRUE(*schur_construct::check_negative_witness(view(3, full), witness));

  // c = −1: the leading part vanishes.
  const auto shifted = bordered(2, a, b, q(-1));
  EXPECT_EQ(*schur_construct::resonant_witness_into(p.system(), view(3, shifted), b, r.obstruction, witness), q(-4));
  EXPECT_EQ(witness, qs({0, 0, 2}));

  // Something that is not an obstruction is refused.
  EXPECT_EQ(schur_construct::resonant_witness_into(p.system(), view(3, full), b, qs({1, 1}), witness).error(),
            SolveError::arithmetic(WideError::InvalidDomain));
  // An obstruction of the wrong length is a dimension error, unlike the one above, which has the
  // right length but gives A·(1, 1) = (2, 2) instead of zero.
  EXPECT_EQ(schur_construct::resonant_witness_into(p.system(), view(3, full), b, qs({1}), witness).error(),
            SolveError::dimension_mismatch());
}

TEST(SchurConstruct, BorderedMatrixValidation) {
  const auto a = qs({2, 0, 0, 0});
  const auto b = qs({4, 0});
  Prepared p(2, 2, a, {0}, {0}, qs({0}));
  Response r(p.system(), b);
  const auto full = bordered(2, a, b, q(0));
  std::vector<Rational128> witness(3);
  // The solution is fixed here, so each call varies only F, the coupling and the output slice.
  auto regular = [&](const Rational128Matrix& f, const std::vector<Rational128>& coupling,
                     std::span<Rational128> out) {
    return schur_construct::regular_witness_into(p.system(), f, coupling, r.x, r.alpha, out);
  };
  // y = (0, 1) satisfies A·y = 0 but has bᵀy = 0, so it is no obstruction for this b. Each call
  // through this lambda is expected to end in an error; a case meant to succeed would need another
  // y.
  auto resonant = [&](const Rational128Matrix& f, const std::vector<Rational128>& coupling,
                      std::span<Rational128> out) {
    return schur_construct::resonant_witness_into(p.system(), f, coupling, qs({0, 1}), out);
  };
  const auto dimension = SolveError::dimension_mismatch();
  const auto domain = SolveError::arithmetic(WideError::InvalidDomain);

  // A system of order 2 needs F of order 3. The order 4 matrix is all zeros and thus symmetric, so
  // its size is the only thing wrong with it.
  std::vector<Rational128> order4(16);
  EXPECT_EQ(regular(view(4, order4), b, std::span(witness).first(3)).error(), dimension);
  EXPECT_EQ(resonant(view(4, order4), b, witness).error(), dimension);
  EXPECT_EQ(regular(view(3, full), qs({4, 0, 0}), witness).error(), dimension);
  EXPECT_EQ(resonant(view(3, full), qs({4}), witness).error(), dimension);
  // The regular construction checks its witness length first; the resonant
  // one after the bordered matrix.
  std::vector<Rational128> short_witness(2);
  // Only entry (0, 1) changes while (1, 0) stays 0, which breaks the symmetry of F. Paired with a
  // witness that is one short, it gives each call two faults and so shows which is tested first.
  auto skew = full;
  skew[1] = q(1);
  EXPECT_EQ(regular(view(3, skew), b, short_witness).error(), dimension);
  EXPECT_EQ(resonant(view(3, skew), b, short_witness).error(), domain);
  EXPECT_EQ(resonant(view(3, full), b, short_witness).error(), dimension);

  // Not symmetric; a leading block that differs in one entry; a border
  // that is not the coupling.
  EXPECT_EQ(regular(view(3, skew), b, witness).error(), domain);
  // This F is symmetric and of the right order, but its entry (1, 1) is 1 where A has 0. It can
  // only be refused by comparing the leading block with the system.
  auto leading = bordered(2, qs({2, 0, 0, 1}), b, q(0));
  EXPECT_EQ(regular(view(3, leading), b, witness).error(), domain);
  EXPECT_EQ(resonant(view(3, leading), b, witness).error(), domain);
  EXPECT_EQ(regular(view(3, full), qs({4, 1}), witness).error(), domain);

  // A system matrix that is not square is never the leading block.
  Prepared wide(1, 2, qs({2, 0}), {0}, {0}, qs({0}));
  ASSERT_TRUE(wide.ok());
  // The system has two columns, so F of order 3 and b of length 2 agree with it in size. That is
  // why the answer is a domain error and not a dimension error.
  EXPECT_EQ(schur_construct::resonant_witness_into(wide.system(), view(3, full), b, qs({1}), witness).error(), domain);

  // A response that is not the canonical one is refused.
  EXPECT_EQ(schur_construct::regular_witness_energy(p.system(), view(3, full), b, qs({2, 1}), r.alpha).error(),
            domain);
  // The call above passes x = (2, 1), which also solves A x = b because the second column of A is
  // zero. It is refused all the same: solving the system is not enough. Here x is one entry short,
  // which is a dimension error.
  EXPECT_EQ(schur_construct::regular_witness_energy(p.system(), view(3, full), b, qs({2}), r.alpha).error(),
            dimension);
}

TEST(SchurConstruct, CheckNegativeWitness) {
  // An asymmetric matrix is an error and not the answer false, even though the vector has the
  // right length.
  const auto skew = qs({1, 2, 0, 1});
  EXPECT_EQ(schur_construct::check_negative_witness(view(2, skew), qs({1, 1})).error(),
            SolveError::arithmetic(WideError::InvalidDomain));
  // The determinant is 2·1 − 1·1 = 1 and the diagonal is positive, so no vector gives a negative
  // value, and the zero vector gives 0, which is not negative. The wrong length below comes back
  // as a wrapped WideError, not as the SolveError dimension mismatch that the constructions
  // return.
  const auto psd = qs({2, 1, 1, 1});
  EXPECT_EQ(schur_construct::check_negative_witness(view(2, psd), qs({1})).error(),
            SolveError::arithmetic(WideError::DimensionMismatch));
  std::mt19937_64 engine(107);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<Rational128> w = {testing::small_entry(engine, 9, 4), testing::small_entry(engine, 9, 4)};
    EXPECT_FALSE(*schur_construct::check_negative_witness(view(2, psd), w));
  }
  // The value is 1 − 2·2 + 1 = −2, so this vector is a valid witness.
  EXPECT_TRUE(*schur_construct::check_negative_witness(view(2, qs({1, 2, 2, 1})), qs({1, -1})));
}

TEST(SchurConstruct, OverflowIsAnErrorValue) {
  // bᵀy = 2^126, so 2·bᵀy does not fit.
  const i128 half = static_cast<i128>(1) << 126;
  const std::vector<Rational128> a = {Rational128::ZERO};
  const std::vector<Rational128> b = {q(half)};
  // A is the 1×1 zero matrix, so y = (1) satisfies A·y = 0 and bᵀy is the whole of b. Doubling it
  // gives 2^127, one more than the largest signed 128-bit value.
  Prepared p(1, 1, a, {}, {}, {});
  ASSERT_TRUE(p.ok());
  const auto full = bordered(1, a, b, q(0));
  std::vector<Rational128> witness(2);
  EXPECT_EQ(schur_construct::resonant_witness_into(p.system(), view(2, full), b, qs({1}), witness).error(),
            SolveError::arithmetic(WideError::Overflow));

  // The regular witness energy c − bᵀx with bᵀx = 2^126 and c = −2^126 − 1
  // is below −2^127.
  const std::vector<Rational128> one = {Rational128::ONE};
  Prepared unit(1, 1, one, {0}, {0}, {});
  const std::vector<Rational128> coupling = {q(half)};
  Response r(unit.system(), coupling);
  ASSERT_EQ(*r.outcome, SolveOutcome::Consistent);
  const auto big = bordered(1, one, coupling, q(-half - 1));
  EXPECT_EQ(schur_construct::regular_witness_energy(unit.system(), view(2, big), coupling, r.x, r.alpha).error(),
            SolveError::arithmetic(WideError::Overflow));
}

TEST(ProjectionError, MessagesAndDebugTexts) {
  struct Case {
    ProjectionError error;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {ProjectionError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {ProjectionError::elimination(EliminationError::not_square()), "matrix must be square",
       "Elimination(NotSquare)"},
      {ProjectionError::column_basis_rejected(), "projection column basis rank certificate rejected",
       "ColumnBasisRejected"},
      {ProjectionError::reconstruction_failed(), "projection failed original-coordinate reconstruction",
       "ReconstructionFailed"},
  };
  // For a wrapped error the message is the inner text alone, while the debug text names the
  // wrapper around the inner name, as in Elimination(NotSquare).
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

// Random symmetric bordered matrices against GMP: the regular energy is the
// Schur complement c − bᵀx for any solution x of A x = b, the resonant
// energy is −(2·bᵀy)², and every returned witness has that energy on F.
TEST(SchurConstruct, RandomBorderedMatricesAgreeWithGmp) {
  std::mt19937_64 engine(1107);
  int regular = 0, skipped = 0, resonant = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t n = 1 + engine() % 16;
    // A is built as L·D·Lᵀ with L of size n×k and D alternating +1 and −1. It is therefore
    // symmetric with rank at most k; k = 0 gives the zero matrix, and k < n makes A singular,
    // which the resonant branch depends on.
    std::size_t k = engine() % (n + 1);
    std::vector<Rational128> l(n * k), a(n * n);
    for (auto& x : l) x = testing::small_entry(engine, 1, 1);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        Rational128 sum;
        for (std::size_t t = 0; t < k; ++t) {
          auto term = *l[i * k + t].checked_mul(l[j * k + t]);
          sum = *(t % 2 ? sum.checked_sub(term) : sum.checked_add(term));
        }
        a[i * n + j] = sum;
      }
    }
    std::vector<Rational128> b(n);
    // Even trials take b = A·x0, so a solution exists. Odd trials draw b freely, and with a
    // singular A it then often has none.
    if (trial % 2 == 0) {
      std::vector<Rational128> x0(n);
      for (auto& x : x0) x = testing::small_entry(engine, 2, 2);
      for (std::size_t i = 0; i < n; ++i) b[i] = *checked_dot(std::span(a).subspan(i * n, n), x0);
    } else {
      for (auto& x : b) x = testing::small_entry(engine, 2, 2);
    }
    Rational128 c = testing::small_entry(engine, 20, 3);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " (order " << n << ")");

    Prepared p(n, n, a);
    ASSERT_TRUE(p.ok()) << debug_text(*p.error());
    Response r(p.system(), b);
    ASSERT_TRUE(r.outcome.ok()) << debug_text(r.outcome.error());
    const auto full_data = bordered(n, a, b, c);
    auto full = view(n + 1, full_data);
    oracle::QMatrix qa(n, n, a);
    oracle::QMatrix qfull(n + 1, n + 1, full_data);
    oracle::QVector qb = oracle::to_q(b);
    std::vector<Rational128> witness = sentinels(n + 1);
    oracle::Q expected;
    if (*r.outcome == SolveOutcome::Consistent) {
      // The solution from GMP need not equal r.x. Two solutions differ by some z with A·z = 0, and
      // bᵀz = xᵀA·z = 0 because A is symmetric, so c − bᵀx is the same for both.
      auto any = oracle::any_solution(qa, qb);
      ASSERT_TRUE(any.has_value());
      mpq_sub(expected.get(), oracle::Q(c).get(), oracle::dot(qb, *any).get());
      auto energy = schur_construct::regular_witness_energy(p.system(), full, b, r.x, r.alpha);
      ASSERT_TRUE(energy.ok()) << debug_text(energy.error());
      ASSERT_TRUE(oracle::Q(*energy) == expected);
      auto built = schur_construct::regular_witness_into(p.system(), full, b, r.x, r.alpha, witness);
      ASSERT_TRUE(built.ok()) << debug_text(built.error());
      // An energy of zero or more must give no witness and leave the sentinels in place. The
      // continue is needed because the checks after the branches read a finished witness.
      if (mpq_sgn(expected.get()) >= 0) {
        ASSERT_FALSE(built->has_value());
        ASSERT_EQ(witness, sentinels(n + 1));
        ++skipped;
        continue;
      }
      ASSERT_TRUE(built->has_value());
      ++regular;
    } else {
      auto built = schur_construct::resonant_witness_into(p.system(), full, b, r.obstruction, witness);
      ASSERT_TRUE(built.ok()) << debug_text(built.error());
      // Builds −4·s² with s = bᵀy. The square must be taken before s is overwritten, since s is
      // then reused to hold the factor −4.
      oracle::Q s = oracle::dot(qb, oracle::to_q(r.obstruction));
      mpq_mul(expected.get(), s.get(), s.get());
      mpq_set_si(s.get(), -4, 1);
      mpq_mul(expected.get(), expected.get(), s.get());
      ASSERT_TRUE(oracle::Q(*built) == expected);
      ++resonant;
    }
    // Evaluates wᵀFw in GMP on the whole bordered matrix, so a witness with the right reported
    // energy but wrong entries still fails.
    oracle::QVector w = oracle::to_q(witness);
    ASSERT_TRUE(oracle::dot(w, oracle::times(qfull, w)) == expected);
    ASSERT_LT(mpq_sgn(expected.get()), 0);
    ASSERT_TRUE(*schur_construct::check_negative_witness(full, witness));
  }
  // These floors make sure that each of the three ways through the loop was really taken.
  EXPECT_GT(regular, 30);
  EXPECT_GT(skipped, 20);
  EXPECT_GT(resonant, 30);
}

}  // namespace
}  // namespace quorvatrine
