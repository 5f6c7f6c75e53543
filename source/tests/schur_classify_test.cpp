/*
 * Tests the ledger that records, for each leading prefix of a symmetric rational matrix, its
 * pivot, its determinant and its sign counts. regular_shell_ledger fills a ledger and a scratch
 * buffer that the caller owns; check_regular_shell_ledger takes the same matrix with a finished
 * ledger and answers true or false, or an error when the matrix or the scratch is unusable. Fixed
 * matrices pin exact values, the scratch layout and which error wins. A random test then compares
 * each ledger with determinants from GMP, so its expected values do not come from the code under
 * test.
 */
#include "schur_classify.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "congruence_fixtures.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using fixtures::integers;
using fixtures::Owned;
using fixtures::q;

// The zero count is fixed at 0: a singular prefix ends in an error, so in a finished ledger
// positive + negative equals the order of the prefix.
RegularShellEntry entry(Rational128 scalar, Rational128 determinant, std::size_t positive, std::size_t negative) {
  return RegularShellEntry{scalar, determinant, Inertia{positive, negative, 0}};
}

// A ledger slot that no correct ledger holds.
const RegularShellEntry UNTOUCHED{q(7), q(7), Inertia{7, 7, 7}};

TEST(ShellLedger, LedgerOfASmallIndefiniteMatrix) {
  // The pivots are 2 and 5 − 4·4/2 = −3, which gives the determinants 2 and 2·(−3) = −6. The
  // negative second pivot moves the inertia from (1, 0) to (1, 1).
  Owned m = integers(2, 2, {2, 4, 4, 5});
  std::vector<RegularShellEntry> ledger(2);
  // Order n takes n·n slots for the factor and n for the determinants, here 4 + 2 = 6. The 9 marks
  // slots, so one that is never written can be recognised afterwards.
  std::vector<Rational128> scratch(6, q(9));
  ASSERT_TRUE(schur_classify::regular_shell_ledger(m.view(), ledger, scratch).ok());
  EXPECT_EQ(ledger, (std::vector<RegularShellEntry>{entry(q(2), q(2), 1, 0), entry(q(-3), q(-6), 1, 1)}));
  // Factor below and on the diagonal, determinants after it; above untouched.
  EXPECT_EQ(scratch, (std::vector<Rational128>{q(2), q(9), q(2), q(-3), q(2), q(-6)}));
  EXPECT_TRUE(*schur_classify::check_regular_shell_ledger(m.view(), ledger, scratch));

  // A wrong value or a wrong ledger length makes the check answer false; neither is an error,
  // which is why the results are dereferenced directly.
  std::vector<RegularShellEntry> wrong = ledger;
  wrong[1].inertia.zero = 1;
  EXPECT_FALSE(*schur_classify::check_regular_shell_ledger(m.view(), wrong, scratch));
  wrong = ledger;
  wrong[0].determinant = q(3);
  EXPECT_FALSE(*schur_classify::check_regular_shell_ledger(m.view(), wrong, scratch));
  EXPECT_FALSE(*schur_classify::check_regular_shell_ledger(m.view(), std::span(ledger).first(1), scratch));
  std::vector<RegularShellEntry> longer = ledger;
  longer.push_back(ledger[1]);
  EXPECT_FALSE(*schur_classify::check_regular_shell_ledger(m.view(), longer, scratch));

  Owned empty{0, 0, {}};
  EXPECT_TRUE(schur_classify::regular_shell_ledger(empty.view(), {}, {}).ok());
  EXPECT_TRUE(*schur_classify::check_regular_shell_ledger(empty.view(), {}, {}));

  // Rational entries and a transposed view of a symmetric matrix.
  Owned fractions{2, 2, {q(1, 2), q(1, 3), q(1, 3), q(1, 5)}};
  // The second pivot is 1/5 − (1/3)²/(1/2) = 1/5 − 2/9 = −1/45 and the determinant is 1/10 − 1/9 =
  // −1/90. The ledger and scratch still hold the previous results, and these must not affect the
  // new ones.
  ASSERT_TRUE(schur_classify::regular_shell_ledger(fractions.view().transposed(), ledger, scratch).ok());
  EXPECT_EQ(ledger, (std::vector<RegularShellEntry>{entry(q(1, 2), q(1, 2), 1, 0), entry(q(-1, 45), q(-1, 90), 1, 1)}));
}

// Which error wins, and the ledger stays untouched on every one of them.
TEST(ShellLedger, ErrorsInOrderLeaveTheLedgerUntouched) {
  // The first prefix of swap has determinant 0; late starts with 1 and then gives 1·1 − 1·1 = 0 at
  // order 2. In huge the second pivot needs the square of I128_MAX, which does not fit.
  Owned swap = integers(2, 2, {0, 1, 1, 0});
  Owned late = integers(3, 3, {1, 1, 0, 1, 1, 0, 0, 0, 1});
  Owned asymmetric = integers(2, 2, {1, 2, 3, 4});
  Owned wide = integers(2, 3, {1, 0, 0, 0, 1, 0});
  Owned huge{2, 2, {q(1), q(I128_MAX), q(I128_MAX), q(1)}};
  Owned fine = integers(2, 2, {2, 4, 4, 5});
  struct Case {
    const char* what;
    const Owned& matrix;
    std::size_t ledger, scratch;
    ShellError ledger_error;
    std::optional<ShellError> check_error;  // none: the check answers false
  };
  // The two functions differ on a short ledger. The writer refuses it before it looks at any
  // pivot, while the check reports a singular prefix first and answers false if the matrix itself
  // is fine. Scratch of 6 and 12 is n·n + n for orders 2 and 3.
  const Case cases[] = {
      {"first prefix singular", swap, 2, 6, ShellError::singular_prefix(1), ShellError::singular_prefix(1)},
      {"second prefix singular", late, 3, 12, ShellError::singular_prefix(2), ShellError::singular_prefix(2)},
      {"ledger short before singular", swap, 1, 6, ShellError::dimension_mismatch(), ShellError::singular_prefix(1)},
      {"ledger short", fine, 1, 6, ShellError::dimension_mismatch(), std::nullopt},
      {"scratch one short", fine, 2, 5, ShellError::dimension_mismatch(), ShellError::dimension_mismatch()},
      {"not symmetric", asymmetric, 2, 6, ShellError::not_symmetric(), ShellError::not_symmetric()},
      {"not square", wide, 2, 12, ShellError::dimension_mismatch(), ShellError::dimension_mismatch()},
      {"overflow", huge, 2, 6, ShellError::arithmetic(WideError::Overflow),
       ShellError::arithmetic(WideError::Overflow)},
  };
  for (const Case& c : cases) {
    // Filling the ledger with a value that no result can equal makes even a single early write
    // visible in the comparison below.
    std::vector<RegularShellEntry> ledger(c.ledger, UNTOUCHED);
    std::vector<Rational128> scratch(c.scratch);
    EXPECT_EQ(schur_classify::regular_shell_ledger(c.matrix.view(), ledger, scratch).error(), c.ledger_error) << c.what;
    EXPECT_EQ(ledger, std::vector<RegularShellEntry>(c.ledger, UNTOUCHED)) << c.what;
    auto checked = schur_classify::check_regular_shell_ledger(c.matrix.view(), ledger, scratch);
    if (c.check_error) {
      EXPECT_EQ(checked.error(), *c.check_error) << c.what;
    } else {
      EXPECT_FALSE(*checked) << c.what;
    }
  }
}

TEST(ShellText, MessagesAndDebugTexts) {
  const std::tuple<ShellError, const char*, const char*> cases[] = {
      {ShellError::dimension_mismatch(), "shell dimensions or workspace do not agree", "DimensionMismatch"},
      {ShellError::not_symmetric(), "nested shell matrix must be symmetric", "NotSymmetric"},
      {ShellError::negative_predecessor(), "verified predecessor has negative inertia", "NegativePredecessor"},
      {ShellError::singular_prefix(1), "leading prefix of order 1 is singular", "SingularPrefix(1)"},
      {ShellError::inertia(InertiaError::not_symmetric()), "matrix must be symmetric", "Inertia(NotSymmetric)"},
      {ShellError::solve(SolveError::rank_certificate_rejected()), "rank certificate rejected",
       "Solve(RankCertificateRejected)"},
      {ShellError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
  };
  for (const auto& [error, text, name] : cases) {
    EXPECT_EQ(error.message(), text);
    EXPECT_EQ(debug_text(error), name);
  }
  // Only a singular-prefix error carries an order; asking this one for it throws instead of
  // returning a made-up number.
  EXPECT_THROW((void)ShellError::not_symmetric().order(), InternalFault);
}

// Leading minors of a matrix by GMP Gaussian elimination, one prefix at a time.
std::vector<oracle::Q> leading_minors(const Owned& m) {
  std::vector<oracle::Q> minors;
  // Orders start at 1, so minors[k] is the determinant of the prefix of order k + 1, the same
  // offset as ledger[k].
  for (std::size_t order = 1; order <= m.rows; ++order) {
    minors.push_back(oracle::leading_determinant(m.data, m.rows, order));
  }
  return minors;
}

// Random symmetric matrices of small entries up to 16 x 16 (some with zeros
// on the diagonal, so early prefixes can be singular): the ledger holds the
// leading minors det_k, the pivots det_k / det_{k−1} and the sign counts, or
// the first singular prefix is the error.
TEST(ShellLedgerProperty, AgreesWithLeadingMinorsOverGmp) {
  std::mt19937_64 engine(1108);
  std::size_t regular = 0, singular = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t n = 1 + engine() % 16;
    Owned m{n, n, std::vector<Rational128>(n * n)};
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        i128 value = static_cast<i128>(engine() % 5) - 2;
        // In even trials the diagonal is 3 plus or minus 0 to 2, so 1 to 5 and never zero. Odd
        // trials keep the −2 to 2 draw, where a zero in the first corner already makes prefix 1
        // singular.
        if (i == j && trial % 2 == 0) value = 3 + static_cast<i128>(engine() % 3) * (engine() % 2 ? 1 : -1);
        m.data[i * n + j] = m.data[j * n + i] = q(value, trial % 4 == 3 ? 1 + static_cast<i128>(engine() % 3) : 1);
      }
    }
    std::vector<oracle::Q> minors = leading_minors(m);
    std::vector<RegularShellEntry> ledger(n, UNTOUCHED);
    std::vector<Rational128> scratch(n + n * n);
    auto written = schur_classify::regular_shell_ledger(m.view(), ledger, scratch);

    // Finds the smallest singular order from GMP alone. A later singular prefix must not be the
    // one reported.
    std::size_t first_singular = 0;
    while (first_singular < n && !minors[first_singular].is_zero()) ++first_singular;
    if (first_singular < n) {
      ++singular;
      EXPECT_EQ(written.error(), ShellError::singular_prefix(first_singular + 1)) << "trial " << trial;
      EXPECT_EQ(ledger, std::vector<RegularShellEntry>(n, UNTOUCHED));
      continue;
    }
    // With all prefixes regular, running out of 128 bits is the one failure accepted, and such a
    // trial counts as neither regular nor singular.
    if (!written) {
      EXPECT_EQ(written.error(), ShellError::arithmetic(WideError::Overflow)) << "trial " << trial;
      continue;
    }
    ++regular;
    std::size_t negative = 0;
    oracle::Q pivot, previous;
    // The empty prefix has determinant 1, so the first pivot equals the first minor. The later
    // divisions are defined because trials with a zero minor have already left the loop body.
    mpq_set_ui(previous.get(), 1, 1);
    for (std::size_t k = 0; k < n; ++k) {
      mpq_div(pivot.get(), minors[k].get(), previous.get());
      negative += mpq_sgn(pivot.get()) < 0;
      EXPECT_EQ(oracle::Q(ledger[k].scalar), pivot) << "trial " << trial << " prefix " << k;
      EXPECT_EQ(oracle::Q(ledger[k].determinant), minors[k]) << "trial " << trial << " prefix " << k;
      EXPECT_EQ(ledger[k].inertia, (Inertia{k + 1 - negative, negative, 0})) << "trial " << trial;
      previous = minors[k];
    }
    EXPECT_TRUE(*schur_classify::check_regular_shell_ledger(m.view(), ledger, scratch));
    std::size_t k = engine() % n;
    // Adding 1/2 to one pivot while its determinant stays put must be enough for the check to
    // refuse the ledger.
    ledger[k].scalar = *ledger[k].scalar.checked_add(q(1, 2));
    EXPECT_FALSE(*schur_classify::check_regular_shell_ledger(m.view(), ledger, scratch));
  }
  // Without these floors the test could pass while nearly all trials overflowed or one of the two
  // branches hardly ran.
  EXPECT_GT(regular, 80u);
  EXPECT_GT(singular, 10u);
}

}  // namespace
}  // namespace quorvatrine
