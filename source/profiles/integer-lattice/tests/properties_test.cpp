// Properties on random integer matrices, against normal forms computed
// independently here over GMP integers by the textbook eliminations.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "integer_lattice/construct.hpp"
#include "integer_lattice/homology.hpp"
#include "lattice_fixtures.hpp"
#include "printing.hpp"

namespace quorvatrine::integer_lattice {
namespace {

using testing::HermiteStorage;
using testing::OwnedMatrix;
using testing::SmithStorage;

// One owned GMP integer with value semantics.
class Big {
 public:
  Big() { mpz_init(value_); }
  explicit Big(i128 v) : Big() { mpz_set_str(value_, int128::to_decimal(v).c_str(), 10); }
  Big(const Big& other) : Big() { mpz_set(value_, other.value_); }
  Big& operator=(const Big& other) {
    mpz_set(value_, other.value_);
    return *this;
  }
  ~Big() { mpz_clear(value_); }

  mpz_ptr get() { return value_; }
  mpz_srcptr get() const { return value_; }
  int sign() const { return mpz_sgn(value_); }
  std::string text() const {
    std::vector<char> buffer(mpz_sizeinbase(value_, 10) + 2);
    return mpz_get_str(buffer.data(), 10, value_);
  }
  friend bool operator==(const Big& a, const Big& b) { return mpz_cmp(a.value_, b.value_) == 0; }

 private:
  mpz_t value_;
};

using BigMatrix = std::vector<std::vector<Big>>;

BigMatrix to_big(std::span<const i128> data, std::size_t rows, std::size_t cols) {
  BigMatrix out(rows, std::vector<Big>(cols));
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < cols; ++j) out[i][j] = Big(data[i * cols + j]);
  }
  return out;
}

BigMatrix multiply(const BigMatrix& a, const BigMatrix& b, std::size_t inner, std::size_t cols) {
  BigMatrix out(a.size(), std::vector<Big>(cols));
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t k = 0; k < cols; ++k) {
      for (std::size_t j = 0; j < inner; ++j) mpz_addmul(out[i][k].get(), a[i][j].get(), b[j][k].get());
    }
  }
  return out;
}

// row[target] -= q * row[source] over whole rows.
void row_subtract(BigMatrix& m, std::size_t target, std::size_t source, const Big& q) {
  for (std::size_t c = 0; c < m[target].size(); ++c) mpz_submul(m[target][c].get(), q.get(), m[source][c].get());
}

// The Hermite normal form by the textbook column sweep: in each column bring
// the entry of least magnitude up, reduce the rows below by it until they
// vanish, make it positive and reduce the rows above into 0 .. pivot - 1.
BigMatrix textbook_hermite(BigMatrix m, std::size_t cols) {
  std::size_t e = 0;
  for (std::size_t j = 0; j < cols && e < m.size(); ++j) {
    while (true) {
      std::size_t best = m.size();
      for (std::size_t i = e; i < m.size(); ++i) {
        if (m[i][j].sign() != 0 && (best == m.size() || mpz_cmpabs(m[i][j].get(), m[best][j].get()) < 0)) best = i;
      }
      if (best == m.size()) break;
      std::swap(m[e], m[best]);
      bool cleared = true;
      for (std::size_t i = e + 1; i < m.size(); ++i) {
        Big q;
        mpz_tdiv_q(q.get(), m[i][j].get(), m[e][j].get());
        row_subtract(m, i, e, q);
        if (m[i][j].sign() != 0) cleared = false;
      }
      if (cleared) break;
    }
    if (e == m.size() || m[e][j].sign() == 0) continue;
    if (m[e][j].sign() < 0) {
      for (Big& x : m[e]) mpz_neg(x.get(), x.get());
    }
    for (std::size_t l = 0; l < e; ++l) {
      Big q;
      mpz_fdiv_q(q.get(), m[l][j].get(), m[e][j].get());
      row_subtract(m, l, e, q);
    }
    ++e;
  }
  return m;
}

// The Smith diagonal: pivot of least magnitude, clear its row and column,
// and where the pivot fails to divide the rest add that row and repeat.
std::vector<Big> textbook_smith_diagonal(BigMatrix m, std::size_t cols) {
  const std::size_t rows = m.size();
  std::vector<Big> diagonal;
  for (std::size_t f = 0; f < std::min(rows, cols); ++f) {
    while (true) {
      std::size_t bi = rows, bj = cols;
      for (std::size_t i = f; i < rows; ++i) {
        for (std::size_t j = f; j < cols; ++j) {
          if (m[i][j].sign() != 0 && (bi == rows || mpz_cmpabs(m[i][j].get(), m[bi][bj].get()) < 0)) {
            bi = i;
            bj = j;
          }
        }
      }
      if (bi == rows) {
        while (diagonal.size() < std::min(rows, cols)) diagonal.emplace_back();
        return diagonal;
      }
      std::swap(m[f], m[bi]);
      for (auto& row : m) std::swap(row[f], row[bj]);
      bool clean = true;
      for (std::size_t i = f + 1; i < rows; ++i) {
        Big q;
        mpz_tdiv_q(q.get(), m[i][f].get(), m[f][f].get());
        row_subtract(m, i, f, q);
        clean = clean && m[i][f].sign() == 0;
      }
      for (std::size_t j = f + 1; j < cols; ++j) {
        Big q;
        mpz_tdiv_q(q.get(), m[f][j].get(), m[f][f].get());
        for (std::size_t i = 0; i < rows; ++i) mpz_submul(m[i][j].get(), q.get(), m[i][f].get());
        clean = clean && m[f][j].sign() == 0;
      }
      if (!clean) continue;
      bool divides = true;
      for (std::size_t i = f + 1; i < rows && divides; ++i) {
        for (std::size_t j = f + 1; j < cols; ++j) {
          if (!mpz_divisible_p(m[i][j].get(), m[f][f].get())) {
            for (std::size_t c = 0; c < cols; ++c) mpz_add(m[f][c].get(), m[f][c].get(), m[i][c].get());
            divides = false;
            break;
          }
        }
      }
      if (divides) break;
    }
    Big d;
    mpz_abs(d.get(), m[f][f].get());
    diagonal.push_back(d);
  }
  return diagonal;
}

OwnedMatrix random_matrix(std::mt19937& random, std::size_t rows, std::size_t cols, int bound, int zero_percent) {
  std::uniform_int_distribution<int> entry(-bound, bound), percent(0, 99);
  OwnedMatrix out{std::vector<i128>(rows * cols), rows, cols};
  for (i128& x : out.data) x = percent(random) < zero_percent ? 0 : entry(random);
  return out;
}

TEST(LatticeProperties, SmithCertificatesMatchTheTextbookDiagonal) {
  std::mt19937 random(29);
  std::uniform_int_distribution<std::size_t> order(1, 6);
  int capacity = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t m = order(random), n = order(random);
    OwnedMatrix a = random_matrix(random, m, n, trial % 3 == 0 ? 3 : 12, trial % 4 == 0 ? 60 : 10);
    SmithStorage s(m, n);
    auto rank = construct::smith_certificate(a.view(), s.scratch(), s.work, 100000);
    std::vector<i128> scratch(m * n);
    // The transforms of the fixed elimination can outgrow 128 bits; such a
    // case must be reported as Capacity, never as a wrong certificate.
    if (!rank.ok()) {
      ASSERT_EQ(debug_text(rank.error()), "Lattice(Capacity)");
      ++capacity;
      continue;
    }
    auto verified = s.certificate().verify(a.view(), scratch);
    if (!verified.ok()) {
      ASSERT_EQ(verified.error(), LatticeError::Capacity);
      ++capacity;
      continue;
    }
    ASSERT_TRUE(verified->has_value());
    EXPECT_EQ((*verified)->rank, *rank);

    // U A V = D and the inverses, over GMP.
    BigMatrix u = to_big(s.left, m, m), v = to_big(s.right, n, n);
    BigMatrix d = multiply(multiply(u, to_big(a.data, m, n), m, n), v, n, n);
    EXPECT_TRUE(d == to_big(s.work, m, n));
    BigMatrix identity_m = multiply(u, to_big(s.left_inverse, m, m), m, m);
    BigMatrix identity_n = multiply(v, to_big(s.right_inverse, n, n), n, n);
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < m; ++j) EXPECT_TRUE(identity_m[i][j] == Big(i == j ? 1 : 0));
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) EXPECT_TRUE(identity_n[i][j] == Big(i == j ? 1 : 0));
    }
    std::vector<Big> expected = textbook_smith_diagonal(to_big(a.data, m, n), n);
    for (std::size_t i = 0; i < s.diagonal.size(); ++i) {
      EXPECT_TRUE(Big(s.diagonal[i]) == expected[i]) << "entry " << i << ": " << expected[i].text();
    }
  }
  EXPECT_LT(capacity, 30) << capacity;
}

TEST(LatticeProperties, HermiteCertificatesMatchTheTextbookForm) {
  std::mt19937 random(122);
  std::uniform_int_distribution<std::size_t> order(1, 6);
  int capacity = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t m = order(random), n = order(random);
    OwnedMatrix a = random_matrix(random, m, n, trial % 3 == 0 ? 3 : 12, trial % 4 == 0 ? 60 : 10);
    HermiteStorage h(m, n);
    auto rank = construct::hermite_certificate(a.view(), h.scratch(), h.form, 100000);
    if (!rank.ok()) {
      ASSERT_EQ(debug_text(rank.error()), "Lattice(Capacity)");
      ++capacity;
      continue;
    }
    auto replay = h.certificate().verify(a.view());
    if (!replay.ok()) {
      ASSERT_EQ(replay.error(), LatticeError::Capacity);
      ++capacity;
      continue;
    }
    EXPECT_EQ(*replay, std::optional<std::size_t>(*rank));
    BigMatrix left_a = multiply(to_big(h.left, m, m), to_big(a.data, m, n), m, n);
    EXPECT_TRUE(left_a == to_big(h.form, m, n));
    EXPECT_TRUE(textbook_hermite(to_big(a.data, m, n), n) == to_big(h.form, m, n));
  }
  EXPECT_LT(capacity, 30) << capacity;
}

// Complexes outgoing = X P^-1, incoming = P Y with X zero past column k and
// Y zero above row k, for a random unimodular P: the homology's ranks and
// torsion are those of the two maps' Smith forms.
TEST(LatticeProperties, HomologyAgreesWithTheSmithFormsOfBothMaps) {
  std::mt19937 random(123);
  std::uniform_int_distribution<std::size_t> order(1, 5);
  std::uniform_int_distribution<int> small(-2, 2);
  for (int trial = 0; trial < 150; ++trial) {
    const std::size_t n = order(random), b = order(random), a = order(random);
    const std::size_t k = std::uniform_int_distribution<std::size_t>(0, n)(random);
    // P and P^-1 from a few elementary row operations.
    std::vector<i128> p(n * n, 0), p_inverse(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) p[i * n + i] = p_inverse[i * n + i] = 1;
    for (int step = 0; step < 4 && n > 1; ++step) {
      std::size_t t = random() % n, s = random() % n;
      if (t == s) continue;
      i128 q = small(random);
      ASSERT_TRUE(apply_operation(p, n, n, OperationSide::Rows, ElementaryOperation::add_multiple(t, s, q)).ok());
      // (E P)^-1 = P^-1 E^-1: column s of P^-1 gains q times column t.
      for (std::size_t r = 0; r < n; ++r) p_inverse[r * n + s] += q * p_inverse[r * n + t];
    }
    OwnedMatrix x = random_matrix(random, b, n, 6, 30), y = random_matrix(random, n, a, 6, 30);
    for (std::size_t i = 0; i < b; ++i) {
      for (std::size_t j = k; j < n; ++j) x.data[i * n + j] = 0;
    }
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = 0; j < a; ++j) y.data[i * a + j] = 0;
    }
    OwnedMatrix outgoing{std::vector<i128>(b * n), b, n}, incoming{std::vector<i128>(n * a), n, a};
    for (std::size_t i = 0; i < b; ++i) {
      for (std::size_t j = 0; j < n; ++j) outgoing.data[i * n + j] = *product_entry(x.view(), {p_inverse, n, n}, i, j);
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < a; ++j) incoming.data[i * a + j] = *product_entry({p, n, n}, y.view(), i, j);
    }

    SmithStorage out(b, n), in(n, a);
    std::vector<i128> work(std::max(b * n, n * a));
    auto h = homology::construct(outgoing.view(), incoming.view(), HomologyScratch{out.scratch(), in.scratch()},
                                 work, 100000);
    ASSERT_TRUE(h.ok()) << debug_text(h.error());

    auto rank_of = [](const std::vector<Big>& diagonal) {
      return static_cast<std::size_t>(std::count_if(diagonal.begin(), diagonal.end(), [](const Big& d) {
        return d.sign() != 0;
      }));
    };
    std::vector<Big> out_diagonal = textbook_smith_diagonal(to_big(outgoing.data, b, n), n);
    std::vector<Big> in_diagonal = textbook_smith_diagonal(to_big(incoming.data, n, a), a);
    EXPECT_EQ(h->cycle_rank(), n - rank_of(out_diagonal));
    EXPECT_EQ(h->boundary_rank, rank_of(in_diagonal));
    std::vector<Big> torsion;
    for (const Big& d : in_diagonal) {
      if (mpz_cmp_si(d.get(), 1) > 0) torsion.push_back(d);
    }
    ASSERT_EQ(h->torsion.size(), torsion.size());
    for (std::size_t i = 0; i < torsion.size(); ++i) EXPECT_TRUE(Big(h->torsion[i]) == torsion[i]);

    auto replayed = homology::verify(outgoing.view(), incoming.view(),
                                     HomologyCertificates{out.certificate(), in.certificate()}, work);
    ASSERT_TRUE(replayed.ok() && replayed->has_value());
    EXPECT_EQ((*replayed)->free_rank(), h->free_rank());
  }
}

// Entries around every width the fast paths test: zero, small, both sides
// of 2^63 and 2^64, and the ends of the 128-bit range.
i128 edge_entry(std::mt19937_64& engine) {
  const i128 p63 = static_cast<i128>(1) << 63;
  const i128 choices[] = {0,        0,        1,         -1,       p63 - 1,    -p63,      p63,
                          -p63 - 1, p63 * 2,  -p63 * 2,  I128_MAX, I128_MIN,   p63 >> 31, -(p63 >> 31)};
  if (engine() % 3 == 0) return static_cast<i128>(engine() % 7) - 3;
  return choices[engine() % std::size(choices)];
}

// Whether a GMP integer is a signed 128-bit value.
bool fits_128(const Big& value) {
  return mpz_cmp(value.get(), Big(I128_MAX).get()) <= 0 && mpz_cmp(value.get(), Big(I128_MIN).get()) >= 0;
}

// Products of matrices with edge entries: every entry and every overflow of
// the replays' product agrees with the checked dot product, and an entry
// that is answered agrees with GMP.
TEST(LatticeProperties, ProductEntriesAgreeWithCheckedDotProducts) {
  std::mt19937_64 engine(8120);
  int plain = 0, overflowed = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t rows = 1 + engine() % 4, inner = 1 + engine() % 12, cols = 1 + engine() % 4;
    // Half the trials keep to 64-bit entries, so that the plain sums run,
    // some of them with terms near 2^126 whose sums may still overflow.
    const bool narrow = trial % 2 == 0;
    const bool wide_terms = trial % 4 == 0;
    auto narrow_entry = [&] {
      const auto value = static_cast<std::int64_t>(engine() >> 1);
      return static_cast<i128>(wide_terms ? (engine() % 2 == 0 ? value : -value) : value >> (engine() % 64));
    };
    std::vector<i128> a(rows * inner), b(inner * cols);
    for (i128& x : a) x = narrow ? narrow_entry() : edge_entry(engine);
    for (i128& x : b) {
      x = !narrow ? edge_entry(engine) : wide_terms ? narrow_entry() : static_cast<i128>(engine() % 5) - 2;
    }
    if (trial % 4 == 2) {
      // Factors of k and m bits, nearly all of one sign and at their largest,
      // whose bit lengths put the sums one bit either side of 64-bit sums.
      const int k = 20 + static_cast<int>(engine() % 30);
      const int m = 62 - k - int128::bit_length(inner) + static_cast<int>(engine() % 3);
      auto largest = [&](int bits) {
        const i128 top = (static_cast<i128>(1) << bits) - 1 - static_cast<i128>(engine() % 2);
        return engine() % 8 == 0 ? -top : top;
      };
      for (i128& x : a) x = largest(k);
      for (i128& x : b) x = largest(m);
    }
    if (trial % 3 == 0) {
      // Columns of the right factor that are zero above and below a band,
      // which the visits sum over alone.
      for (std::size_t k = 0; k < cols; ++k) {
        const std::size_t first = engine() % (inner + 1), end = first + engine() % (inner + 1 - first);
        for (std::size_t j = 0; j < inner; ++j) {
          if (j < first || j >= end) b[j * cols + k] = 0;
        }
      }
    }
    const IntegerMatrix left{a, rows, inner}, right{b, inner, cols};
    const MatrixProduct product(left, right);
    const BigMatrix exact = multiply(to_big(a, rows, inner), to_big(b, inner, cols), inner, cols);
    // The first entry in row-major order that overflows, if any.
    std::optional<std::pair<std::size_t, std::size_t>> first_overflow;
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t k = 0; k < cols; ++k) {
        auto got = product.entry(i, k);
        auto checked = product_entry(left, right, i, k);
        ASSERT_EQ(got.ok(), checked.ok()) << "trial " << trial;
        if (!checked.ok()) {
          EXPECT_EQ(got.error(), LatticeError::Capacity);
          if (!first_overflow) first_overflow = std::pair{i, k};
          ++overflowed;
          continue;
        }
        EXPECT_EQ(*got, *checked) << "trial " << trial;
        EXPECT_TRUE(Big(*got) == exact[i][k]) << "trial " << trial;
        ++plain;
      }
    }
    // Visiting every entry gives the same values, or stops with Capacity at
    // the first overflow in row-major order, having visited all before it.
    std::vector<std::optional<i128>> visited(rows * cols);
    auto visit = product.visit_entries([&](std::size_t i, std::size_t k, i128 entry) {
      EXPECT_FALSE(visited[i * cols + k].has_value()) << "trial " << trial;
      visited[i * cols + k] = entry;
      return true;
    });
    ASSERT_EQ(visit.ok(), !first_overflow) << "trial " << trial;
    if (!visit.ok()) {
      EXPECT_EQ(visit.error(), LatticeError::Capacity);
    }
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t k = 0; k < cols; ++k) {
        bool before = !first_overflow || std::pair{i, k} < *first_overflow;
        ASSERT_EQ(visited[i * cols + k].has_value(), before) << "trial " << trial;
        if (before) {
          EXPECT_TRUE(Big(*visited[i * cols + k]) == exact[i][k]) << "trial " << trial;
        }
      }
    }
  }
  EXPECT_GT(plain, 500);
  EXPECT_GT(overflowed, 100);
}

// Row and column combinations with edge entries and multipliers against
// GMP, entry by entry in line order: the first product or difference that
// leaves 128 bits stops the operation with Capacity, the entries before it
// changed and those after it as they were.
TEST(LatticeProperties, CombinationsStopAtTheFirstEntryThatOverflows) {
  std::mt19937_64 engine(8122);
  int applied = 0, stopped = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    const std::size_t rows = 2 + engine() % 3, cols = 2 + engine() % 3;
    const auto side = engine() % 2 == 0 ? OperationSide::Rows : OperationSide::Columns;
    const std::size_t lines = side == OperationSide::Rows ? rows : cols;
    const std::size_t length = side == OperationSide::Rows ? cols : rows;
    const std::size_t target = engine() % lines;
    const std::size_t source = (target + 1 + engine() % (lines - 1)) % lines;
    std::vector<i128> m(rows * cols);
    for (i128& x : m) x = edge_entry(engine);
    const i128 multiplier = engine() % 2 == 0 ? static_cast<i128>(engine() % 9) - 4 : edge_entry(engine);
    auto at = [&](std::vector<i128>& data, std::size_t line, std::size_t i) -> i128& {
      return side == OperationSide::Rows ? data[line * cols + i] : data[i * cols + line];
    };

    std::vector<i128> expected = m;
    bool fits = true;
    for (std::size_t i = 0; i < length && fits; ++i) {
      Big product;
      mpz_mul(product.get(), Big(multiplier).get(), Big(at(expected, source, i)).get());
      Big difference;
      mpz_sub(difference.get(), Big(at(expected, target, i)).get(), product.get());
      fits = fits_128(product) && fits_128(difference);
      if (fits) at(expected, target, i) = *int128::parse_i128(difference.text());
    }
    auto done = apply_operation(m, rows, cols, side, ElementaryOperation::add_multiple(target, source, multiplier));
    ASSERT_EQ(done.ok(), fits) << "trial " << trial;
    if (!fits) {
      EXPECT_EQ(done.error(), LatticeError::Capacity);
    }
    EXPECT_EQ(m, expected) << "trial " << trial;
    ++(fits ? applied : stopped);
  }
  EXPECT_GT(applied, 300);
  EXPECT_GT(stopped, 300);
}

}  // namespace
}  // namespace quorvatrine::integer_lattice
