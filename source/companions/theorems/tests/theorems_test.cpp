#include "theorems.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "gmp_rational.hpp"
#include "printing.hpp"
#include "screen.hpp"

namespace quorvatrine::theorems {
// GoogleTest finds the debug-text printer by argument lookup here too.
using quorvatrine::PrintTo;

namespace {

using testing::GmpRational;
using Terms = std::vector<i128>;
using Powers = std::vector<std::uint64_t>;

constexpr i128 TWO_62 = static_cast<i128>(1) << 62;
constexpr i128 TWO_63 = static_cast<i128>(1) << 63;

TEST(FindMinimalLaw, CasesFromSmallSequences) {
  struct Case {
    Terms terms;
    std::uint64_t max_order;
    std::optional<Law> law;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 3, Law{1}},
      {{1, 1, 2, 3, 5, 8}, 2, Law{-1, -1, 1}},
      // Order 0 fails its windows, order 1 has the singular Hankel matrix [0].
      {{0, 1, 0, 0, 0, 0}, 3, Law{0, 0, 1}},
      // The maximum order is cut to floor(N / 2): one term tries only order 0.
      {{5}, 3, std::nullopt},
      {{0}, 64, Law{1}},
      {{1, 2, 4, 8}, 64, Law{-2, 1}},
      // Fibonacci needs order 2, which 3 terms cannot show.
      {{1, 1, 2}, 2, std::nullopt},
      {{1, 1, 2, 3}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    auto found = find_minimal_law(c.terms, c.max_order);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, c.law) << ::testing::PrintToString(c.terms);
  }
}

TEST(FindMinimalLaw, LimitsAndShapeInTheirOrder) {
  EXPECT_EQ(find_minimal_law({}, 65).error(), TheoremError::InvalidShape);
  EXPECT_TRUE(find_minimal_law(Terms(4096, 0), 64).ok());
  EXPECT_EQ(find_minimal_law(Terms(4097, 0), 1).error(), TheoremError::LimitExceeded);
  EXPECT_EQ(find_minimal_law(Terms(4, 0), 65).error(), TheoremError::LimitExceeded);
  EXPECT_EQ(find_minimal_law(Terms{1, I128_MAX, 0}, 1).error(), TheoremError::Overflow);
  EXPECT_EQ(TheoremError::Overflow.message(), "checked i128 arithmetic overflow");
  EXPECT_EQ(TheoremError::InvalidShape.message(), "empty input or incompatible dimensions");
}

TEST(SolveLawForTaps, CasesAndErrors) {
  struct Case {
    Terms terms;
    Powers powers;
    Result<std::optional<Law>, TheoremError> expected;
  };
  const Case cases[] = {
      {{1, 2, 4, 8, 16}, {0, 2}, std::optional<Law>(Law{-4, 0, 1})},
      {{1, 2, 4, 8, 16}, {2, 1}, fail(TheoremError::InvalidSupport)},
      {{1, 2, 4, 8, 16}, {1, 1}, fail(TheoremError::InvalidSupport)},
      {{}, {}, fail(TheoremError::InvalidSupport)},
      {{}, {0}, fail(TheoremError::InvalidShape)},
      {{1, 2}, {0, 65}, fail(TheoremError::LimitExceeded)},
      {Terms(4097, 1), {0, 1}, fail(TheoremError::LimitExceeded)},
      // The last power at or beyond the number of terms: no law.
      {{1, 2, 4}, {0, 3}, std::optional<Law>()},
      {{1, 2, 4}, {0, 1, 2}, std::optional<Law>()},
      // A pivot of -1 takes the sum itself.
      {{-1, 2, -4, 8}, {0, 1}, std::optional<Law>(Law{2, 1})},
      // 3 is not a multiple of 2: the law would not be integral.
      {{2, 3}, {0, 1}, std::optional<Law>()},
      // One power: the unit law, decided by its windows alone.
      {{0, 0, 0}, {1}, std::optional<Law>(Law{0, 1})},
      {{0, 1, 0}, {1}, std::optional<Law>()},
      // Fitted on the first window, refuted by a later one.
      {{1, 2, 4, 8, 17}, {0, 1}, std::optional<Law>()},
  };
  for (const Case& c : cases) {
    auto found = solve_law_for_taps(c.terms, c.powers);
    ASSERT_EQ(found.ok(), c.expected.ok()) << ::testing::PrintToString(c.powers);
    if (found.ok()) {
      EXPECT_EQ(*found, *c.expected) << ::testing::PrintToString(c.powers);
    } else {
      EXPECT_EQ(found.error(), c.expected.error()) << ::testing::PrintToString(c.powers);
    }
  }
  Powers many(66);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = i;
  many.back() = 64;
  EXPECT_EQ(solve_law_for_taps(Terms(100, 0), many).error(), TheoremError::InvalidSupport);
}

TEST(ExactRowElimination, NormalisesRowsWithTheMostNegativeEntry) {
  // The gcd of the first row is 2^127, beyond the signed range.
  std::vector<Row> rows = {{I128_MIN, I128_MIN}, {1, 3}};
  auto result = exact_row_elimination(rows, 2);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(*result);
  EXPECT_EQ(rows[0], (Row{-1, -1}));
  EXPECT_EQ(rows[1], (Row{0, -1}));
  std::vector<Row> short_rows = {{1, 2}};
  EXPECT_FALSE(*exact_row_elimination(short_rows, 2));
}

// The Hankel test, whose rows are views of one buffer, against the
// elimination of rows built one by one: on either side of the stack buffer,
// on singular matrices (terms of a short recurrence) and on overflowing
// ones.
TEST(HankelEliminates, AgreesWithEliminationOfBuiltRows) {
  std::mt19937_64 random(5);
  auto plain = [](const Terms& terms, std::size_t order) {
    std::vector<Row> rows(order, Row(order));
    for (std::size_t r = 0; r < order; ++r) {
      for (std::size_t j = 0; j < order; ++j) rows[r][j] = terms[r + j];
    }
    return exact_row_elimination(rows, order);
  };
  for (int round = 0; round < 600; ++round) {
    const std::size_t order = 1 + random() % 20;
    Terms terms(2 * order - 1);
    const int kind = round % 3;
    for (std::size_t i = 0; i < terms.size(); ++i) {
      if (kind == 0) {
        terms[i] = static_cast<i128>(random() % 7) - 3;
      } else if (kind == 1) {
        terms[i] = i < 2 ? static_cast<i128>(random() % 5) : terms[i - 1] + terms[i - 2];
      } else {
        terms[i] = static_cast<i128>(random() >> 1) * static_cast<i128>(random() % 1000 + 1);
      }
    }
    auto expected = plain(terms, order);
    auto found = hankel_eliminates(terms, order);
    ASSERT_EQ(found.ok(), expected.ok()) << round;
    if (expected.ok()) {
      EXPECT_EQ(*found, *expected) << round;
    } else {
      EXPECT_EQ(found.error(), expected.error()) << round;
    }
  }
}

TEST(CheckLawWindows, StopsAtTheFirstNonzeroWindow) {
  // The second window would overflow, but the first is already nonzero.
  EXPECT_FALSE(*check_law_windows(Terms{1, 0, 0, I128_MAX, I128_MAX}, Law{1, 1, 1}));
  EXPECT_EQ(check_law_windows(Terms{I128_MAX, I128_MAX, 0}, Law{1, 1, 1}).error(), TheoremError::Overflow);
  EXPECT_TRUE(*check_law_windows(Terms{7}, Law{1, 1}));
}

TEST(ScreenSavedLaws, Routes) {
  const Terms fibonacci = {1, 1, 2, 3, 5, 8, 13, 21};
  const std::vector<Law> saved = {
      {-1, -1, 2},     // not monic
      {},              // empty
      {1, 0, 0, 0, 0, 0, 1},  // longer than top + 1
      {-2, 1},         // fails its windows
      {-1, -1, 1},     // holds and is minimal
  };
  auto stored = screen_saved_laws(fibonacci, saved, 1, 4);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, ScreenOutcome::stored(4, Law{-1, -1, 1}));

  EXPECT_EQ(*screen_saved_laws(fibonacci, {}, 2, 4), ScreenOutcome::bounded(Law{-1, -1, 1}));
  EXPECT_EQ(*screen_saved_laws(fibonacci, {}, 1, 4), ScreenOutcome::fallback(Law{-1, -1, 1}));
  EXPECT_EQ(*screen_saved_laws(Terms{1, 0, 0, 1}, {}, 0, 2), ScreenOutcome::no_law());

  // (t - 1)(t - 2) holds on constant terms, but its Hankel matrix is singular.
  const Terms ones = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(*screen_saved_laws(ones, std::vector<Law>{{2, -3, 1}}, 0, 3), ScreenOutcome::fallback(Law{-1, 1}));
  EXPECT_EQ(*screen_saved_laws(ones, std::vector<Law>{{2, -3, 1}, {-1, 1}}, 0, 3), ScreenOutcome::stored(1, Law{-1, 1}));
  EXPECT_EQ(*screen_saved_laws(Terms{0, 0}, std::vector<Law>{{1}}, 0, 1), ScreenOutcome::stored(0, Law{1}));
}

TEST(ScreenSavedLaws, LimitsAndShape) {
  const Terms ones = {1, 1, 1, 1};
  std::vector<Law> saved(1025, Law{-1, 2});
  EXPECT_EQ(screen_saved_laws(ones, saved, 0, 2).error(), TheoremError::LimitExceeded);
  saved[1023] = {-1, 1};
  EXPECT_EQ(*screen_saved_laws(ones, saved, 0, 2), ScreenOutcome::stored(1023, Law{-1, 1}));
  saved.resize(1024);
  saved[1023] = {-1, 2};
  EXPECT_EQ(*screen_saved_laws(ones, saved, 1, 2), ScreenOutcome::bounded(Law{-1, 1}));
  EXPECT_EQ(screen_saved_laws(ones, {}, 3, 2).error(), TheoremError::InvalidShape);
  EXPECT_EQ(screen_saved_laws({}, {}, 3, 65).error(), TheoremError::InvalidShape);
  EXPECT_EQ(screen_saved_laws(ones, {}, 3, 65).error(), TheoremError::LimitExceeded);
}

struct Orbit {
  std::vector<Row> matrix;
  Row output;
  Row initial;
};

const Orbit FIBONACCI = {{{1, 1}, {1, 0}}, {1, 0}, {1, 0}};

TEST(CheckOrbitLaw, ChecksInOrder) {
  std::vector<Row> big(65);
  EXPECT_EQ(check_orbit_law(big, {}, {}, {}).error(), TheoremError::LimitExceeded);
  EXPECT_EQ(check_orbit_law(FIBONACCI.matrix, FIBONACCI.output, FIBONACCI.initial, Law(66, 1)).error(),
            TheoremError::LimitExceeded);
  EXPECT_EQ(check_orbit_law({}, {}, {}, Law{1}).error(), TheoremError::InvalidShape);
  EXPECT_EQ(check_orbit_law(FIBONACCI.matrix, Row{1}, FIBONACCI.initial, Law{1}).error(), TheoremError::InvalidShape);
  EXPECT_EQ(check_orbit_law(std::vector<Row>{{1, 1}, {1}}, Row{1, 0}, Row{1, 0}, Law{1}).error(), TheoremError::InvalidShape);
  EXPECT_EQ(check_orbit_law(FIBONACCI.matrix, FIBONACCI.output, FIBONACCI.initial, Law{1, 2}).error(),
            TheoremError::InvalidTaps);
  EXPECT_EQ(check_orbit_law(FIBONACCI.matrix, FIBONACCI.output, FIBONACCI.initial, Law{}).error(),
            TheoremError::InvalidTaps);
  EXPECT_TRUE(*check_orbit_law(FIBONACCI.matrix, FIBONACCI.output, FIBONACCI.initial, Law{-1, -1, 1}));
  EXPECT_FALSE(*check_orbit_law(FIBONACCI.matrix, FIBONACCI.output, FIBONACCI.initial, Law{1, 1}));
  EXPECT_TRUE(*check_minimal_orbit_law(FIBONACCI.matrix, FIBONACCI.output, FIBONACCI.initial, Law{-1, -1, 1}));
  // The square of the golden law holds but is not minimal.
  const Law square = {1, 2, -1, -2, 1};
  EXPECT_TRUE(*check_orbit_law(FIBONACCI.matrix, FIBONACCI.output, FIBONACCI.initial, square));
  EXPECT_FALSE(*check_minimal_orbit_law(FIBONACCI.matrix, FIBONACCI.output, FIBONACCI.initial, square));
}

TEST(CheckMinimalOrbitLaw, OrdersZeroAndAboveTheDimension) {
  EXPECT_TRUE(*check_minimal_orbit_law(std::vector<Row>{{3}}, Row{0}, Row{1}, Law{1}));
  // (t - 2)(t - 3) holds on the orbit of [[2]] but has order 2 > 1.
  EXPECT_FALSE(*check_minimal_orbit_law(std::vector<Row>{{2}}, Row{1}, Row{1}, Law{6, -5, 1}));
  // x = 0: every law holds and only [1] is minimal.
  EXPECT_FALSE(*check_minimal_orbit_law(std::vector<Row>{{2}}, Row{1}, Row{0}, Law{-2, 1}));
}

// Checked signed 128-bit arithmetic replayed on GMP integers: every product
// and partial sum is formed exactly and must stay in the range.
struct CheckedReplay {
  static GmpRational big(i128 v) { return GmpRational(int128::to_decimal(v)); }
  static std::vector<GmpRational> bigs(std::span<const i128> values) {
    std::vector<GmpRational> out;
    for (i128 v : values) out.push_back(big(v));
    return out;
  }
  bool fits(const GmpRational& v) const { return mpq_cmp(v.value, low.value) >= 0 && mpq_cmp(v.value, high.value) <= 0; }
  // a . b in order, or nullopt when a product or partial sum leaves the range.
  std::optional<GmpRational> dot(const std::vector<GmpRational>& a, const std::vector<GmpRational>& b) const {
    GmpRational sum(0);
    for (std::size_t i = 0; i < a.size(); ++i) {
      GmpRational product = a[i] * b[i];
      if (!fits(product) || !fits(sum = sum + product)) return std::nullopt;
    }
    return sum;
  }
  std::optional<std::vector<GmpRational>> times(const std::vector<Row>& a, const std::vector<GmpRational>& v) const {
    std::vector<GmpRational> out;
    for (const Row& row : a) {
      auto entry = dot(bigs(row), v);
      if (!entry) return std::nullopt;
      out.push_back(*entry);
    }
    return out;
  }
  GmpRational low = big(I128_MIN), high = big(I128_MAX);
};

// The orbit check on GMP: v = p(A) x by Horner's scheme, then c . A^i v = 0
// for i < n, stopping at the first nonzero one; nullopt on overflow.
std::optional<bool> replayed_orbit_check(const Orbit& orbit, const Law& taps) {
  const CheckedReplay replay;
  const std::vector<GmpRational> x = CheckedReplay::bigs(orbit.initial), c = CheckedReplay::bigs(orbit.output);
  std::vector<GmpRational> v = x;
  for (std::size_t j = taps.size() - 1; j-- > 0;) {
    auto next = replay.times(orbit.matrix, v);
    if (!next) return std::nullopt;
    v = std::move(*next);
    for (std::size_t i = 0; i < v.size(); ++i) {
      GmpRational product = x[i] * CheckedReplay::big(taps[j]);
      if (!replay.fits(product) || !replay.fits(v[i] = v[i] + product)) return std::nullopt;
    }
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto output = replay.dot(c, v);
    if (!output) return std::nullopt;
    if (!output->is_zero()) return false;
    if (i + 1 < v.size()) {
      auto next = replay.times(orbit.matrix, v);
      if (!next) return std::nullopt;
      v = std::move(*next);
    }
  }
  return true;
}

// Whether the square Hankel matrix of order k built from y is nonsingular, by
// rational elimination.
bool hankel_nonsingular(const std::vector<GmpRational>& y, std::size_t k) {
  std::vector<std::vector<GmpRational>> h(k);
  for (std::size_t r = 0; r < k; ++r) h[r].assign(y.begin() + static_cast<std::ptrdiff_t>(r), y.begin() + static_cast<std::ptrdiff_t>(r + k));
  for (std::size_t i = 0; i < k; ++i) {
    std::size_t pivot = i;
    while (pivot < k && h[pivot][i].is_zero()) ++pivot;
    if (pivot == k) return false;
    std::swap(h[i], h[pivot]);
    for (std::size_t r = i + 1; r < k; ++r) {
      GmpRational f = h[r][i] / h[i][i];
      for (std::size_t j = i; j < k; ++j) h[r][j] = h[r][j] - f * h[i][j];
    }
  }
  return true;
}

// Entries of every size the arithmetic distinguishes: zeros, small values,
// values at 2^62, 2^63 and 2^64, and values near 2^126 and 2^127, both ends
// of the range included.
i128 edge_entry(std::mt19937_64& random, bool small) {
  static constexpr int BITS[] = {1, 2, 3, 31, 61, 62, 63, 64, 65, 100, 125, 126, 127};
  if (random() % 3 == 0) return 0;
  if (small) return static_cast<i128>(random() % 7) - 3;
  const int bits = BITS[random() % std::size(BITS)];
  if (bits == 127 && random() % 4 == 0) return random() % 2 == 0 ? I128_MIN : I128_MAX;
  const u128 top = static_cast<u128>(1) << (bits - 1);
  u128 magnitude = top + ((static_cast<u128>(random()) << 64 | random()) & (top - 1));
  if (random() % 4 == 0) magnitude = random() % 2 == 0 ? top : (top << 1) - 1;
  const auto value = static_cast<i128>(magnitude);
  return random() % 2 == 0 ? value : -value;
}

// Orbit checks against their replay on random systems: companion matrices
// of the law itself (so it holds unless the arithmetic overflows) and
// random matrices, with small entries or entries at the edges of the range.
// Where the law holds on small systems, minimality is the nonsingularity of
// the Hankel matrix of the exact observed terms.
TEST(CheckOrbitLaw, AgreesWithACheckedReplayAtTheEdgesOfTheRange) {
  std::mt19937_64 random(41);
  int held = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    const bool small = trial % 2 == 0, companion = trial % 3 != 0;
    const std::size_t n = 1 + random() % 5;
    Law taps(1 + random() % (n + 2));
    for (i128& t : taps) t = edge_entry(random, small || random() % 2 == 0);
    taps.back() = 1;
    Orbit orbit{std::vector<Row>(n, Row(n)), Row(n), Row(n)};
    for (Row& row : orbit.matrix) {
      for (i128& v : row) v = edge_entry(random, small);
    }
    if (companion && taps.size() == n + 1) {
      // Ones below the diagonal, the negated lower taps in the last column.
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) orbit.matrix[i][j] = i == j + 1 ? 1 : 0;
        orbit.matrix[i][n - 1] = taps[i] == I128_MIN ? I128_MAX : -taps[i];
      }
    }
    for (i128& v : orbit.output) v = edge_entry(random, small);
    for (i128& v : orbit.initial) v = edge_entry(random, small);
    const std::string what = "trial " + std::to_string(trial);

    auto actual = check_orbit_law(orbit.matrix, orbit.output, orbit.initial, taps);
    const std::optional<bool> expected = replayed_orbit_check(orbit, taps);
    if (!expected) {
      ASSERT_FALSE(actual.ok()) << what;
      EXPECT_EQ(actual.error(), TheoremError::Overflow) << what;
      continue;
    }
    ASSERT_TRUE(actual.ok()) << what;
    ASSERT_EQ(*actual, *expected) << what;
    if (!*expected || !small) continue;
    ++held;
    const std::size_t k = taps.size() - 1;
    bool minimal = k == 0;
    if (k > 0 && k <= n) {
      std::vector<GmpRational> y;
      std::vector<GmpRational> v = CheckedReplay::bigs(orbit.initial);
      for (std::size_t m = 0; m + 1 < 2 * k; ++m) {
        if (m > 0) v = *CheckedReplay().times(orbit.matrix, v);
        y.push_back(*CheckedReplay().dot(CheckedReplay::bigs(orbit.output), v));
      }
      minimal = hankel_nonsingular(y, k);
    }
    auto minimality = check_minimal_orbit_law(orbit.matrix, orbit.output, orbit.initial, taps);
    ASSERT_TRUE(minimality.ok()) << what;
    EXPECT_EQ(*minimality, minimal) << what;
  }
  EXPECT_GT(held, 100);
}

// diag(big, 3) with c = x = (1, 1): the law (t - big)(t - 3), minimal, whose
// exact Hankel test overflows; its determinant is (big - 3)^2.
Result<bool, TheoremError> diagonal_minimality(i128 big) {
  std::vector<Row> matrix = {{big, 0}, {0, 3}};
  Law law = {3 * big, -(big + 3), 1};
  return check_minimal_orbit_law(matrix, Row{1, 1}, Row{1, 1}, law);
}

TEST(CheckMinimalOrbitLaw, FallsBackToResiduesWhenTheExactTestOverflows) {
  EXPECT_TRUE(*diagonal_minimality(TWO_62));  // no overflow
  EXPECT_TRUE(*diagonal_minimality(TWO_63));  // overflow, nonsingular modulo p
  // big = 3 (mod p): singular modulo p, so nothing is proved.
  const i128 p = static_cast<i128>(FALLBACK_MODULUS);
  i128 big = 3 + p * (TWO_63 / p + 1);
  EXPECT_EQ(diagonal_minimality(big).error(), TheoremError::Overflow);
}

// The linear complexity of a sequence, by Berlekamp-Massey over exact
// rationals: the order of its shortest law (monic or not at the top).
std::size_t linear_complexity(const Terms& terms) {
  std::vector<GmpRational> x;
  for (i128 t : terms) x.emplace_back(int128::to_decimal(t));
  std::vector<GmpRational> c = {GmpRational(1)}, b = {GmpRational(1)};
  std::size_t length = 0, shift = 1;
  GmpRational last(1);
  for (std::size_t n = 0; n < x.size(); ++n) {
    GmpRational d = x[n];
    for (std::size_t i = 1; i <= length && i < c.size(); ++i) d = d + c[i] * x[n - i];
    if (d.is_zero()) {
      ++shift;
      continue;
    }
    GmpRational factor = d / last;
    std::vector<GmpRational> next = c;
    if (next.size() < b.size() + shift) next.resize(b.size() + shift);
    for (std::size_t i = 0; i < b.size(); ++i) next[i + shift] = next[i + shift] - factor * b[i];
    if (2 * length <= n) {
      b = c;
      length = n + 1 - length;
      last = d;
      shift = 1;
    } else {
      ++shift;
    }
    c = std::move(next);
  }
  return length;
}

TEST(FindMinimalLaw, FoundLawsGenerateTheTermsAndAreShortest) {
  std::mt19937_64 random(31);
  std::uniform_int_distribution<int> small(-3, 3);
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t order = static_cast<std::size_t>(trial % 5);
    Law generator(order + 1);
    for (std::size_t i = 0; i < order; ++i) generator[i] = small(random);
    generator[order] = 1;
    Terms terms;
    for (std::size_t i = 0; i < order; ++i) terms.push_back(small(random));
    while (terms.size() < 16) {
      i128 next = 0;
      for (std::size_t i = 0; i < order; ++i) next -= generator[i] * terms[terms.size() - order + i];
      terms.push_back(next);
    }
    auto found = find_minimal_law(terms, 8);
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(found->has_value()) << ::testing::PrintToString(terms);
    const Law& law = **found;
    EXPECT_EQ(law.back(), 1);
    for (std::size_t n = 0; n + law.size() <= terms.size(); ++n) {
      i128 window = 0;
      for (std::size_t i = 0; i < law.size(); ++i) window += law[i] * terms[n + i];
      EXPECT_EQ(window, 0);
    }
    // No shorter monic law: Berlekamp-Massey finds no shorter law at all,
    // unless the sequence ends in zeros that a law with c_0 = 0 absorbs.
    EXPECT_EQ(law.size() - 1, linear_complexity(terms)) << ::testing::PrintToString(terms);
  }
}

}  // namespace
}  // namespace quorvatrine::theorems
