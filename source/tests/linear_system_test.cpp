/*
 * Exercises exact solving of A x = b over 128-bit rationals, from preparing a matrix with a rank
 * certificate, through the solve, to an independent check of the answer. Preparation fills LU and
 * permutation buffers held by the caller. A solve then gives either a solution in x or an
 * obstruction y with yᵀA = 0 and yᵀb ≠ 0, and leaves the other output alone. Sentinels placed in
 * the buffers beforehand show which entries a call wrote. Hand-worked cases pin down shapes, the
 * order of checks and overflow, and a closing random test compares solutions, obstructions and
 * kernel bases with GMP.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "elimination.hpp"
#include "linear_oracle.hpp"
#include "printing.hpp"
#include "solve.hpp"
#include "system_fixture.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

using testing::as_vector;
using testing::Prepared;
using testing::q;
using testing::qs;
using testing::SENTINEL;
using testing::sentinels;

// Gives 2^k as a signed 128-bit integer. k has to stay within 0 to 126, because 2^127 is one above
// the largest i128.
constexpr i128 bit(int k) { return static_cast<i128>(1) << k; }

// Keeps both vectors whatever the outcome, so a test can also assert that the output not meant to
// be written still holds sentinels.
struct Solved {
  Result<SolveOutcome, SolveError> outcome;
  std::vector<Rational128> x, y;
};

// Sizes x to the columns, y to the rows and scratch to the rank, which are the lengths solve_into
// accepts. The outcome is returned without being inspected, so a caller expecting success
// dereferences it and one expecting failure reads its error.
Solved solve_system(const LinearSystem& system, const std::vector<Rational128>& b) {
  std::vector<Rational128> x = sentinels(system.matrix().cols());
  std::vector<Rational128> y = sentinels(system.matrix().rows());
  std::vector<Rational128> scratch(system.rank());
  auto outcome = solve::solve_into(system, b, x, y, scratch);
  return {outcome, x, y};
}

// Row 1 of [[1, 2], [2, 4]] is twice row 0, so the rank is 1 and b is reachable only when its
// second entry is twice its first: (3, 6) is, (3, 7) is not.
TEST(LinearSystem, DependentRowsGiveASolutionOrACheckedObstruction) {
  Prepared p(2, 2, qs({1, 2, 2, 4}));
  ASSERT_TRUE(p.ok());
  // Column 1 is 2 times column 0, hence the single coefficient 2. The LU buffer holds only the 1 x
  // 1 minor [1].
  EXPECT_EQ(as_vector(p.system().certificate().coefficients), qs({2}));
  EXPECT_EQ(p.lu(), qs({1}));

  Solved consistent = solve_system(p.system(), qs({3, 6}));
  EXPECT_EQ(*consistent.outcome, SolveOutcome::Consistent);
  // The free unknown is set to zero, which singles out (3, 0) among the many solutions, such as
  // (1, 1).
  EXPECT_EQ(consistent.x, qs({3, 0}));
  EXPECT_EQ(consistent.y, sentinels(2));
  EXPECT_TRUE(*solve::check_solution(p.matrix(), qs({3, 6}), consistent.x));

  Solved inconsistent = solve_system(p.system(), qs({3, 7}));
  EXPECT_EQ(*inconsistent.outcome, SolveOutcome::Inconsistent);
  // y = (-2, 1) cancels both columns, -2·1 + 1·2 = 0 and -2·2 + 1·4 = 0, yet gives -2·3 + 1·7 = 1
  // on b.
  EXPECT_EQ(inconsistent.y, qs({-2, 1}));
  EXPECT_EQ(inconsistent.x, sentinels(2));
  EXPECT_TRUE(*solve::check_inconsistency_witness(p.matrix(), qs({3, 7}), inconsistent.y));
  // Against (3, 6) the same y gives -6 + 6 = 0 and proves nothing. Likewise x = (3, 0) produces 6
  // in row 1, not the 7 asked for below.
  EXPECT_FALSE(*solve::check_inconsistency_witness(p.matrix(), qs({3, 6}), inconsistent.y));
  EXPECT_FALSE(*solve::check_solution(p.matrix(), qs({3, 7}), consistent.x));
}

TEST(LinearSystem, HandMadeCertificatesAndRankZero) {
  // The certificate names row 0 and column 0 as independent and states that column 1 is 0 times
  // column 0.
  Prepared diagonal(2, 2, qs({2, 0, 0, 0}), {0}, {0}, qs({0}));
  ASSERT_TRUE(diagonal.ok());
  EXPECT_EQ(diagonal.lu(), qs({2}));
  EXPECT_EQ(diagonal.permutation(), (std::vector<std::size_t>{0}));

  // Zero 2 x 3 matrix with the empty certificate.
  Prepared zero(2, 3, std::vector<Rational128>(6), {}, {}, {});
  ASSERT_TRUE(zero.ok());
  Solved homogeneous = solve_system(zero.system(), qs({0, 0}));
  EXPECT_EQ(*homogeneous.outcome, SolveOutcome::Consistent);
  EXPECT_EQ(homogeneous.x, qs({0, 0, 0}));
  // At rank 0 no pivot row can account for a nonzero entry of b, so the unit vector of row 1 is
  // already an obstruction, with yᵀb = 5.
  Solved unit = solve_system(zero.system(), qs({0, 5}));
  EXPECT_EQ(*unit.outcome, SolveOutcome::Inconsistent);
  EXPECT_EQ(unit.y, qs({0, 1}));

  // The pivot of [[0, 1], [3, 0]] comes from row 1; the obstruction maps
  // back through the permutation.
  Prepared swapped(3, 2, qs({0, 1, 3, 0, 3, 1}));
  ASSERT_TRUE(swapped.ok());
  // Row 2 is row 0 plus row 1, so a solution would need b[2] = 1 + 1 = 2 instead of 0. Up to scale
  // the witness is (-1, -1, 1), which gives -2 on b.
  Solved obstruction = solve_system(swapped.system(), qs({1, 1, 0}));
  ASSERT_EQ(*obstruction.outcome, SolveOutcome::Inconsistent);
  EXPECT_TRUE(*solve::check_inconsistency_witness(swapped.matrix(), qs({1, 1, 0}), obstruction.y));

  // A transposed view is solved through its logical shape.
  std::vector<Rational128> data = qs({1, 2, 3, 2, 4, 6});
  // The stored rows become the columns of [[1, 2], [2, 4], [3, 6]], so b has three entries and x
  // two. Column 1 is twice column 0, which is the coefficient 2 below.
  auto view = Rational128Matrix::create(2, 3, data).value().transposed();
  const std::vector<std::size_t> rows = {0}, cols = {0};
  const auto coefficient = qs({2});
  std::vector<Rational128> lu(1);
  std::vector<std::size_t> permutation(1);
  auto system = solve::prepare_linear_system(view, {rows, cols, coefficient}, lu, permutation);
  ASSERT_TRUE(system.ok()) << debug_text(system.error());
  Solved transposed = solve_system(*system, qs({1, 2, 3}));
  EXPECT_EQ(*transposed.outcome, SolveOutcome::Consistent);
  EXPECT_EQ(transposed.x, qs({1, 0}));
}

// For a claimed rank r the call needs r·r LU entries and r permutation entries: one of each for
// the rank 1 certificates here, four and two for the rank 2 ones.
TEST(LinearSystem, PreparationChecksWorkspaceThenCertificate) {
  std::vector<Rational128> data = qs({1, 2, 2, 4});
  auto a = Rational128Matrix::create(2, 2, data).value();
  const std::vector<std::size_t> zero_index = {0}, both = {0, 1};
  const auto two = qs({2}), three = qs({3});

  // Longer scratch is accepted and only its leading entries are used.
  std::vector<Rational128> lu = sentinels(3);
  // 9 cannot be a row index of a 2 x 2 matrix, so a 9 that survives marks an entry the call did
  // not write.
  std::vector<std::size_t> permutation = {9, 9};
  ASSERT_TRUE(solve::prepare_linear_system(a, {zero_index, zero_index, two}, lu, permutation).ok());
  EXPECT_EQ(lu, (std::vector<Rational128>{q(1), SENTINEL, SENTINEL}));
  EXPECT_EQ(permutation, (std::vector<std::size_t>{0, 9}));

  // Short scratch wins over a wrong certificate, and nothing is written.
  std::vector<Rational128> none;
  std::vector<std::size_t> no_index;
  EXPECT_EQ(solve::prepare_linear_system(a, {zero_index, zero_index, three}, none, permutation).error(),
            SolveError::dimension_mismatch());
  EXPECT_EQ(solve::prepare_linear_system(a, {zero_index, zero_index, two}, lu, no_index).error(),
            SolveError::dimension_mismatch());
  std::vector<Rational128> untouched = sentinels(4);
  std::vector<std::size_t> short_permutation(1, 9);
  // The four LU entries would fit a rank 2 factor, but one permutation entry is too few. The
  // surviving sentinels show that both lengths are tested before factoring starts.
  EXPECT_EQ(solve::prepare_linear_system(a, {both, both, {}}, untouched, short_permutation).error(),
            SolveError::dimension_mismatch());
  EXPECT_EQ(untouched, sentinels(4));

  // Rejections: a wrong coefficient, a singular minor, too high a rank.
  std::vector<Rational128> lu4(4);
  std::vector<std::size_t> perm2(2);
  // Coefficient 3 claims that column 1 is 3 times column 0, while 2 ≠ 3·1. The next call claims
  // rank 2, but that minor has determinant 1·4 - 2·2 = 0.
  EXPECT_EQ(solve::prepare_linear_system(a, {zero_index, zero_index, three}, lu4, perm2).error(),
            SolveError::rank_certificate_rejected());
  EXPECT_EQ(solve::prepare_linear_system(a, {both, both, {}}, lu4, perm2).error(),
            SolveError::rank_certificate_rejected());

  // Factoring the minor [[1, 2^126], [2^126, 1]] overflows.
  std::vector<Rational128> huge = {q(1), q(bit(126)), q(bit(126)), q(1)};
  auto big = Rational128Matrix::create(2, 2, huge).value();
  // Eliminating below the pivot 1 needs 1 - 2^252. The minor is in fact nonsingular, so the call
  // has to report lack of capacity and not a rejected certificate.
  auto capacity = solve::prepare_linear_system(big, {both, both, {}}, lu4, perm2);
  EXPECT_EQ(capacity.error(), SolveError::elimination(EliminationError::capacity(EliminationStep::MinorVerification)));
  EXPECT_EQ(capacity.error().message(), "exact arithmetic capacity exceeded during MinorVerification");
}

// The system has rank 1 and shape 2 x 2, so b, x and y must have exactly 2 entries and scratch at
// least 1. Each case breaks one of these lengths, and the sentinels prove that a refused call has
// no partial effect.
TEST(LinearSystem, SolveChecksEveryLengthBeforeWriting) {
  Prepared p(2, 2, qs({1, 2, 2, 4}));
  const auto b = qs({3, 6});
  struct Case {
    const char* name;
    std::size_t b, x, y, scratch;
  };
  const Case cases[] = {
      {"short scratch", 2, 2, 2, 0}, {"short y", 2, 2, 1, 1},   {"long y", 2, 2, 3, 1},
      {"short b", 1, 2, 2, 1},       {"short x", 2, 1, 2, 1},   {"long x", 2, 3, 2, 1},
  };
  for (const Case& c : cases) {
    std::vector<Rational128> rhs = c.b == 2 ? b : qs({3});
    std::vector<Rational128> x = sentinels(c.x), y = sentinels(c.y), scratch = sentinels(c.scratch);
    EXPECT_EQ(solve::solve_into(p.system(), rhs, x, y, scratch).error(), SolveError::dimension_mismatch()) << c.name;
    EXPECT_EQ(x, sentinels(c.x)) << c.name;
    EXPECT_EQ(y, sentinels(c.y)) << c.name;
    EXPECT_EQ(scratch, sentinels(c.scratch)) << c.name;
  }
  // Scratch is the one buffer that may be longer than needed. Rank 1 uses entry 0 and leaves the
  // sentinel in entry 1.
  std::vector<Rational128> x(2), y(2), scratch = sentinels(3);
  EXPECT_EQ(*solve::solve_into(p.system(), b, x, y, scratch), SolveOutcome::Consistent);
  EXPECT_EQ(scratch[1], SENTINEL);
}

TEST(LinearSystem, OverflowIsAnErrorValue) {
  // z = 2^100 and 2^100·z does not fit while testing row 1.
  Prepared tall(2, 1, {q(1), q(bit(100))}, {0}, {0}, {});
  ASSERT_TRUE(tall.ok());
  // Mathematically this system is inconsistent, as row 1 asks for 2^200 = 0. The solver cannot
  // form that product, so it returns an error instead of a verdict.
  Solved overflow = solve_system(tall.system(), {q(bit(100)), q(0)});
  EXPECT_EQ(overflow.outcome.error(), SolveError::arithmetic(WideError::Overflow));
  EXPECT_EQ(overflow.outcome.error().message(), "wide arithmetic capacity exceeded");

  // The checks stop at the first failing row, before the one that overflows.
  std::vector<Rational128> data = {q(1), q(bit(100))};
  auto column = Rational128Matrix::create(2, 1, data).value();
  const std::vector<Rational128> big = {q(bit(100))}, big_first = {q(bit(100)), q(0)},
                                 big_both = {q(bit(100)), q(bit(100))};
  // Row 0 already fails, since 2^100 ≠ 0, and the answer is false. With big_first row 0 holds, so
  // the next check goes on to row 1 and has to form 2^200.
  EXPECT_FALSE(*solve::check_solution(column, qs({0, 0}), big));
  EXPECT_EQ(solve::check_solution(column, big_first, big).error(), SolveError::arithmetic(WideError::Overflow));
  // Here yᵀA is 2^100 + 2^200, which overflows before the check can tell that y is no witness.
  EXPECT_EQ(solve::check_inconsistency_witness(column, qs({0, 0}), big_both).error(),
            SolveError::arithmetic(WideError::Overflow));
}

TEST(LinearSystem, WitnessChecksOnEmptyAndMisshapenInput) {
  auto empty = Rational128Matrix::create(0, 2, {}).value();
  // Without rows there is no equation to violate, so the solution check holds. A witness needs yᵀb
  // ≠ 0, and the empty sum is 0.
  EXPECT_TRUE(*solve::check_solution(empty, {}, qs({1, 2})));
  EXPECT_FALSE(*solve::check_inconsistency_witness(empty, {}, {}));

  std::vector<Rational128> data = qs({1, 2, 2, 4});
  auto a = Rational128Matrix::create(2, 2, data).value();
  // The four calls shorten b, x, y and then b again. A wrong length is an error and not false, so
  // a caller can tell misuse from a failed check.
  EXPECT_EQ(solve::check_solution(a, qs({3}), qs({3, 0})).error(), SolveError::dimension_mismatch());
  EXPECT_EQ(solve::check_solution(a, qs({3, 6}), qs({3})).error(), SolveError::dimension_mismatch());
  EXPECT_EQ(solve::check_inconsistency_witness(a, qs({3, 7}), qs({-2})).error(), SolveError::dimension_mismatch());
  EXPECT_EQ(solve::check_inconsistency_witness(a, qs({3}), qs({-2, 1})).error(), SolveError::dimension_mismatch());
  // yᵀA = 0 but yᵀb = 0: not an obstruction.
  EXPECT_FALSE(*solve::check_inconsistency_witness(a, qs({1, 2}), qs({-2, 1})));
}

TEST(KernelBasis, LayoutAndBoundaryRanks) {
  Prepared p(2, 3, qs({1, 2, 0, 2, 4, 0}));
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(p.rank(), 1u);
  // The basis is stored row-major with one row per matrix column and one column per free column: 3
  // rows by 3 - 1 = 2 columns.
  std::vector<Rational128> kernel(6);
  ASSERT_TRUE(p.system().kernel_basis_into(kernel).ok());
  // Columns e_1 − 2 e_0 and e_2.
  EXPECT_EQ(kernel, qs({-2, 0, 1, 0, 0, 1}));

  // Full rank: nothing to write; rank 0: the identity.
  const std::vector<std::size_t> both = {0, 1};
  // The output length must be n·(n - r), which is 2·0 = 0 here, so the empty span is the exact
  // fit.
  EXPECT_TRUE(solve::kernel_basis_into(2, {both, both, {}}, {}).ok());
  std::vector<Rational128> identity = sentinels(9);
  ASSERT_TRUE(solve::kernel_basis_into(3, {}, identity).ok());
  EXPECT_EQ(identity, qs({1, 0, 0, 0, 1, 0, 0, 0, 1}));

  std::vector<Rational128> wrong = sentinels(5);
  EXPECT_EQ(p.system().kernel_basis_into(wrong).error(), SolveError::dimension_mismatch());
  EXPECT_EQ(wrong, sentinels(5));
  // The size SIZE_MAX·SIZE_MAX does not fit std::size_t. An unchecked product would wrap to 1 and
  // look like an ordinary length mismatch.
  EXPECT_EQ(solve::kernel_basis_into(SIZE_MAX, {}, {}).error(), SolveError::arithmetic(WideError::Overflow));

  const std::vector<std::size_t> zero = {0};
  const std::vector<Rational128> most_negative = {Rational128::from_integer(I128_MIN)};
  std::vector<Rational128> two(2);
  // The basis stores the negated coefficient, and the negative of -2^127 is one past the largest
  // i128.
  EXPECT_EQ(solve::kernel_basis_into(2, {zero, zero, most_negative}, two).error(),
            SolveError::arithmetic(WideError::Overflow));

  // A certificate that does not fit the column count is refused before any write.
  const std::vector<std::size_t> outside = {2};
  EXPECT_EQ(solve::kernel_basis_into(2, {zero, outside, qs({1})}, two).error(),
            SolveError::rank_certificate_rejected());
  const std::vector<std::size_t> repeated = {0, 0};
  // The output has the right length, 3·(3 - 2) = 3, so the refusal comes from column 0 being named
  // twice.
  EXPECT_EQ(solve::kernel_basis_into(3, {both, repeated, qs({1, 1})}, std::span(identity).first(3)).error(),
            SolveError::rank_certificate_rejected());
  // Rank 2 exceeds the single column; n - r would wrap around in unsigned arithmetic if this were
  // not refused first.
  EXPECT_EQ(solve::kernel_basis_into(1, {both, both, {}}, {}).error(), SolveError::rank_certificate_rejected());
  // One certified and one free column call for 1·1 = 1 coefficient, and two are supplied.
  EXPECT_EQ(solve::kernel_basis_into(2, {zero, zero, qs({1, 2})}, two).error(),
            SolveError::rank_certificate_rejected());
}

TEST(KernelBasis, CheckRefusesWrongShapesDependenceAndNonKernelVectors) {
  Prepared p(2, 3, qs({1, 2, 0, 2, 4, 0}));
  // The kernel has dimension d = 3 - 1 = 2, and the check needs d·d LU entries and d permutation
  // entries.
  std::vector<Rational128> lu(4);
  std::vector<std::size_t> permutation(2);
  auto check = [&](std::size_t rows, std::size_t cols, const std::vector<Rational128>& data) {
    return solve::check_kernel_basis(p.system(), Rational128Matrix::create(rows, cols, data).value(), lu,
                                     permutation);
  };
  EXPECT_TRUE(*check(3, 2, qs({-2, 0, 1, 0, 0, 1})));
  // Another basis of the same kernel.
  EXPECT_TRUE(*check(3, 2, qs({-2, -2, 1, 1, 0, 3})));
  // A wrong shape gives false, not an error. The single column in the next call is a genuine
  // kernel vector, but one vector cannot span two dimensions.
  EXPECT_FALSE(*check(4, 2, qs({-2, 0, 1, 0, 0, 1, 0, 0})));
  EXPECT_FALSE(*check(3, 1, qs({-2, 1, 0})));
  // Both columns lie in the kernel, but (-4, 2, 0) is twice (-2, 1, 0).
  EXPECT_FALSE(*check(3, 2, qs({-2, -4, 1, 2, 0, 0})));  // dependent
  // The first column is (-1, 1, 0), and row 0 of the matrix gives -1 + 2 = 1 on it.
  EXPECT_FALSE(*check(3, 2, qs({-1, 0, 1, 0, 0, 1})));   // not in the kernel

  std::vector<Rational128> data = qs({-2, 0, 1, 0, 0, 1});
  auto kernel = Rational128Matrix::create(3, 2, data).value();
  std::vector<Rational128> short_lu(3);
  EXPECT_EQ(solve::check_kernel_basis(p.system(), kernel, short_lu, permutation).error(),
            SolveError::dimension_mismatch());
  std::vector<std::size_t> short_permutation(1);
  EXPECT_EQ(solve::check_kernel_basis(p.system(), kernel, lu, short_permutation).error(),
            SolveError::dimension_mismatch());
  // A wrong shape is false even with no scratch at all.
  EXPECT_FALSE(*solve::check_kernel_basis(p.system(), kernel.transposed(), {}, {}));

  // The determinant is 1·4 - 2·3 = -2, so the kernel is trivial. Its basis is the 2 x 0 matrix,
  // which needs no scratch.
  Prepared full(2, 2, qs({1, 2, 3, 4}));
  EXPECT_TRUE(*solve::check_kernel_basis(full.system(), Rational128Matrix::create(2, 0, {}).value(), {}, {}));
}

// For arithmetic and elimination errors message() shows the inner error's text alone, while
// debug_text() wraps it in the outer kind's name.
TEST(SolveError, MessagesAndDebugTexts) {
  struct Case {
    SolveError error;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {SolveError::dimension_mismatch(), "linear-system dimension or workspace mismatch", "DimensionMismatch"},
      {SolveError::rank_certificate_rejected(), "rank certificate rejected", "RankCertificateRejected"},
      {SolveError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {SolveError::arithmetic(WideError::InvalidDomain), "invalid mathematical domain", "Arithmetic(InvalidDomain)"},
      {SolveError::elimination(EliminationError::capacity(EliminationStep::RowScale)),
       "exact arithmetic capacity exceeded during RowScale", "Elimination(Capacity(RowScale))"},
      {SolveError::elimination(EliminationError::insufficient_workspace(EliminationScratch::Integer, 6, 4)),
       "Integer scratch requires 6 entries, got 4",
       "Elimination(InsufficientWorkspace { scratch: Integer, required: 6, available: 4 })"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
  EXPECT_EQ(SolveError::arithmetic(WideError::Overflow).arithmetic_error(), WideError::Overflow);
  // Asking an error of another kind for its arithmetic payload is a misuse by the caller, so it
  // throws instead of returning an error value.
  EXPECT_THROW((void)SolveError::dimension_mismatch().arithmetic_error(), InternalFault);
  EXPECT_NE(SolveError::arithmetic(WideError::Overflow), SolveError::arithmetic(WideError::DivisionByZero));
  EXPECT_EQ(debug_text(SolveOutcome::Consistent), "Consistent");
  EXPECT_EQ(debug_text(SolveOutcome::Inconsistent), "Inconsistent");
}

// Random systems against GMP: the reported solution or obstruction is
// right, the consistency decision agrees with rank(A) = rank([A | b]), and
// the kernel basis spans the null space.
TEST(LinearSystem, RandomSystemsAgreeWithGmp) {
  std::mt19937_64 engine(1104);
  // These count how often each situation came up, so the closing thresholds can catch a generator
  // that has stopped producing one of them.
  int consistent = 0, inconsistent = 0, deficient = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::size_t m = 1 + engine() % 24;
    std::size_t n = 1 + engine() % 24;
    if (trial % 4 == 0) n = m;
    std::size_t full_rank = m < n ? m : n;
    std::vector<Rational128> data;
    // A third of the matrices have separately drawn small entries. The others get a rank argument
    // between 0 and min(m, n), so the extremes can come up too.
    if (trial % 3 == 0) {
      data.resize(m * n);
      for (auto& x : data) x = testing::small_entry(engine, 1, 2);
    } else {
      data = testing::low_rank(engine, m, n, engine() % (full_rank + 1));
    }
    // Right-hand sides: A x0 for a random x0 (consistent) or random.
    oracle::QMatrix a(m, n, data);
    std::vector<Rational128> b(m);
    if (trial % 2 == 0) {
      std::vector<Rational128> x0(n);
      for (auto& x : x0) x = testing::small_entry(engine, 2, 2);
      for (std::size_t i = 0; i < m; ++i) {
        // The subspan is row i of the row-major data, so b = A x0 is reachable by construction.
        b[i] = *checked_dot(std::span(data).subspan(i * n, n), x0);
      }
    } else {
      for (auto& x : b) x = testing::small_entry(engine, 2, 2);
    }
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " (" << m << " x " << n << ")");

    Prepared p(m, n, data);
    ASSERT_TRUE(p.ok()) << debug_text(*p.error());
    std::size_t r = p.rank();
    // The rank is settled first because the kernel dimension n - r below depends on it.
    ASSERT_EQ(r, oracle::rank(a));
    if (r < full_rank) ++deficient;

    Solved solved = solve_system(p.system(), b);
    ASSERT_TRUE(solved.outcome.ok()) << debug_text(solved.outcome.error());
    oracle::QVector qb = oracle::to_q(b);
    bool gmp_consistent = oracle::any_solution(a, qb).has_value();
    if (*solved.outcome == SolveOutcome::Consistent) {
      ++consistent;
      ASSERT_TRUE(gmp_consistent);
      // A deficient system has many solutions, so x is judged by A x = b and not compared with the
      // one GMP finds.
      oracle::QVector ax = oracle::times(a, oracle::to_q(solved.x));
      for (std::size_t i = 0; i < m; ++i) ASSERT_TRUE(ax[i] == qb[i]) << "row " << i;
    } else {
      ++inconsistent;
      ASSERT_FALSE(gmp_consistent);
      oracle::QVector y = oracle::to_q(solved.y);
      // Both conditions are needed: y = 0 also satisfies yᵀA = 0, and only the nonzero yᵀb rules
      // it out.
      ASSERT_TRUE(oracle::all_zero(oracle::times_left(y, a)));
      ASSERT_FALSE(oracle::dot(y, qb).is_zero());
    }

    std::size_t d = n - r;
    std::vector<Rational128> kernel(n * d);
    ASSERT_TRUE(p.system().kernel_basis_into(kernel).ok());
    oracle::QMatrix k(n, d, kernel);
    ASSERT_EQ(d, oracle::null_space(a).size());
    // Rank d shows that the columns are independent, and the loop below shows that each lies in
    // the null space. As that space has dimension d, together they make a basis.
    ASSERT_EQ(oracle::rank(k), d);
    for (std::size_t c = 0; c < d; ++c) {
      oracle::QVector column(n);
      for (std::size_t j = 0; j < n; ++j) column[j] = k.at(j, c);
      ASSERT_TRUE(oracle::all_zero(oracle::times(a, column))) << "kernel column " << c;
    }
    std::vector<Rational128> lu(d * d);
    std::vector<std::size_t> permutation(d);
    auto view = Rational128Matrix::create(n, d, kernel).value();
    ASSERT_TRUE(*solve::check_kernel_basis(p.system(), view, lu, permutation));
    if (d > 0 && r > 0) {
      // Moving a kernel vector along a certified column leaves the kernel.
      std::size_t certified = p.system().certificate().column_indices[0];
      // The change adds one certified column of A to the product. That column is independent and
      // so nonzero, which makes the product nonzero. view reads kernel in place, so it sees the
      // new entry.
      kernel[certified * d] = *kernel[certified * d].checked_add(Rational128::ONE);
      ASSERT_FALSE(*solve::check_kernel_basis(p.system(), view, lu, permutation));
    }
  }
  // The 150 even trials are consistent by construction, so this bound has slack. The other two
  // depend on the random draws.
  EXPECT_GT(consistent, 100);
  EXPECT_GT(inconsistent, 50);
  EXPECT_GT(deficient, 100);
}

}  // namespace
}  // namespace quorvatrine
