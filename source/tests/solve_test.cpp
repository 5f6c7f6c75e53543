#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "checked_reference.hpp"
#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"
#include "solve.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;

TEST(LuFactor, PivotsOnTheFirstNonzeroEntryAndReportsSingularity) {
  EXPECT_TRUE(*solve::lu_factor_into({}, {}));

  std::vector<Rational128> swap = {q(0), q(1), q(3), q(0)};
  std::vector<std::size_t> permutation(2);
  EXPECT_TRUE(*solve::lu_factor_into(swap, permutation));
  EXPECT_EQ(permutation, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(swap, (std::vector<Rational128>{q(3), q(0), q(0), q(1)}));

  // The pivot is the first nonzero entry, not the largest: 1 over 5.
  std::vector<Rational128> first = {q(1), q(2), q(5), q(4)};
  EXPECT_TRUE(*solve::lu_factor_into(first, permutation));
  EXPECT_EQ(permutation, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(first, (std::vector<Rational128>{q(1), q(2), q(5), q(-6)}));

  std::vector<Rational128> zero_column = {q(0), q(1), q(0), q(2)};
  EXPECT_FALSE(*solve::lu_factor_into(zero_column, permutation));
  std::vector<Rational128> dependent = {q(1), q(2), q(2), q(4)};
  EXPECT_FALSE(*solve::lu_factor_into(dependent, permutation));

  std::vector<Rational128> short_block(3);
  EXPECT_EQ(solve::lu_factor_into(short_block, permutation).error(), WideError::DimensionMismatch);
  std::vector<Rational128> huge = {q(1), q(I128_MAX), q(2), q(0)};
  EXPECT_EQ(solve::lu_factor_into(huge, permutation).error(), WideError::Overflow);
}

// Symmetric blocks with entries from small to near 2^127, zero diagonals
// that force a row exchange part way, and singular ones: the factors, the
// permutation, the answer and every overflow agree with full elimination
// of every entry right of the pivot column, as for a block of any shape.
TEST(LuFactor, SymmetricBlocksMatchFullElimination) {
  std::mt19937_64 engine(2117);
  auto entry = [&]() {
    switch (engine() % 8) {
      case 0:
      case 1:
        return Rational128::ZERO;
      case 2:
        return q(static_cast<i128>(engine() % (1u << 20)) - (1 << 19), static_cast<i128>(engine() % 7) + 1);
      case 3:
        return q(static_cast<i128>(static_cast<std::int64_t>(engine())), 1);
      case 4:
        return q(static_cast<i128>(engine()) << 62, static_cast<i128>(engine() % 5) + 1);
      case 5:
        return q(I128_MAX - static_cast<i128>(engine() % 3), 1);
      default:
        return q(static_cast<i128>(engine() % 9) - 4, static_cast<i128>(engine() % 3) + 1);
    }
  };
  int factored = 0, singular = 0, overflowed = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const std::size_t n = 1 + engine() % 7;
    std::vector<Rational128> block(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t c = i; c < n; ++c) block[i * n + c] = block[c * n + i] = entry();
    }
    std::vector<Rational128> expected = block;
    std::vector<std::size_t> permutation(n), expected_permutation(n);
    auto got = solve::lu_factor_into(block, permutation);
    auto want = reference::lu_factor(expected, expected_permutation);
    ASSERT_EQ(got.ok(), want.ok()) << "trial " << trial;
    if (!want.ok()) {
      EXPECT_EQ(got.error(), want.error()) << "trial " << trial;
      ++overflowed;
      continue;
    }
    ASSERT_EQ(*got, *want) << "trial " << trial;
    ++(*want ? factored : singular);
    EXPECT_EQ(block, expected) << "trial " << trial;
    EXPECT_EQ(permutation, expected_permutation) << "trial " << trial;
  }
  EXPECT_GT(factored, 100);
  EXPECT_GT(singular, 20);
  EXPECT_GT(overflowed, 100);
}

TEST(LuSolve, ChecksLengthsAndSolvesThroughThePermutation) {
  std::vector<Rational128> out;
  EXPECT_TRUE(solve::lu_solve_into({}, {}, {}, out).ok());

  std::vector<Rational128> block = {q(0), q(1), q(3), q(0)};
  std::vector<std::size_t> permutation(2);
  ASSERT_TRUE(*solve::lu_factor_into(block, permutation));
  const std::vector<Rational128> rhs = {q(5), q(7)};
  out.resize(2);
  ASSERT_TRUE(solve::lu_solve_into(block, permutation, rhs, out).ok());
  // [[0, 1], [3, 0]] z = (5, 7): z = (7/3, 5).
  EXPECT_EQ(out, (std::vector<Rational128>{q(7, 3), q(5)}));

  std::vector<Rational128> one(1);
  EXPECT_EQ(solve::lu_solve_into(block, permutation, rhs, one).error(), WideError::DimensionMismatch);
  EXPECT_EQ(solve::lu_solve_into(block, permutation, std::span(rhs).first(1), out).error(),
            WideError::DimensionMismatch);
  EXPECT_EQ(solve::lu_solve_into(std::span(block).first(3), permutation, rhs, out).error(),
            WideError::DimensionMismatch);
  const std::vector<Rational128> singular = {q(1), q(0), q(0), q(0)};
  const std::vector<std::size_t> identity = {0, 1};
  EXPECT_EQ(solve::lu_solve_into(singular, identity, rhs, out).error(), WideError::DivisionByZero);
}

TEST(LuSolve, RandomSystemsSatisfyAxEqualsB) {
  std::mt19937_64 engine(1116);
  int solved = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t n = 1 + engine() % 12;
    std::vector<Rational128> a(n * n), b(n);
    for (auto& x : a) {
      // Sparse enough to exercise the pivot search.
      x = engine() % 3 == 0 ? Rational128::ZERO
                            : q(static_cast<i128>(engine() % 11) - 5, static_cast<i128>(engine() % 3) + 1);
    }
    for (auto& x : b) x = q(static_cast<i128>(engine() % 21) - 10, static_cast<i128>(engine() % 4) + 1);
    std::vector<Rational128> lu = a;
    std::vector<std::size_t> permutation(n);
    auto factored = solve::lu_factor_into(lu, permutation);
    ASSERT_TRUE(factored.ok()) << debug_text(factored.error());
    if (!*factored) continue;
    std::vector<Rational128> x(n);
    auto done = solve::lu_solve_into(lu, permutation, b, x);
    ASSERT_TRUE(done.ok()) << debug_text(done.error());
    oracle::Q sum, term;
    for (std::size_t i = 0; i < n; ++i) {
      mpq_set_ui(sum.get(), 0, 1);
      for (std::size_t j = 0; j < n; ++j) {
        mpq_mul(term.get(), oracle::Q(a[i * n + j]).get(), oracle::Q(x[j]).get());
        mpq_add(sum.get(), sum.get(), term.get());
      }
      ASSERT_TRUE(sum == oracle::Q(b[i])) << "trial " << trial << " row " << i;
    }
    ++solved;
  }
  EXPECT_GT(solved, 50);
}


// The factorisation's integer columns stand for its checked steps: on
// blocks whose entries run from a few bits to past the 128-bit boundary,
// regular and singular, the factor, the permutation and the answer (or the
// state a singular block is left in, or the overflow) are the same as the
// checked steps written out plainly give.
TEST(LuFactor, IntegerColumnsAgreeWithTheCheckedSteps) {
  static const int numerator_bits[] = {2, 8, 20, 31, 45, 58, 62, 63, 64, 65};
  static const int denominator_bits[] = {0, 0, 2, 3, 10, 30};
  std::mt19937_64 engine(1116);
  auto draw = [&](int bits) {
    u128 magnitude = ((static_cast<u128>(engine()) << 64 | engine()) >> (128 - bits)) | static_cast<u128>(1) << (bits - 1);
    auto value = static_cast<i128>(magnitude);
    return engine() % 2 == 0 ? value : -value;
  };
  int seen[4] = {0, 0, 0, 0};
  const std::vector<std::vector<i128>> boundary = reference::boundary_forms();
  const int boundary_count = static_cast<int>(boundary.size());
  for (int trial = -boundary_count; trial < 3000; ++trial) {
    if (trial < 0) {
      const std::vector<i128>& entries = boundary[static_cast<std::size_t>(trial + boundary_count)];
      std::vector<Rational128> block, plain;
      for (i128 e : entries) block.push_back(q(e));
      plain = block;
      std::vector<std::size_t> permutation(entries.size() == 4 ? 2 : 3), plain_permutation(permutation.size());
      std::vector<Rational128> pivots = block;
      std::vector<std::size_t> pivot_permutation(permutation.size());
      auto got = solve::lu_factor_into(block, permutation);
      auto got_pivots = solve::lu_pivots_into(pivots, pivot_permutation);
      auto want = reference::lu_factor(plain, plain_permutation);
      ASSERT_EQ(got.ok(), want.ok()) << "boundary " << trial;
      ASSERT_EQ(got_pivots.ok(), want.ok()) << "boundary " << trial;
      if (want.ok()) {
        EXPECT_EQ(*got, *want) << "boundary " << trial;
        EXPECT_EQ(*got_pivots, *want) << "boundary " << trial;
        EXPECT_EQ(block, plain) << "boundary " << trial;
        EXPECT_EQ(permutation, plain_permutation) << "boundary " << trial;
        EXPECT_EQ(pivot_permutation, plain_permutation) << "boundary " << trial;
        for (std::size_t i = 0; *want && i < permutation.size(); ++i) {
          EXPECT_EQ(pivots[i * permutation.size() + i], plain[i * permutation.size() + i]) << "boundary " << trial;
        }
      } else {
        EXPECT_EQ(got.error(), want.error()) << "boundary " << trial;
        EXPECT_EQ(got_pivots.error(), want.error()) << "boundary " << trial;
      }
      continue;
    }
    std::size_t n = trial % 10 == 0 ? 12 + engine() % 13 : 1 + engine() % 7;
    int bits = n > 8 ? 2 : numerator_bits[engine() % std::size(numerator_bits)];
    int denominator = n > 8 ? 0 : denominator_bits[engine() % std::size(denominator_bits)];
    std::vector<Rational128> block(n * n);
    for (auto& x : block) {
      if (engine() % 5 == 0) continue;
      i128 d = denominator == 0 ? 1 : 1 + int128::magnitude(draw(denominator));
      x = q(draw(1 + static_cast<int>(engine() % bits)), d);
    }
    // Every third block is symmetric, which the integer columns eliminate
    // on their upper triangle until a row exchange.
    const bool symmetric = trial % 3 == 2;
    if (symmetric) {
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < i; ++c) block[i * n + c] = block[c * n + i];
      }
    }
    auto scaled = [&](const Rational128& x, const Rational128& factor) {
      auto product = x.checked_mul(factor);
      return product ? *product : q(0);
    };
    if (trial % 4 == 0 && n > 1) {
      // A row that is a multiple of another makes the block singular; a
      // symmetric block takes the same multiple of the column as well.
      std::size_t from = engine() % n, to = (from + 1 + engine() % (n - 1)) % n;
      Rational128 factor = q(draw(2), 1 + static_cast<i128>(engine() % 3));
      for (std::size_t c = 0; c < n; ++c) {
        if (symmetric && c == to) continue;
        block[to * n + c] = scaled(block[from * n + c], factor);
        if (symmetric) block[c * n + to] = block[to * n + c];
      }
      if (symmetric) block[to * n + to] = scaled(scaled(block[from * n + from], factor), factor);
    }
    std::vector<Rational128> plain = block;
    std::vector<std::size_t> plain_permutation(n);
    auto want = reference::lu_factor(plain, plain_permutation);
    std::vector<Rational128> pivots = block;
    std::vector<std::size_t> permutation(n), pivot_permutation(n);
    auto got = solve::lu_factor_into(block, permutation);
    // The pivots alone give the same answer, failure, permutation and diagonal.
    auto got_pivots = solve::lu_pivots_into(pivots, pivot_permutation);
    ASSERT_EQ(got.ok(), want.ok()) << "trial " << trial;
    ASSERT_EQ(got_pivots.ok(), want.ok()) << "trial " << trial;
    if (!want.ok()) {
      EXPECT_EQ(got.error(), want.error()) << "trial " << trial;
      EXPECT_EQ(got_pivots.error(), want.error()) << "trial " << trial;
      ++seen[2];
      continue;
    }
    ASSERT_EQ(*got, *want) << "trial " << trial;
    ASSERT_EQ(*got_pivots, *want) << "trial " << trial;
    EXPECT_EQ(permutation, plain_permutation) << "trial " << trial;
    EXPECT_EQ(pivot_permutation, plain_permutation) << "trial " << trial;
    EXPECT_EQ(block, plain) << "trial " << trial;
    if (*want) {
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(pivots[i * n + i], plain[i * n + i]) << "trial " << trial;
    }
    ++seen[*want ? 0 : 1];
    if (symmetric) ++seen[3];
  }
  EXPECT_GT(seen[0], 300);
  EXPECT_GT(seen[1], 300);
  EXPECT_GT(seen[2], 300);
  EXPECT_GT(seen[3], 300);
}

// Random values whose numerators and denominators sit on the edges the
// integer sums decide by: a few bits, 2^31, 2^63, 2^64, 2^126 and 2^127,
// one bit either side.
class EdgeValues {
 public:
  explicit EdgeValues(std::uint64_t seed) : engine_(seed) {}

  i128 integer(int bits) {
    u128 magnitude = ((static_cast<u128>(engine_()) << 64 | engine_()) >> (128 - bits)) |
                     static_cast<u128>(1) << (bits - 1);
    auto value = static_cast<i128>(magnitude);
    return engine_() % 2 == 0 ? value : -value;
  }
  // Mostly small entries over small or shared denominators, now and then
  // one on an edge; a fifth are zero.
  Rational128 value(const Rational128& shared) {
    static const int edges[] = {30, 31, 32, 62, 63, 64, 65, 125, 126, 127};
    std::uint64_t kind = engine_() % 20;
    if (kind < 4) return Rational128::ZERO;
    if (kind < 10) return q(integer(1 + static_cast<int>(engine_() % 8)), 1 + static_cast<i128>(engine_() % 3));
    if (kind < 14) {
      auto scaled = shared.checked_mul(q(integer(1 + static_cast<int>(engine_() % 20))));
      return scaled ? *scaled : shared;
    }
    int bits = edges[engine_() % std::size(edges)];
    i128 denominator = engine_() % 2 == 0 ? 1 : int128::magnitude(integer(1 + static_cast<int>(engine_() % 63)));
    return q(integer(bits), denominator);
  }
  std::uint64_t next() { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

// Substitution through arbitrary factors, on and past every bound, agrees
// with the checked steps: the same solution or the same error.
TEST(LuSolve, IntegerSumsAgreeWithTheCheckedSteps) {
  EdgeValues draw(1104);
  int solved = 0, failed = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::size_t r = 1 + draw.next() % 9;
    Rational128 shared = q(1, int128::magnitude(draw.integer(1 + static_cast<int>(draw.next() % 62))));
    std::vector<Rational128> lu(r * r), rhs(r);
    for (auto& x : lu) x = draw.value(shared);
    for (std::size_t d = 0; d < r; ++d) {
      if (lu[d * r + d].is_zero() && draw.next() % 8 != 0) lu[d * r + d] = q(1 + static_cast<i128>(draw.next() % 5));
    }
    for (auto& x : rhs) x = draw.value(shared);
    std::vector<std::size_t> permutation(r);
    for (std::size_t i = 0; i < r; ++i) permutation[i] = i;
    std::shuffle(permutation.begin(), permutation.end(), std::mt19937_64(draw.next()));
    std::vector<Rational128> out(r);
    auto got = solve::lu_solve_into(lu, permutation, rhs, out);
    auto want = reference::lu_solve(lu, permutation, rhs);
    ASSERT_EQ(got.ok(), want.ok()) << "trial " << trial;
    if (want.ok()) {
      EXPECT_EQ(out, *want) << "trial " << trial;
      ++solved;
    } else {
      EXPECT_EQ(got.error(), want.error()) << "trial " << trial;
      ++failed;
    }
  }
  EXPECT_GT(solved, 400);
  EXPECT_GT(failed, 400);
}

// The solution and obstruction checks agree with their checked sums on
// systems that hold, that fail in one row, and whose sums overflow.
TEST(SolveChecks, IntegerSumsAgreeWithTheCheckedSteps) {
  // Rows of terms near 2^126 whose sums just fit or just overflow, over 1
  // and over a denominator that takes the scale to the edge.
  const i128 m63 = INT64_MAX;
  const i128 m64 = static_cast<i128>(UINT64_MAX);
  const i128 p62 = static_cast<i128>(1) << 62;
  const std::vector<std::vector<Rational128>> edge_rows = {
      {q(m63), q(m63), q(m63)},  {q(m63), q(m63), q(-m63)}, {q(m63), q(-m63), q(m63), q(m63)},
      {q(m63 + 1), q(m63), q(1)}, {q(m64), q(1), q(-1)},    {q(m63, p62), q(m63, 3), q(m63, 5)},
      {q(1, m63), q(1, m63 - 2), q(1, 2)}, {q(m63, 2), q(m63, 2), q(m63, 2), q(m63, 2)},
  };
  for (const std::vector<Rational128>& row : edge_rows) {
    for (const std::vector<Rational128>& x : edge_rows) {
      if (x.size() != row.size()) continue;
      Rational128Matrix matrix = Rational128Matrix::create(1, row.size(), row).value();
      auto sum = checked_sum_of_products(0, row.size(), [&](std::size_t j) { return row[j]; },
                                         [&](std::size_t j) { return x[j]; });
      const std::vector<Rational128> b = {sum ? *sum : q(1)};
      auto got = solve::check_solution(matrix, b, x);
      auto want = reference::solves(matrix, b, x);
      ASSERT_EQ(got.ok(), want.ok());
      if (want.ok()) {
        EXPECT_EQ(*got, *want);
      } else {
        EXPECT_EQ(got.error(), SolveError::arithmetic(want.error()));
      }
    }
  }

  EdgeValues draw(1105);
  int outcomes[3] = {0, 0, 0};
  // Counts false, true and failed answers; the check and its reference
  // must give the same one.
  auto tally = [&](const auto& got, const auto& want, int trial) {
    ASSERT_EQ(got.ok(), want.ok()) << "trial " << trial;
    if (want.ok()) {
      EXPECT_EQ(*got, *want) << "trial " << trial;
      ++outcomes[*want ? 1 : 0];
    } else {
      EXPECT_EQ(got.error(), SolveError::arithmetic(want.error())) << "trial " << trial;
      ++outcomes[2];
    }
  };
  for (int trial = 0; trial < 3000; ++trial) {
    std::size_t m = 1 + draw.next() % 8, n = 1 + draw.next() % 8;
    Rational128 shared = q(1, int128::magnitude(draw.integer(1 + static_cast<int>(draw.next() % 62))));
    std::vector<Rational128> a(m * n), x(n), b(m), y(m);
    for (auto& v : a) v = draw.value(shared);
    for (auto& v : x) v = draw.value(shared);
    // The last row a combination of the first and the others, which y
    // records, so that yᵀA = 0 whenever the combination fits.
    Rational128 factor = draw.value(shared);
    y[0] = factor;
    if (m > 1) y[m - 1] = q(-1);
    for (std::size_t j = 0; m > 1 && j < n; ++j) {
      auto product = a[j].checked_mul(factor);
      a[(m - 1) * n + j] = product ? *product : Rational128::ZERO;
    }
    Rational128Matrix view = Rational128Matrix::create(m, n, a).value();
    for (std::size_t i = 0; i < m; ++i) {
      auto product = checked_sum_of_products(0, n, [&](std::size_t j) { return a[i * n + j]; },
                                             [&](std::size_t j) { return x[j]; });
      b[i] = product ? *product : draw.value(shared);
    }
    if (draw.next() % 3 == 0) b[draw.next() % m] = draw.value(shared);
    for (const Rational128Matrix& matrix : {view, view.transposed()}) {
      const std::vector<Rational128>& rhs = matrix.rows() == m ? b : x;
      const std::vector<Rational128>& unknowns = matrix.rows() == m ? x : b;
      tally(solve::check_solution(matrix, rhs, unknowns), reference::solves(matrix, rhs, unknowns), trial);
    }
    tally(solve::check_inconsistency_witness(view, b, y), reference::annihilates(view, b, y), trial);
  }
  EXPECT_GT(outcomes[0], 1000);
  EXPECT_GT(outcomes[1], 1000);
  EXPECT_GT(outcomes[2], 500);
}

// Whole solves agree with their checked steps: consistent and inconsistent
// systems of every rank, their values on and past the integer bounds.
TEST(SolveInto, IntegerSumsAgreeWithTheCheckedSteps) {
  EdgeValues draw(1106);
  int outcomes[3] = {0, 0, 0};
  for (int trial = 0; trial < 2000; ++trial) {
    std::size_t m = 1 + draw.next() % 6, n = 1 + draw.next() % 6;
    Rational128 shared = q(1, int128::magnitude(draw.integer(1 + static_cast<int>(draw.next() % 40))));
    std::vector<Rational128> a(m * n), x(n), b(m);
    // Mostly small entries, so that many systems can be prepared at all.
    for (auto& v : a) {
      v = draw.next() % 3 == 0 ? draw.value(shared)
                               : q(draw.integer(1 + static_cast<int>(draw.next() % 6)),
                                   1 + static_cast<i128>(draw.next() % 3));
    }
    // A repeated row lowers the rank and leaves room for an obstruction.
    if (m > 1 && draw.next() % 2 == 0) {
      for (std::size_t j = 0; j < n; ++j) a[(m - 1) * n + j] = a[j];
    }
    for (auto& v : x) v = draw.value(shared);
    for (std::size_t i = 0; i < m; ++i) {
      auto product = checked_sum_of_products(0, n, [&](std::size_t j) { return a[i * n + j]; },
                                             [&](std::size_t j) { return x[j]; });
      b[i] = product && draw.next() % 4 != 0 ? *product : draw.value(shared);
    }
    Rational128Matrix view = Rational128Matrix::create(m, n, a).value();
    auto certificate = reference::rank_with_certificate(view);
    if (!certificate) continue;
    std::size_t r = certificate->rows.size();
    std::vector<Rational128> lu(r * r);
    std::vector<std::size_t> permutation(r);
    auto system = solve::prepare_linear_system(view, certificate->view(), lu, permutation);
    if (!system) continue;
    std::vector<Rational128> got_x(n), got_y(m), scratch(r);
    auto got = solve::solve_into(*system, b, got_x, got_y, scratch);
    auto want = reference::solve(view, certificate->view(), lu, permutation, b);
    ASSERT_EQ(got.ok(), want.ok()) << "trial " << trial;
    if (!want.ok()) {
      EXPECT_EQ(got.error(), want.error()) << "trial " << trial;
      ++outcomes[2];
      continue;
    }
    ASSERT_EQ(*got == SolveOutcome::Consistent, want->consistent) << "trial " << trial;
    EXPECT_EQ(want->consistent ? got_x : got_y, want->consistent ? want->x : want->y) << "trial " << trial;
    ++outcomes[want->consistent ? 0 : 1];
  }
  EXPECT_GT(outcomes[0], 300);
  EXPECT_GT(outcomes[1], 300);
  EXPECT_GT(outcomes[2], 100);
}

}  // namespace
}  // namespace quorvatrine
