/*
 * Exercises the observable-law functions in two ways: small systems whose certificates can be
 * worked out by hand, and seeded random systems compared with independent GMP calculations. One
 * reference solves for the minimal law over exact rationals. The others replay term generation on
 * exact numbers and test each product and partial sum against the signed 128-bit range, so they
 * predict the terms and also whether an overflow must be reported. The replays have to form sums
 * in the same index order as the library, because a different order could overflow in different
 * places.
 */
#include "discovery.hpp"

#include <gtest/gtest.h>

#include <optional>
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

// The powers are A^m = {{1, m}, {0, 1}}, so the output row (1, 0) turns into (1, m) and a start
// (x0, x1) emits x0 + m x1. That is why the start (0, 1) counts 0, 1, 2 and so on in the tests
// below.
const Matrix SHEAR = {{1, 1}, {0, 1}};
const Matrix IDENTITY = {{1, 0}, {0, 1}};

TEST(MinimalObservableCertificate, ShearAndIdentity) {
  auto shear = minimal_observable_certificate(SHEAR, Row{1, 0});
  ASSERT_TRUE(shear.ok());
  // The rows are c = (1, 0), cA = (1, 1) and cA^2 = (1, 2); 1(1, 0) - 2(1, 1) + 1(1, 2) = (0, 0)
  // gives the law {1, -2, 1}.
  EXPECT_EQ(*shear, (ObservableCertificate{{{1, 0}, {1, 1}}, {1, -2, 1}, 2}));
  EXPECT_EQ(shear->order(), 2u);
  EXPECT_EQ(*reduced_observable_terms(*shear, Row{0, 1}, 5), (Row{0, 1, 2, 3, 4}));
  EXPECT_EQ(*generate_observable_terms(SHEAR, Row{1, 0}, Row{0, 1}, 5), (Row{0, 1, 2, 3, 4}));

  // A lone basis row whose leading entry is zero still counts as independent.
  auto identity = minimal_observable_certificate(IDENTITY, Row{0, 1});
  ASSERT_TRUE(identity.ok());
  EXPECT_EQ(*identity, (ObservableCertificate{{{0, 1}}, {-1, 1}, 2}));
  EXPECT_TRUE(verify_observable_certificate(*identity, IDENTITY, Row{0, 1}).ok());

  // A zero output row is itself the first vanishing combination, so the law is just {1}, of order
  // 0 with no basis rows.
  auto zero = minimal_observable_certificate(IDENTITY, Row{0, 0});
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(*zero, (ObservableCertificate{{}, {1}, 2}));
}

TEST(CheckObservableLaw, RefusesEveryNonminimalOrMalformedLaw) {
  // Each law fails for its own reason: the first holds but its rows c and cA are equal, so it is
  // not minimal; the second is empty; the third does not end in 1; the fourth has more than n + 1
  // = 3 entries; the last claims that c itself is zero.
  const Row invalid_taps[] = {{1, -2, 1}, {}, {1, -1}, {0, 0, 0, 1}, {1}};
  for (const Row& taps : invalid_taps) {
    EXPECT_EQ(check_observable_law(IDENTITY, Row{1, 0}, taps).error(), DiscoveryError::InvalidCertificate)
        << ::testing::PrintToString(taps);
  }
  EXPECT_EQ(DiscoveryError::InvalidCertificate.message(), "invalid or nonminimal observable certificate");
  auto zero = check_observable_law(IDENTITY, Row{0, 0}, Row{1});
  ASSERT_TRUE(zero.ok());
  EXPECT_TRUE(zero->basis_rows.empty());
  // With order 0 there are no basis rows and no earlier terms to combine, so each term is an empty
  // sum, whatever the start.
  EXPECT_EQ(*reduced_observable_terms(*zero, Row{5, 7}, 3), (Row{0, 0, 0}));
  auto shear = check_observable_law(SHEAR, Row{1, 0}, Row{1, -2, 1});
  ASSERT_TRUE(shear.ok());
  EXPECT_EQ(*shear, *minimal_observable_certificate(SHEAR, Row{1, 0}));
}

TEST(VerifyObservableCertificate, RefusesAnyChangedEntry) {
  const ObservableCertificate good = *minimal_observable_certificate(SHEAR, Row{1, 0});
  ASSERT_TRUE(verify_observable_certificate(good, SHEAR, Row{1, 0}).ok());
  // The taps stay good in all four copies, so the law check succeeds and it is the comparison with
  // the rebuilt certificate that must refuse them. The appended zero matters too: a padded row is
  // not equal to the shorter one.
  std::vector<ObservableCertificate> changed(4, good);
  changed[0].basis_rows[1][0] = 2;
  changed[1].dimension = 3;
  changed[2].basis_rows.pop_back();
  changed[3].basis_rows[0].push_back(0);
  for (const ObservableCertificate& certificate : changed) {
    EXPECT_EQ(verify_observable_certificate(certificate, SHEAR, Row{1, 0}).error(), DiscoveryError::InvalidCertificate);
  }
  // Here the law itself fails: -c + cA = (0, 1) is not zero, so the refusal comes before a rebuilt
  // certificate exists.
  ObservableCertificate other_taps = good;
  other_taps.taps = {-1, 1};
  EXPECT_EQ(verify_observable_certificate(other_taps, SHEAR, Row{1, 0}).error(), DiscoveryError::InvalidCertificate);
}

TEST(ObservableShapes, LimitsBeforeShapesBeforeArithmetic) {
  // One past MAX_DIMENSION. The output row passed with it has the wrong length as well, so getting
  // Limit shows that the size is tested first.
  Matrix wide(129, Row(129, 0));
  EXPECT_EQ(minimal_observable_certificate(wide, Row{}).error(), DiscoveryError::Limit);
  EXPECT_EQ(check_observable_law(wide, Row{}, Row{}).error(), DiscoveryError::Limit);
  EXPECT_EQ(generate_observable_terms(wide, Row{}, Row{}, 5000).error(), DiscoveryError::Limit);
  EXPECT_EQ(minimal_observable_certificate(Matrix{}, Row{}).error(), DiscoveryError::Shape);
  EXPECT_EQ(minimal_observable_certificate(SHEAR, Row{1}).error(), DiscoveryError::Shape);
  EXPECT_EQ(minimal_observable_certificate(Matrix{{1, 1}, {1}}, Row{1, 0}).error(), DiscoveryError::Shape);
  // Both the start length and the count are wrong; Shape must win, since the start is tested
  // before the count.
  EXPECT_EQ(generate_observable_terms(SHEAR, Row{1, 0}, Row{1}, 5000).error(), DiscoveryError::Shape);
  EXPECT_EQ(generate_observable_terms(SHEAR, Row{1, 0}, Row{0, 1}, 4097).error(), DiscoveryError::Limit);
  // The limit is inclusive: 4096 terms are allowed, and the last one has index 4095, which is also
  // its value.
  EXPECT_EQ(generate_observable_terms(SHEAR, Row{1, 0}, Row{0, 1}, 4096)->back(), 4095);
  EXPECT_TRUE(generate_observable_terms(SHEAR, Row{1, 0}, Row{0, 1}, 0)->empty());
  const ObservableCertificate shear = *minimal_observable_certificate(SHEAR, Row{1, 0});
  EXPECT_EQ(reduced_observable_terms(shear, Row{1}, 4097).error(), DiscoveryError::Shape);
  EXPECT_EQ(reduced_observable_terms(shear, Row{0, 1}, 4097).error(), DiscoveryError::Limit);
  EXPECT_EQ(reduced_observable_terms(shear, Row{0, 1}, 4096)->back(), 4095);
  // The first term is 2 and the state then becomes I128_MAX, which still fits; doubling it for the
  // second term is what overflows.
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
  // The rows kept so far are independent, and n-dimensional space holds at most n of those, so the
  // loop returns at the latest when k reaches n.
  while (true) {
    // Solve sum_j y_j rows[j] = w by Gaussian elimination on the transposed system.
    std::size_t k = rows.size();
    std::vector<std::vector<GmpRational>> system(n, std::vector<GmpRational>(k + 1));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < k; ++j) system[i][j] = rows[j][i];
      system[i][k] = w[i];
    }
    // The value n marks a column without a pivot. Since the kept rows are independent, each column
    // does get one, and the indexing by pivot_of further down stays in range.
    std::vector<std::size_t> pivot_of(k, n);
    std::size_t r = 0;
    for (std::size_t j = 0; j < k && r < n; ++j) {
      std::size_t p = r;
      while (p < n && system[p][j].is_zero()) ++p;
      if (p == n) continue;
      std::swap(system[p], system[r]);
      // Clearing the column above the pivot as well as below leaves one unknown in each pivot row,
      // so no back substitution is needed.
      for (std::size_t i = 0; i < n; ++i) {
        if (i == r || system[i][j].is_zero()) continue;
        GmpRational f = system[i][j] / system[r][j];
        for (std::size_t m = 0; m <= k; ++m) system[i][m] = system[i][m] - f * system[r][m];
      }
      pivot_of[j] = r++;
    }
    bool consistent = true;
    // The rows from r on have only zero coefficients left, so a nonzero right side there means
    // that w is independent of the earlier rows.
    for (std::size_t i = r; i < n; ++i) consistent = consistent && system[i][k].is_zero();
    if (consistent) {
      std::vector<GmpRational> taps(k + 1);
      // The solution y gives w = sum y_j rows[j]; moving it to the other side flips the signs. For
      // the shear, (1, 2) = -1(1, 0) + 2(1, 1) yields the taps 1, -2 and the closing 1.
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
      // In every third trial an entry is a product of two draws, which widens the range to -4 .. 4
      // and makes zeros more frequent, so dependent rows turn up sooner.
      for (auto& v : row) v = entry(random) * (trial % 3 == 0 ? entry(random) : 1);
    }
    for (auto& v : c) v = entry(random);
    auto certificate = minimal_observable_certificate(a, c);
    ASSERT_TRUE(certificate.ok());
    std::vector<GmpRational> expected = krylov_minimal_polynomial(a, c);
    // Equal lengths establish minimality; the loop below then compares the coefficients exactly.
    ASSERT_EQ(certificate->taps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(GmpRational(int128::to_decimal(certificate->taps[i])), expected[i]);
    }
    EXPECT_TRUE(verify_observable_certificate(*certificate, a, c).ok());
    Row x(n);
    for (auto& v : x) v = entry(random);
    // The order is at most 5 here, so 12 terms cover both the basis rows and the recurrence.
    EXPECT_EQ(*reduced_observable_terms(*certificate, x, 12), *generate_observable_terms(a, c, x, 12));
  }
}

// Checked signed 128-bit arithmetic replayed on GMP integers: every product
// and partial sum is formed exactly and must stay in the range, so the
// replay tells both the value and whether the library must overflow.
class CheckedReplay {
 public:
  static GmpRational big(i128 v) { return GmpRational(int128::to_decimal(v)); }

  // a . b with its partial sums in order, or nullopt when a product or a
  // partial sum leaves the range.
  std::optional<GmpRational> dot(const std::vector<GmpRational>& a, const std::vector<GmpRational>& b) const {
    GmpRational sum(0);
    for (std::size_t i = 0; i < a.size(); ++i) {
      GmpRational product = a[i] * b[i];
      // The product is tested before it is added, since one outside the range counts as overflow
      // even if the sum would come back inside. In the same way I128_MAX + 1 - 1 is refused
      // although its total fits.
      if (!fits(product)) return std::nullopt;
      sum = sum + product;
      if (!fits(sum)) return std::nullopt;
    }
    return sum;
  }

  bool fits(const GmpRational& v) const { return mpq_cmp(v.value, low_.value) >= 0 && mpq_cmp(v.value, high_.value) <= 0; }

  static std::vector<GmpRational> bigs(const Row& row) {
    std::vector<GmpRational> out;
    for (i128 v : row) out.push_back(big(v));
    return out;
  }

 private:
  GmpRational low_ = big(I128_MIN), high_ = big(I128_MAX);
};

// The terms c . A^m x by direct evolution, or nullopt on overflow.
std::optional<std::vector<GmpRational>> replayed_evolution(const Matrix& a, const Row& c, const Row& x, std::size_t count) {
  const CheckedReplay replay;
  std::vector<GmpRational> v = CheckedReplay::bigs(x), output = CheckedReplay::bigs(c), terms;
  for (std::size_t m = 0; m < count; ++m) {
    // Term 0 reads the start state directly. The matrix is applied only before a later term, so
    // the state after the last term is never formed and cannot cause an overflow.
    if (m > 0) {
      std::vector<GmpRational> next;
      for (const Row& row : a) {
        auto entry = replay.dot(CheckedReplay::bigs(row), v);
        if (!entry) return std::nullopt;
        next.push_back(*entry);
      }
      v = std::move(next);
    }
    auto term = replay.dot(output, v);
    if (!term) return std::nullopt;
    terms.push_back(*term);
  }
  return terms;
}

// The terms from a certificate: basis rows first, then the law, or nullopt
// on overflow (a sum of -2^127 overflows when it is negated).
std::optional<std::vector<GmpRational>> replayed_reduction(const ObservableCertificate& certificate, const Row& x,
                                                           std::size_t count) {
  const CheckedReplay replay;
  const std::size_t k = certificate.basis_rows.size();
  const std::vector<GmpRational> initial = CheckedReplay::bigs(x);
  std::vector<GmpRational> taps = CheckedReplay::bigs(certificate.taps), terms;
  // The closing 1 belongs to the new term itself, so only the first k taps multiply the window.
  taps.pop_back();
  for (std::size_t m = 0; m < count; ++m) {
    std::optional<GmpRational> term;
    if (m < k) {
      term = replay.dot(CheckedReplay::bigs(certificate.basis_rows[m]), initial);
    } else {
      std::vector<GmpRational> window(terms.end() - static_cast<std::ptrdiff_t>(k), terms.end());
      term = replay.dot(taps, window);
      if (term) term = GmpRational(0) - *term;
      // The sum was already in range, so this refuses just one case: -2^127, whose negation is
      // 2^127.
      if (term && !replay.fits(*term)) term.reset();
    }
    if (!term) return std::nullopt;
    terms.push_back(*term);
  }
  return terms;
}

// Entries of every size the arithmetic distinguishes: zeros (so rows are
// sparse), small values, values just below and at 2^62, 2^63 and 2^64, and
// values near 2^126 and 2^127, including both ends of the range.
i128 edge_entry(std::mt19937_64& random, int regime) {
  static constexpr int BITS[] = {1, 2, 3, 31, 61, 62, 63, 64, 65, 100, 125, 126, 127};
  if (random() % 3 == 0) return 0;
  if (regime == 0) return static_cast<i128>(random() % 7) - 3;
  const int bits = BITS[random() % std::size(BITS)];
  // I128_MIN has to be drawn here, because the magnitudes built below end at 2^127 - 1. For the
  // same reason the negation at the end cannot overflow.
  if (bits == 127 && random() % 4 == 0) return random() % 2 == 0 ? I128_MIN : I128_MAX;
  const u128 top = static_cast<u128>(1) << (bits - 1);
  // The top bit is set and the lower ones are random, so the bit length is exact: 3 bits give 4 ..
  // 7, and 1 bit gives only 1.
  u128 magnitude = top + ((static_cast<u128>(random()) << 64 | random()) & (top - 1));
  if (random() % 4 == 0) magnitude = random() % 2 == 0 ? top : (top << 1) - 1;  // 2^(b-1) or 2^b - 1
  const auto value = static_cast<i128>(magnitude);
  return random() % 2 == 0 ? value : -value;
}

Row edge_row(std::mt19937_64& random, std::size_t n, int regime) {
  Row row(n);
  for (i128& v : row) v = edge_entry(random, regime);
  return row;
}

template <class Expected>
void expect_same_terms(const DiscoveryResult<Row>& actual, const Expected& expected, const std::string& what) {
  // An empty replay demands a failure, and specifically Overflow. The fatal assertions leave only
  // this helper, so the remaining trials still run.
  if (!expected) {
    ASSERT_FALSE(actual.ok()) << what;
    EXPECT_EQ(actual.error(), DiscoveryError::Overflow) << what;
    return;
  }
  ASSERT_TRUE(actual.ok()) << what << " " << actual.error().message();
  ASSERT_EQ(actual->size(), expected->size()) << what;
  for (std::size_t m = 0; m < expected->size(); ++m) {
    ASSERT_EQ(CheckedReplay::big((*actual)[m]), (*expected)[m]) << what << " term " << m;
  }
}

// Direct evolution and the terms from a certificate against their checked
// replays: small entries whose terms grow until they overflow, and entries
// at the edges of the 64- and 128-bit ranges.
TEST(ObservableTerms, AgreeWithCheckedReplaysAtTheEdgesOfTheRange) {
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 600; ++trial) {
    const int regime = trial % 3;  // 0: small entries, 1: edge entries, 2: edge state, small matrix
    const std::size_t n = 1 + random() % 6;
    const std::size_t count = random() % 90;
    Matrix a(n);
    // The matrix has edge entries in regime 1 only. In regime 2 a large state meets small
    // coefficients, so evolution may run for some steps before it leaves the range.
    for (Row& row : a) row = edge_row(random, n, regime == 1 ? 1 : 0);
    const Row c = edge_row(random, n, regime), x = edge_row(random, n, regime);
    const std::string what = "trial " + std::to_string(trial);
    expect_same_terms(generate_observable_terms(a, c, x, count), replayed_evolution(a, c, x, count), what);

    const std::size_t k = random() % (n + 1);
    // This need not be a law of the matrix above: term generation asks only for k + 1 taps and a
    // start of the stated dimension, so arbitrary rows and taps can reach its edge cases.
    ObservableCertificate certificate{{}, edge_row(random, k + 1, regime), n};
    certificate.taps.back() = 1;
    for (std::size_t j = 0; j < k; ++j) certificate.basis_rows.push_back(edge_row(random, n, regime));
    expect_same_terms(reduced_observable_terms(certificate, x, count), replayed_reduction(certificate, x, count), what);
  }
}

// 2^m fits 128 bits up to m = 126: the doubling system yields 127 terms and
// overflows at the 128th, in both generators.
TEST(ObservableTerms, DoublingOverflowsExactlyAtTwoToThe127) {
  const Matrix doubling = {{2}};
  auto direct = generate_observable_terms(doubling, Row{1}, Row{1}, 127);
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(direct->back(), static_cast<i128>(1) << 126);
  EXPECT_EQ(generate_observable_terms(doubling, Row{1}, Row{1}, 128).error(), DiscoveryError::Overflow);
  // The law is {-2, 1}. For the 128th term the sum is -2 * 2^126 = -2^127, which fits, and the
  // overflow comes from negating it.
  const ObservableCertificate certificate = *minimal_observable_certificate(doubling, Row{1});
  EXPECT_EQ(*reduced_observable_terms(certificate, Row{1}, 127), *direct);
  EXPECT_EQ(reduced_observable_terms(certificate, Row{1}, 128).error(), DiscoveryError::Overflow);
  // -2^127 itself fits, its negation does not.
  const ObservableCertificate negating{{{1}}, {1, 1}, 1};
  // The law {1, 1} makes each term the negative of the one before, so a start of -(2^127 - 1) is
  // followed by 2^127 - 1, the largest value.
  EXPECT_EQ(*reduced_observable_terms(negating, Row{I128_MIN + 1}, 2), (Row{I128_MIN + 1, I128_MAX}));
  EXPECT_EQ(reduced_observable_terms(negating, Row{I128_MIN}, 2).error(), DiscoveryError::Overflow);
}

}  // namespace
}  // namespace quorvatrine::discovery
