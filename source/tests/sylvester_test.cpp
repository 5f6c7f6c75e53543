/*
 * Checks the test of a witness X for the equation H₂ X G₁ = G₂ X H₁ between two pairs of a form H
 * and a metric G. The verdict is verified, zero witness, or the position of a nonzero residual;
 * wrong shapes and overflow are errors instead. Small cases are worked by hand. For random ones,
 * PairSource builds pairs that share an eigenvalue, so a witness is known, and gmp_verdict
 * recomputes the residual in exact rationals for comparison.
 */
#include "sylvester.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "congruence_fixtures.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using fixtures::integers;
using fixtures::Owned;
using fixtures::q;
using Buffers = fixtures::CongruenceBuffers;

// A form and metric with the storage their check needs, kept alive together.
struct OwnedPair {
  // h has been moved from by the time buffers is built, so the size comes from form, which is why
  // form must stay declared before buffers.
  OwnedPair(Owned h, Owned g) : form(std::move(h)), metric(std::move(g)), buffers(form.rows) {}
  // Each call repeats the check and writes into the same buffers. A pair that fails it throws, so
  // bad test data cannot pass for a verdict.
  GeneralizedPair checked() {
    auto pair = pencil::check_generalized_pair(form.view(), metric.view(), buffers.outputs(), buffers.rank());
    if (!pair) throw InternalFault(pair.error().message().c_str());
    return *pair;
  }
  Owned form, metric;
  Buffers buffers;
};

OwnedPair scalar_pair(i128 h, i128 g) { return OwnedPair(integers(1, 1, {h}), integers(1, 1, {g})); }

Result<KernelVerdict, SylvesterError> check(OwnedPair& first, OwnedPair& second, const Owned& witness) {
  return sylvester::check_sylvester_kernel_witness(first.checked(), second.checked(), witness.view());
}

TEST(SylvesterWitness, ScalarPairsAndTheVerdicts) {
  // The ratios H/G are 2, 2 and 3, so the first two pairs share an eigenvalue and the third does
  // not: 3 · 1 · 1 - 1 · 1 · 2 = 1.
  OwnedPair two = scalar_pair(2, 1), four = scalar_pair(4, 2), three = scalar_pair(3, 1);
  // 4 · 1 · 1 = 2 · 1 · 2.
  EXPECT_EQ(*check(two, four, integers(1, 1, {1})), KernelVerdict::verified());
  EXPECT_EQ(*check(two, four, integers(1, 1, {0})), KernelVerdict::zero_witness());
  EXPECT_EQ(check(two, four, integers(1, 2, {1, 1})).error(), SylvesterError::dimension_mismatch());
  EXPECT_EQ(*check(two, three, integers(1, 1, {1})), KernelVerdict::nonzero_residual(0, 0));

  // Orders 2 and 1: the witness is 1 x 2, and its transposed view counts.
  OwnedPair diagonal(integers(2, 2, {2, 0, 0, 5}), integers(2, 2, {1, 0, 0, 1}));
  // A witness has as many rows as the second pair's order and as many columns as the first's. Here
  // 2 · (3, 0) - (3, 0) · diag(2, 5) = (0, 0).
  Owned row = integers(1, 2, {3, 0});
  EXPECT_EQ(*check(diagonal, two, row), KernelVerdict::verified());
  EXPECT_EQ(check(diagonal, two, integers(2, 1, {3, 0})).error(), SylvesterError::dimension_mismatch());
  Owned column = integers(2, 1, {3, 0});
  EXPECT_EQ(*sylvester::check_sylvester_kernel_witness(diagonal.checked(), two.checked(), column.view().transposed()),
            KernelVerdict::verified());
  // The second entry meets the eigenvalue 5, so column 1 leaves 2 · 1 - 1 · 5 = -3.
  EXPECT_EQ(*check(diagonal, two, integers(1, 2, {3, 1})), KernelVerdict::nonzero_residual(0, 1));

  // No rows or no columns: nothing to witness.
  OwnedPair empty(Owned{0, 0, {}}, Owned{0, 0, {}});
  EXPECT_EQ(*check(empty, empty, Owned{0, 0, {}}), KernelVerdict::zero_witness());
  EXPECT_EQ(*check(diagonal, empty, Owned{0, 2, {}}), KernelVerdict::zero_witness());
}

TEST(SylvesterWitness, OverflowIsAnArithmeticError) {
  // With the witness 2, the term G₂ X H₁ is 2 · I128_MAX, which leaves the range, so no verdict
  // can be given.
  OwnedPair big = scalar_pair(I128_MAX, 1), one = scalar_pair(1, 1);
  EXPECT_EQ(check(big, one, integers(1, 1, {2})).error(), SylvesterError::arithmetic(WideError::Overflow));
}

TEST(SylvesterText, DebugTextsByDeclaredNames) {
  EXPECT_EQ(debug_text(KernelVerdict::verified()), "Verified");
  EXPECT_EQ(debug_text(KernelVerdict::zero_witness()), "ZeroWitness");
  EXPECT_EQ(debug_text(KernelVerdict::nonzero_residual(0, 1)), "NonzeroResidual { row: 0, column: 1 }");
  const std::pair<SylvesterError, const char*> errors[] = {
      {SylvesterError::dimension_mismatch(), "DimensionMismatch"},
      {SylvesterError::size_overflow(), "SizeOverflow"},
      {SylvesterError::dense_order_limit(30, 24), "DenseOrderLimit { requested: 30, maximum: 24 }"},
      {SylvesterError::insufficient_workspace(SylvesterScratch::KernelWitness, 9, 4),
       "InsufficientWorkspace { scratch: KernelWitness, required: 9, available: 4 }"},
      {SylvesterError::arithmetic(WideError::Overflow), "Arithmetic(Overflow)"},
      {SylvesterError::rank(EliminationError::capacity(EliminationStep::RowScale)), "Rank(Capacity(RowScale))"},
      {SylvesterError::invariant(), "Invariant"},
  };
  for (const auto& [error, text] : errors) EXPECT_EQ(debug_text(error), text);
  // Listed in the order of the enumerators, since the loop casts the index to SylvesterScratch.
  const char* scratches[] = {"Output",       "Application", "DenseOperator", "KernelWitness",
                             "RankIntegers", "RankIndices", "RankRationals"};
  for (std::size_t i = 0; i < std::size(scratches); ++i) {
    EXPECT_EQ(debug_text(static_cast<SylvesterScratch>(i)), scratches[i]);
  }
  EXPECT_EQ(SylvesterError::insufficient_workspace(SylvesterScratch::Output, 9, 4).message(),
            "Output scratch requires 9 entries, got 4");
  EXPECT_EQ(SylvesterError::arithmetic(WideError::Overflow).message(), "wide arithmetic capacity exceeded");
  EXPECT_THROW((void)KernelVerdict::verified().row(), InternalFault);
  EXPECT_THROW((void)SylvesterError::invariant().maximum(), InternalFault);
}

// The verdict from H₂ X G₁ − G₂ X H₁ formed in full over GMP.
KernelVerdict gmp_verdict(const Owned& h1, const Owned& g1, const Owned& h2, const Owned& g2, const Owned& x) {
  std::size_t n1 = h1.rows, n2 = h2.rows;
  bool nonzero = false;
  // The zero test comes first, as a zero X would otherwise end up as verified.
  for (const Rational128& e : x.data) nonzero = nonzero || !e.is_zero();
  if (!nonzero) return KernelVerdict::zero_witness();
  auto at = [](const Owned& m, std::size_t i, std::size_t j) { return oracle::Q(m.data[i * m.cols + j]); };
  oracle::Q sum, product, left, right;
  for (std::size_t i = 0; i < n2; ++i) {
    for (std::size_t j = 0; j < n1; ++j) {
      mpq_set_ui(sum.get(), 0, 1);
      for (std::size_t k = 0; k < n2; ++k) {
        for (std::size_t l = 0; l < n1; ++l) {
          mpq_mul(left.get(), at(h2, i, k).get(), at(x, k, l).get());
          mpq_mul(left.get(), left.get(), at(g1, l, j).get());
          mpq_mul(right.get(), at(g2, i, k).get(), at(x, k, l).get());
          mpq_mul(right.get(), right.get(), at(h1, l, j).get());
          mpq_sub(product.get(), left.get(), right.get());
          mpq_add(sum.get(), sum.get(), product.get());
        }
      }
      // The scan goes by rows and stops at the first nonzero entry, so the function under test
      // must name that same entry.
      if (!sum.is_zero()) return KernelVerdict::nonzero_residual(i, j);
    }
  }
  return KernelVerdict::verified();
}

class PairSource {
 public:
  explicit PairSource(std::uint64_t seed) : engine_(seed) {}

  i128 small(i128 magnitude) {
    return static_cast<i128>(pick(static_cast<std::size_t>(2 * magnitude + 1))) - magnitude;
  }
  std::size_t pick(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }

  std::vector<i128> vector(std::size_t n) {
    std::vector<i128> v(n);
    // v starts as zeros, so at least one draw is made, and draws repeat until some entry is
    // nonzero. n must be at least 1, because all_of holds for an empty range and the loop would
    // not end.
    while (std::all_of(v.begin(), v.end(), [](i128 x) { return x == 0; })) {
      for (auto& x : v) x = small(1);
    }
    return v;
  }

  // Bᵀ B + I with B of entries in −1..1: positive definite.
  std::vector<i128> metric(std::size_t n) {
    // xᵀ G x = |B x|² + |x|², which is positive for each nonzero x. Both arrays start at zero, as
    // g is summed in place.
    std::vector<i128> b(n * n), g(n * n);
    for (auto& x : b) x = small(1);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < n; ++k) g[i * n + j] += b[k * n + i] * b[k * n + j];
        g[i * n + j] += i == j;
      }
    }
    return g;
  }

  // A symmetric H with H v = λ G v: λ G + P S P, P = (vᵀv) I − v vᵀ, S symmetric.
  std::vector<i128> form_with_eigenvector(std::size_t n, const std::vector<i128>& g, const std::vector<i128>& v,
                                          i128 lambda) {
    i128 norm = 0;
    for (i128 x : v) norm += x * x;
    std::vector<i128> p(n * n), s(n * n), ps(n * n, 0), h(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        // P v = (vᵀv) v - v (vᵀv) = 0, so the term P S P vanishes on v whatever S is. For v = (1,
        // 1) the rows of P are (1, -1) and (-1, 1). Writing both halves at once keeps P and S
        // symmetric.
        p[i * n + j] = p[j * n + i] = (i == j ? norm : 0) - v[i] * v[j];
        s[i * n + j] = s[j * n + i] = small(2);
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < n; ++k) ps[i * n + j] += p[i * n + k] * s[k * n + j];
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < n; ++k) h[i * n + j] += ps[i * n + k] * p[k * n + j];
        h[i * n + j] += lambda * g[i * n + j];
      }
    }
    return h;
  }

 private:
  std::mt19937_64 engine_;
};

// Pairs sharing the eigenvalue λ through eigenvectors v (first) and u
// (second) have the witness X = u vᵀ; a changed entry of X, or a sparse
// random X, is judged as the full GMP residual judges it.
TEST(SylvesterWitnessProperty, AgreesWithTheFullResidualOverGmp) {
  PairSource source(1109);
  std::size_t verified = 0, residuals = 0;
  for (int trial = 0; trial < 150; ++trial) {
    std::size_t n1 = 1 + source.pick(6), n2 = 1 + source.pick(6);
    i128 lambda = source.small(3);
    std::vector<i128> v = source.vector(n1), u = source.vector(n2);
    std::vector<i128> g1 = source.metric(n1), g2 = source.metric(n2);
    OwnedPair first(integers(n1, n1, source.form_with_eigenvector(n1, g1, v, lambda)), integers(n1, n1, g1));
    OwnedPair second(integers(n2, n2, source.form_with_eigenvector(n2, g2, u, lambda)), integers(n2, n2, g2));

    Owned x{n2, n1, std::vector<Rational128>(n1 * n2)};
    // Trials go in turns of three: an intact witness, one with a changed entry, and a sparse
    // random X.
    if (trial % 3 == 2) {
      // Sparse: a few entries at random positions, so the band varies.
      std::size_t count = 1 + source.pick(3);
      // Positions may repeat and values may be 0, so X can be all zeros; the expected verdict
      // covers that.
      for (std::size_t c = 0; c < count; ++c) x.data[source.pick(n1 * n2)] = q(source.small(2));
    } else {
      for (std::size_t k = 0; k < n2; ++k) {
        // H₂ u = λ G₂ u, and vᵀ H₁ = λ vᵀ G₁ by symmetry, so both sides of the equation equal λ G₂
        // u vᵀ G₁.
        for (std::size_t l = 0; l < n1; ++l) x.data[k * n1 + l] = q(u[k] * v[l]);
      }
      if (trial % 3 == 1) {
        std::size_t position = source.pick(n1 * n2);
        x.data[position] = *x.data[position].checked_add(q(1));
      }
    }
    KernelVerdict want = gmp_verdict(first.form, first.metric, second.form, second.metric, x);
    // Tests the generator itself: an intact witness has to satisfy the equation in exact
    // arithmetic too.
    if (trial % 3 == 0) {
      ASSERT_EQ(want, KernelVerdict::verified()) << "trial " << trial;
    }
    auto verdict = check(first, second, x);
    ASSERT_TRUE(verdict.ok()) << "trial " << trial << ": " << debug_text(verdict.error());
    EXPECT_EQ(*verdict, want) << "trial " << trial;
    verified += want == KernelVerdict::verified();
    residuals += want.kind() == KernelVerdict::Kind::NonzeroResidual;
  }
  // Of 150 trials 50 carry an intact witness, so this bound holds when they pass. The next asks
  // for 50 nonzero residuals among the other 100, so that the random part cannot shrink to trivial
  // verdicts.
  EXPECT_GE(verified, 50u);
  EXPECT_GE(residuals, 50u);
}

}  // namespace
}  // namespace quorvatrine
