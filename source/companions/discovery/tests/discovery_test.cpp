#include "discovery.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gmp_rational.hpp"
#include "printing.hpp"

namespace quorvatrine::discovery {
// GoogleTest finds the debug-text printer by argument lookup here too.
using quorvatrine::PrintTo;

namespace {

using testing::GmpRational;
using Matrix = std::vector<Row>;

const Matrix SHEAR = {{1, 1}, {0, 1}};
const Matrix IDENTITY = {{1, 0}, {0, 1}};

TEST(MinimalObservableCertificate, ShearAndIdentity) {
  auto shear = minimal_observable_certificate(SHEAR, Row{1, 0});
  ASSERT_TRUE(shear.ok());
  EXPECT_EQ(*shear, (ObservableCertificate{{{1, 0}, {1, 1}}, {1, -2, 1}, 2}));
  EXPECT_EQ(shear->order(), 2u);
  EXPECT_EQ(*reduced_observable_terms(*shear, Row{0, 1}, 5), (Row{0, 1, 2, 3, 4}));
  EXPECT_EQ(*generate_observable_terms(SHEAR, Row{1, 0}, Row{0, 1}, 5), (Row{0, 1, 2, 3, 4}));

  // A lone basis row whose leading entry is zero still counts as independent.
  auto identity = minimal_observable_certificate(IDENTITY, Row{0, 1});
  ASSERT_TRUE(identity.ok());
  EXPECT_EQ(*identity, (ObservableCertificate{{{0, 1}}, {-1, 1}, 2}));
  EXPECT_TRUE(verify_observable_certificate(*identity, IDENTITY, Row{0, 1}).ok());

  auto zero = minimal_observable_certificate(IDENTITY, Row{0, 0});
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(*zero, (ObservableCertificate{{}, {1}, 2}));
}

TEST(CheckObservableLaw, RefusesEveryNonminimalOrMalformedLaw) {
  const Row invalid_taps[] = {{1, -2, 1}, {}, {1, -1}, {0, 0, 0, 1}, {1}};
  for (const Row& taps : invalid_taps) {
    EXPECT_EQ(check_observable_law(IDENTITY, Row{1, 0}, taps).error(), DiscoveryError::InvalidCertificate)
        << ::testing::PrintToString(taps);
  }
  EXPECT_EQ(DiscoveryError::InvalidCertificate.message(), "invalid or nonminimal observable certificate");
  auto zero = check_observable_law(IDENTITY, Row{0, 0}, Row{1});
  ASSERT_TRUE(zero.ok());
  EXPECT_TRUE(zero->basis_rows.empty());
  EXPECT_EQ(*reduced_observable_terms(*zero, Row{5, 7}, 3), (Row{0, 0, 0}));
  auto shear = check_observable_law(SHEAR, Row{1, 0}, Row{1, -2, 1});
  ASSERT_TRUE(shear.ok());
  EXPECT_EQ(*shear, *minimal_observable_certificate(SHEAR, Row{1, 0}));
}

TEST(VerifyObservableCertificate, RefusesAnyChangedEntry) {
  const ObservableCertificate good = *minimal_observable_certificate(SHEAR, Row{1, 0});
  ASSERT_TRUE(verify_observable_certificate(good, SHEAR, Row{1, 0}).ok());
  std::vector<ObservableCertificate> changed(4, good);
  changed[0].basis_rows[1][0] = 2;
  changed[1].dimension = 3;
  changed[2].basis_rows.pop_back();
  changed[3].basis_rows[0].push_back(0);
  for (const ObservableCertificate& certificate : changed) {
    EXPECT_EQ(verify_observable_certificate(certificate, SHEAR, Row{1, 0}).error(), DiscoveryError::InvalidCertificate);
  }
  ObservableCertificate other_taps = good;
  other_taps.taps = {-1, 1};
  EXPECT_EQ(verify_observable_certificate(other_taps, SHEAR, Row{1, 0}).error(), DiscoveryError::InvalidCertificate);
}

TEST(ObservableShapes, LimitsBeforeShapesBeforeArithmetic) {
  Matrix wide(129, Row(129, 0));
  EXPECT_EQ(minimal_observable_certificate(wide, Row{}).error(), DiscoveryError::Limit);
  EXPECT_EQ(check_observable_law(wide, Row{}, Row{}).error(), DiscoveryError::Limit);
  EXPECT_EQ(generate_observable_terms(wide, Row{}, Row{}, 5000).error(), DiscoveryError::Limit);
  EXPECT_EQ(minimal_observable_certificate(Matrix{}, Row{}).error(), DiscoveryError::Shape);
  EXPECT_EQ(minimal_observable_certificate(SHEAR, Row{1}).error(), DiscoveryError::Shape);
  EXPECT_EQ(minimal_observable_certificate(Matrix{{1, 1}, {1}}, Row{1, 0}).error(), DiscoveryError::Shape);
  EXPECT_EQ(generate_observable_terms(SHEAR, Row{1, 0}, Row{1}, 5000).error(), DiscoveryError::Shape);
  EXPECT_EQ(generate_observable_terms(SHEAR, Row{1, 0}, Row{0, 1}, 4097).error(), DiscoveryError::Limit);
  EXPECT_EQ(generate_observable_terms(SHEAR, Row{1, 0}, Row{0, 1}, 4096)->back(), 4095);
  EXPECT_TRUE(generate_observable_terms(SHEAR, Row{1, 0}, Row{0, 1}, 0)->empty());
  const ObservableCertificate shear = *minimal_observable_certificate(SHEAR, Row{1, 0});
  EXPECT_EQ(reduced_observable_terms(shear, Row{1}, 4097).error(), DiscoveryError::Shape);
  EXPECT_EQ(reduced_observable_terms(shear, Row{0, 1}, 4097).error(), DiscoveryError::Limit);
  EXPECT_EQ(reduced_observable_terms(shear, Row{0, 1}, 4096)->back(), 4095);
  EXPECT_EQ(generate_observable_terms(Matrix{{I128_MAX}}, Row{2}, Row{1}, 2).error(), DiscoveryError::Overflow);
  EXPECT_EQ(DiscoveryError::Overflow.message(), "discovery arithmetic overflow");
}

// The minimal polynomial of the Krylov rows c, cA, ... by exact rational
// elimination: the first row that depends on the earlier ones, written as
// a monic relation.
std::vector<GmpRational> krylov_minimal_polynomial(const Matrix& a, const Row& c) {
  std::size_t n = a.size();
  auto rational = [](i128 v) { return GmpRational(int128::to_decimal(v)); };
  std::vector<std::vector<GmpRational>> rows;
  std::vector<GmpRational> w;
  for (i128 v : c) w.push_back(rational(v));
  while (true) {
    // Solve sum_j y_j rows[j] = w by Gaussian elimination on the transposed system.
    std::size_t k = rows.size();
    std::vector<std::vector<GmpRational>> system(n, std::vector<GmpRational>(k + 1));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < k; ++j) system[i][j] = rows[j][i];
      system[i][k] = w[i];
    }
    std::vector<std::size_t> pivot_of(k, n);
    std::size_t r = 0;
    for (std::size_t j = 0; j < k && r < n; ++j) {
      std::size_t p = r;
      while (p < n && system[p][j].is_zero()) ++p;
      if (p == n) continue;
      std::swap(system[p], system[r]);
      for (std::size_t i = 0; i < n; ++i) {
        if (i == r || system[i][j].is_zero()) continue;
        GmpRational f = system[i][j] / system[r][j];
        for (std::size_t m = 0; m <= k; ++m) system[i][m] = system[i][m] - f * system[r][m];
      }
      pivot_of[j] = r++;
    }
    bool consistent = true;
    for (std::size_t i = r; i < n; ++i) consistent = consistent && system[i][k].is_zero();
    if (consistent) {
      std::vector<GmpRational> taps(k + 1);
      for (std::size_t j = 0; j < k; ++j) taps[j] = GmpRational(0) - system[pivot_of[j]][k] / system[pivot_of[j]][j];
      taps[k] = GmpRational(1);
      return taps;
    }
    rows.push_back(w);
    std::vector<GmpRational> next(n);
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t i = 0; i < n; ++i) next[j] = next[j] + w[i] * rational(a[i][j]);
    }
    w = std::move(next);
  }
}

TEST(MinimalObservableCertificate, LawIsTheMinimalPolynomialOfTheKrylovRows) {
  std::mt19937_64 random(32);
  std::uniform_int_distribution<int> entry(-2, 2);
  for (int trial = 0; trial < 150; ++trial) {
    std::size_t n = 1 + static_cast<std::size_t>(trial % 5);
    Matrix a(n, Row(n));
    Row c(n);
    for (auto& row : a) {
      for (auto& v : row) v = entry(random) * (trial % 3 == 0 ? entry(random) : 1);
    }
    for (auto& v : c) v = entry(random);
    auto certificate = minimal_observable_certificate(a, c);
    ASSERT_TRUE(certificate.ok());
    std::vector<GmpRational> expected = krylov_minimal_polynomial(a, c);
    ASSERT_EQ(certificate->taps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(GmpRational(int128::to_decimal(certificate->taps[i])), expected[i]);
    }
    EXPECT_TRUE(verify_observable_certificate(*certificate, a, c).ok());
    Row x(n);
    for (auto& v : x) v = entry(random);
    EXPECT_EQ(*reduced_observable_terms(*certificate, x, 12), *generate_observable_terms(a, c, x, 12));
  }
}

}  // namespace
}  // namespace quorvatrine::discovery
