/*
 * Tests exact elimination on rational matrices: determinant, nonsingularity, rank with certificate
 * and the two certificate checks. Hand-computed cases fix small answers, the order of error
 * reports and the step an overflow is charged to. Random cases compare the library with separate
 * computations: elimination over GMP, a checked sum written out plainly and a reference
 * elimination. The library works in scratch storage lent by the caller, which the tests size
 * through its size queries and keep alive while a certificate is read. Generators have constant
 * seeds, and the mixed-outcome tests count their outcomes to show that overflow is really reached.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "elimination.hpp"
#include "checked_reference.hpp"
#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;

// Positive for k up to 126, the highest value bit of a signed 128-bit integer.
constexpr i128 bit(int k) { return static_cast<i128>(1) << k; }

// An owned matrix and its view.
struct Owned {
  std::size_t rows, cols;
  std::vector<Rational128> data;
  // The view borrows the entries, so the Owned must outlive it and its data must not be resized
  // meanwhile.
  Rational128Matrix view() const { return Rational128Matrix::create(rows, cols, data).value(); }
};

// Entries are row-major and must number rows · cols; zero rows or columns go with an empty list.
Owned integers(std::size_t rows, std::size_t cols, std::vector<i128> entries) {
  Owned m{rows, cols, {}};
  for (i128 e : entries) m.data.push_back(q(e));
  return m;
}

// Zeroed storage sized for a rank workspace of the given matrix.
struct Buffers {
  // The sizes come from the shape of the view, so a transposed view needs Buffers built from that
  // view and not from the stored matrix.
  explicit Buffers(const Rational128Matrix& m) {
    auto size = elimination::rank_workspace_size(m.rows(), m.cols()).value();
    integers.resize(size.integers);
    indices.resize(size.indices);
    rationals.resize(size.rationals);
  }
  RankWorkspace workspace() { return {integers, indices, rationals}; }
  std::vector<i128> integers;
  std::vector<std::size_t> indices;
  std::vector<Rational128> rationals;
};

// Scratch is sized from the row count alone, so a square matrix is expected; the refusal of other
// shapes is tested through direct calls.
Result<Rational128, EliminationError> determinant(const Rational128Matrix& m) {
  std::vector<i128> scratch(elimination::determinant_workspace_size(m.rows()).value());
  return elimination::determinant_with_workspace(m, scratch);
}

Result<RankVerdict, EliminationError> check(const Rational128Matrix& m, const RankCertificate& c) {
  // The size follows the rank the certificate claims, even a false one: a claim of 3 on a 2 x 2
  // matrix gets 9 entries, so the verdict is reached and not a workspace error.
  std::vector<Rational128> scratch(c.rank() * c.rank());
  return elimination::check_rank_certificate(m, c, scratch);
}

// Compares a check's answer with the reference answer, and counts whether
// both verified, both rejected or both failed.
void tally(const Result<RankVerdict, EliminationError>& got, const Result<RankVerdict, EliminationError>& want,
           int (&seen)[3], int trial) {
  // A failed ASSERT returns from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to end the test as well.
  ASSERT_EQ(got.ok(), want.ok()) << "trial " << trial;
  if (!want.ok()) {
    ASSERT_EQ(got.error(), want.error()) << "trial " << trial;
    ++seen[2];
  } else {
    ASSERT_EQ(*got, *want) << "trial " << trial;
    // Slot 0 counts verified, slot 1 rejected and slot 2 failed checks.
    ++seen[got->is_verified() ? 0 : 1];
  }
}

// The parts of a certificate are spans, which have no ==, so they are copied into vectors for
// comparison.
template <class T>
std::vector<T> as_vector(std::span<const T> s) {
  return std::vector<T>(s.begin(), s.end());
}

TEST(Elimination, SmallMatricesFromFirstPrinciples) {
  // The zero in the corner forces a row exchange: the determinant is 0·5 − 2·3 = −6, and the pivot
  // rows come out as 1, 0.
  Owned m = integers(2, 2, {0, 2, 3, 5});
  EXPECT_EQ(*elimination::determinant_workspace_size(2), 6u);
  EXPECT_EQ(*determinant(m.view()), q(-6));
  EXPECT_EQ(*elimination::rank_workspace_size(2, 2), (RankWorkspaceSize{4, 4, 4}));
  Buffers buffers(m.view());
  auto certificate = elimination::rank_with_certificate(m.view(), buffers.workspace());
  ASSERT_TRUE(certificate.ok()) << debug_text(certificate.error());
  EXPECT_EQ(certificate->rank(), 2u);
  EXPECT_EQ(as_vector(certificate->row_indices), (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(*check(m.view(), *certificate), RankVerdict::verified());

  // The second column is twice the first, so one pivot remains and the single coefficient 2
  // expresses column 1 through column 0.
  Owned dependent = integers(2, 2, {1, 2, 2, 4});
  Buffers b2(dependent.view());
  auto c2 = elimination::rank_with_certificate(dependent.view(), b2.workspace()).value();
  EXPECT_EQ(as_vector(c2.row_indices), (std::vector<std::size_t>{0}));
  EXPECT_EQ(as_vector(c2.column_indices), (std::vector<std::size_t>{0}));
  EXPECT_EQ(as_vector(c2.coefficients), (std::vector<Rational128>{q(2)}));
  EXPECT_EQ(*determinant(dependent.view()), Rational128::ZERO);

  // Rational entries: det [[1/2, 1/3], [1/4, 1/5]] = 1/10 - 1/12 = 1/60.
  Owned fractions{2, 2, {q(1, 2), q(1, 3), q(1, 4), q(1, 5)}};
  EXPECT_EQ(*determinant(fractions.view()), q(1, 60));
  EXPECT_EQ(*determinant(fractions.view().transposed()), q(1, 60));

  // The empty matrix has determinant 1 and counts as nonsingular, and no scratch at all is needed
  // for it.
  Owned empty{0, 0, {}};
  EXPECT_EQ(*determinant(empty.view()), Rational128::ONE);
  EXPECT_TRUE(*elimination::is_nonsingular_with_workspace(empty.view(), {}));
  EXPECT_EQ(*elimination::rank_workspace_size(0, 3), (RankWorkspaceSize{0, 0, 0}));
  // Three columns without rows have rank 0; the coefficient block is 0 x 3 and therefore empty.
  Owned wide{0, 3, {}};
  auto none = elimination::rank_with_certificate(wide.view(), {}).value();
  EXPECT_EQ(none.rank(), 0u);
  EXPECT_TRUE(none.coefficients.empty());
  EXPECT_EQ(*check(wide.view(), none), RankVerdict::verified());

  // The nonsingularity test needs n·n = 4 integers where the determinant needs 6.
  std::vector<i128> scratch(4);
  EXPECT_FALSE(*elimination::is_nonsingular_with_workspace(dependent.view(), scratch));
  EXPECT_TRUE(*elimination::is_nonsingular_with_workspace(m.view(), scratch));
}

TEST(Elimination, ShapeAndWorkspaceErrorsComeFirstAndInOrder) {
  Owned m = integers(2, 2, {0, 2, 3, 5});
  std::vector<i128> four(4);
  auto short_scratch = elimination::determinant_with_workspace(m.view(), four);
  EXPECT_EQ(short_scratch.error(), EliminationError::insufficient_workspace(EliminationScratch::Integer, 6, 4));
  EXPECT_EQ(short_scratch.error().message(), "Integer scratch requires 6 entries, got 4");
  EXPECT_EQ(elimination::is_nonsingular_with_workspace(m.view(), std::span<i128>(four).first(3)).error(),
            EliminationError::insufficient_workspace(EliminationScratch::Integer, 4, 3));

  Owned tall = integers(3, 2, {1, 2, 3, 4, 5, 6});
  // More scratch than either call could want, so the shape is the only reason left to refuse.
  std::vector<i128> plenty(64);
  EXPECT_EQ(elimination::determinant_with_workspace(tall.view(), plenty).error(), EliminationError::not_square());
  EXPECT_EQ(elimination::is_nonsingular_with_workspace(tall.view(), plenty).error(),
            EliminationError::not_square());
  Buffers tall_buffers(tall.view());
  EXPECT_EQ(elimination::rank_with_certificate(tall.view(), tall_buffers.workspace())->rank(), 2u);

  // The squares do not fit in a 64-bit size: 2^32 · 2^32 is 2^64, one past its range.
  EXPECT_EQ(elimination::determinant_workspace_size(SIZE_MAX).error(), EliminationError::size_overflow());
  EXPECT_EQ(elimination::determinant_workspace_size(std::size_t{1} << 32).error(), EliminationError::size_overflow());
  EXPECT_EQ(elimination::rank_workspace_size(SIZE_MAX, 2).error(), EliminationError::size_overflow());

  // Integers, then indices, then rationals; nothing written before.
  std::vector<i128> ints(4, 7);
  std::vector<std::size_t> idx(4, 7);
  std::vector<Rational128> rats(4, q(7));
  struct Case {
    std::size_t ints, idx, rats;
    EliminationError want;
  };
  // The first row is short in all three slices and must name the integers; each later row repairs
  // one slice and moves the report to the next.
  const Case cases[] = {
      {3, 3, 3, EliminationError::insufficient_workspace(EliminationScratch::Integer, 4, 3)},
      {4, 3, 3, EliminationError::insufficient_workspace(EliminationScratch::Index, 4, 3)},
      {4, 4, 3, EliminationError::insufficient_workspace(EliminationScratch::Rational, 4, 3)},
  };
  for (const Case& c : cases) {
    RankWorkspace ws{std::span(ints).first(c.ints), std::span(idx).first(c.idx), std::span(rats).first(c.rats)};
    EXPECT_EQ(elimination::rank_with_certificate(m.view(), ws).error(), c.want);
  }
  EXPECT_EQ(ints, std::vector<i128>(4, 7));
  EXPECT_EQ(idx, std::vector<std::size_t>(4, 7));
  EXPECT_EQ(rats, std::vector<Rational128>(4, q(7)));
}

TEST(Elimination, EveryOverflowNamesItsStep) {
  const i128 p63 = bit(63);
  struct Case {
    const char* name;
    Owned matrix;
    bool determinant;  // through the determinant, else through the rank
    EliminationStep step;
  };
  // The cases sit at the edge of the range. In the difference case 2^63·2^63 − 2^63·(−2^63) =
  // 2^127, one past the maximum. In the quotient case −2^126 − 2^126 = −2^127 still fits, but
  // dividing it by the earlier pivot −1 does not. In the recovery case the product 2^63 · (−2^64)
  // = −2^127 fits, and the sign change for the row exchange overflows.
  const Case cases[] = {
      {"denominators 2^126 and 3", Owned{1, 2, {q(1, bit(126)), q(1, 3)}}, false, EliminationStep::RowScale},
      {"max beside a half", Owned{1, 2, {q(I128_MAX), q(1, 2)}}, false, EliminationStep::ClearedEntry},
      {"pivot 2^100 times 2^100", integers(2, 2, {bit(100), 1, 1, bit(100)}), false,
       EliminationStep::EliminationProduct},
      {"2^126 minus -2^126", integers(2, 2, {p63, p63, -p63, p63}), false, EliminationStep::EliminationDifference},
      {"min divided by pivot -1", integers(3, 3, {-1, 0, 0, 0, p63, p63, 0, p63, -p63}), true,
       EliminationStep::EliminationQuotient},
      {"swapped determinant -2^127", integers(2, 2, {0, -bit(64), p63, 0}), true,
       EliminationStep::DeterminantRecovery},
      {"coefficient 2^100 times 2^100", integers(2, 3, {1, bit(100), 0, 0, 1, bit(100)}), false,
       EliminationStep::RankDependency},
  };
  for (const Case& c : cases) {
    // No case expects an invariant failure, so this starting value cannot pass for a result.
    EliminationError error = EliminationError::invariant();
    if (c.determinant) {
      error = determinant(c.matrix.view()).error();
    } else {
      Buffers buffers(c.matrix.view());
      error = elimination::rank_with_certificate(c.matrix.view(), buffers.workspace()).error();
    }
    EXPECT_EQ(error, EliminationError::capacity(c.step)) << c.name << ": " << debug_text(error);
  }
  EXPECT_EQ(EliminationError::capacity(EliminationStep::RowScale).message(),
            "exact arithmetic capacity exceeded during RowScale");

  // The checks meet their own steps on supplied certificates.
  Owned minor = integers(2, 2, {1, bit(100), bit(100), 1});
  const std::size_t both[] = {0, 1};
  RankCertificate full{both, both, {}};
  EXPECT_EQ(check(minor.view(), full).error(), EliminationError::capacity(EliminationStep::MinorVerification));
  std::vector<Rational128> lu(4);
  std::vector<std::size_t> permutation(2);
  EXPECT_EQ(elimination::check_rank_certificate_into(minor.view(), full, lu, permutation).error(),
            EliminationError::capacity(EliminationStep::MinorVerification));
  // The 1 x 1 minor 2^100 is nonzero and passes; the overflow comes from multiplying it by the
  // claimed coefficient 2^100.
  Owned row = integers(1, 2, {bit(100), 1});
  const std::size_t first[] = {0};
  const Rational128 huge[] = {q(bit(100))};
  EXPECT_EQ(check(row.view(), RankCertificate{first, first, huge}).error(),
            EliminationError::capacity(EliminationStep::SpanVerification));
}

TEST(RankCertificateCheck, RejectsEachKindOfWrongCertificate) {
  Owned m = integers(2, 2, {1, 2, 2, 4});
  Owned zero = integers(2, 3, {0, 0, 0, 0, 0, 0});
  Owned one_entry = integers(2, 3, {0, 0, 0, 0, 5, 0});
  Owned regular = integers(2, 2, {0, 2, 3, 5});
  const std::size_t i0[] = {0};
  const std::size_t i1[] = {1};
  const std::size_t i00[] = {0, 0};
  const std::size_t i01[] = {0, 1};
  const std::size_t i012[] = {0, 1, 2};
  const std::size_t i5[] = {5};
  const Rational128 two[] = {q(2)};
  const Rational128 two_three[] = {q(2), q(3)};
  const Rational128 three[] = {q(3)};
  // The matrix is held by reference and the certificate by spans, so the arrays above have to
  // outlive the table.
  struct Case {
    const char* name;
    const Owned& matrix;
    RankCertificate certificate;
    RankVerdict want;
  };
  // Each wrong certificate spoils one property. The repeated rows use the regular matrix, so that
  // no singular matrix stands behind the refusal. Coefficient 3 claims 3·1 at row 0 of column 1,
  // where the entry is 2. With column 1 as pivot the free column is 0, and the claim 2·2 = 4
  // misses the entry 1. Rank 0 claims that the columns are zero, which the 5 at row 1, column 1
  // disproves.
  const Case cases[] = {
      {"valid", m, {i0, i0, two}, RankVerdict::verified()},
      {"rank 3 on 2x2", m, {i012, i012, {}}, RankVerdict::rejected(RankRejection::rank())},
      {"column count differs", m, {i0, i01, {}}, RankVerdict::rejected(RankRejection::rank())},
      {"repeated rows", regular, {i00, i01, {}}, RankVerdict::rejected(RankRejection::indices())},
      {"column out of range", m, {i0, i5, two}, RankVerdict::rejected(RankRejection::indices())},
      {"one coefficient too many", m, {i0, i0, two_three}, RankVerdict::rejected(RankRejection::coefficient_shape())},
      {"singular minor", m, {i01, i01, {}}, RankVerdict::rejected(RankRejection::singular_minor())},
      {"wrong coefficient", m, {i0, i0, three}, RankVerdict::rejected(RankRejection::column_span(0, 1))},
      {"other pivot row", m, {i1, i1, {two}}, RankVerdict::rejected(RankRejection::column_span(0, 0))},
      {"zero matrix rank 0", zero, {{}, {}, {}}, RankVerdict::verified()},
      {"one nonzero entry", one_entry, {{}, {}, {}}, RankVerdict::rejected(RankRejection::column_span(1, 1))},
  };
  for (const Case& c : cases) {
    auto verdict = check(c.matrix.view(), c.certificate);
    ASSERT_TRUE(verdict.ok()) << c.name << ": " << debug_text(verdict.error());
    EXPECT_EQ(*verdict, c.want) << c.name;
    // Room for the largest claimed rank, 3: nine entries and three indices, so storage is never
    // the reason for an answer here.
    std::vector<Rational128> lu(9);
    std::vector<std::size_t> permutation(3);
    EXPECT_EQ(*elimination::check_rank_certificate_into(c.matrix.view(), c.certificate, lu, permutation), c.want)
        << c.name;
  }
  // A claimed rank of 2 needs 2·2 = 4 rationals; the variant below also needs one index for each
  // of its two rows.
  std::vector<Rational128> short_scratch(3);
  EXPECT_EQ(elimination::check_rank_certificate(regular.view(), {i01, i01, {}}, short_scratch).error(),
            EliminationError::insufficient_workspace(EliminationScratch::Rational, 4, 3));
  std::vector<std::size_t> short_permutation(1);
  std::vector<Rational128> lu(4);
  EXPECT_EQ(elimination::check_rank_certificate_into(regular.view(), {i01, i01, {}}, lu, short_permutation).error(),
            EliminationError::insufficient_workspace(EliminationScratch::Index, 2, 1));
}

TEST(EliminationText, DebugTextsByDeclaredNames) {
  EXPECT_EQ(debug_text(RankRejection::rank()), "Rank");
  EXPECT_EQ(debug_text(RankRejection::indices()), "Indices");
  EXPECT_EQ(debug_text(RankRejection::coefficient_shape()), "CoefficientShape");
  EXPECT_EQ(debug_text(RankRejection::singular_minor()), "SingularMinor");
  EXPECT_EQ(debug_text(RankRejection::column_span(1, 0)), "ColumnSpan { row: 1, column: 0 }");
  EXPECT_EQ(debug_text(RankVerdict::verified()), "Verified");
  EXPECT_EQ(debug_text(RankVerdict::rejected(RankRejection::column_span(1, 0))),
            "Rejected(ColumnSpan { row: 1, column: 0 })");
  EXPECT_EQ(debug_text(EliminationError::insufficient_workspace(EliminationScratch::Integer, 6, 4)),
            "InsufficientWorkspace { scratch: Integer, required: 6, available: 4 }");
  EXPECT_EQ(debug_text(EliminationError::capacity(EliminationStep::RowScale)), "Capacity(RowScale)");
  const std::pair<EliminationError, const char*> fieldless[] = {
      {EliminationError::not_square(), "NotSquare"},
      {EliminationError::size_overflow(), "SizeOverflow"},
      {EliminationError::invariant(), "Invariant"},
  };
  for (const auto& [error, name] : fieldless) EXPECT_EQ(debug_text(error), name);
  EXPECT_EQ(EliminationError::not_square().message(), "matrix must be square");
  EXPECT_EQ(EliminationError::size_overflow().message(), "workspace size overflow");
  EXPECT_EQ(EliminationError::invariant().message(), "exact elimination invariant failed");
  // The names are listed in the order of the enumerators, because the loop casts the position to
  // the enumerator.
  const char* steps[] = {"RowScale",           "ClearedEntry",        "EliminationProduct",
                         "EliminationDifference", "EliminationQuotient", "DeterminantRecovery",
                         "RankDependency",     "MinorVerification",   "SpanVerification"};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    auto step = static_cast<EliminationStep>(i);
    EXPECT_EQ(debug_text(step), steps[i]);
    EXPECT_EQ(variant_name(step), steps[i]);
  }
  EXPECT_EQ(debug_text(EliminationScratch::Index), "Index");
  EXPECT_EQ(variant_name(EliminationScratch::Rational), "Rational");
  // Asking for the payload of another variant is a programming error and throws instead of
  // returning a value.
  EXPECT_THROW((void)EliminationError::not_square().step(), InternalFault);
  EXPECT_THROW((void)RankVerdict::verified().rejection(), InternalFault);
}

// Rank over GMP rationals by textbook Gaussian elimination.
std::size_t gmp_rank(const Rational128Matrix& m) {
  std::vector<std::vector<oracle::Q>> a(m.rows(), std::vector<oracle::Q>(m.cols()));
  for (std::size_t i = 0; i < m.rows(); ++i) {
    for (std::size_t j = 0; j < m.cols(); ++j) a[i][j].set(m.at(i, j));
  }
  std::size_t rank = 0;
  oracle::Q factor, product;
  for (std::size_t col = 0; col < m.cols() && rank < m.rows(); ++col) {
    std::size_t pivot = rank;
    while (pivot < m.rows() && a[pivot][col].is_zero()) ++pivot;
    // A column without a nonzero entry at or below the current row depends on the earlier pivot
    // columns; it is passed over and the row stays in use.
    if (pivot == m.rows()) continue;
    std::swap(a[pivot], a[rank]);
    for (std::size_t i = rank + 1; i < m.rows(); ++i) {
      // The factor is taken before the inner loop starts, since the first step of that loop clears
      // the entry it is computed from.
      mpq_div(factor.get(), a[i][col].get(), a[rank][col].get());
      for (std::size_t j = col; j < m.cols(); ++j) {
        mpq_mul(product.get(), factor.get(), a[rank][j].get());
        mpq_sub(a[i][j].get(), a[i][j].get(), product.get());
      }
    }
    ++rank;
  }
  return rank;
}

// The expected rejection of a certificate whose coefficient at (k, e) was
// changed: the first row where free column f_e differs from its claim.
RankRejection expected_span_rejection(const Rational128Matrix& m, const RankCertificate& c, std::size_t e) {
  std::size_t free_count = m.cols() - c.rank();
  std::size_t f = 0;
  // Walks over the columns and counts the uncertified ones: with 4 columns, {0, 2} certified and e
  // = 1, column 1 is counted first and the loop stops at f = 3.
  for (std::size_t seen = 0;; ++f) {
    bool certified = std::find(c.column_indices.begin(), c.column_indices.end(), f) != c.column_indices.end();
    if (!certified && seen++ == e) break;
  }
  oracle::Q sum, term, coefficient, entry;
  for (std::size_t row = 0; row < m.rows(); ++row) {
    mpq_set_ui(sum.get(), 0, 1);
    for (std::size_t k = 0; k < c.rank(); ++k) {
      entry.set(m.at(row, c.column_indices[k]));
      coefficient.set(c.coefficients[k * free_count + e]);
      mpq_mul(term.get(), entry.get(), coefficient.get());
      mpq_add(sum.get(), sum.get(), term.get());
    }
    entry.set(m.at(row, f));
    if (!(sum == entry)) return RankRejection::column_span(row, f);
  }
  // Not expected to be reached: the certified columns are independent, so a changed coefficient
  // moves their combination in at least one row.
  ADD_FAILURE() << "changed coefficient does not change the span";
  return RankRejection::rank();
}

// Random matrices small enough for 128-bit fraction-free elimination.
// Mode 0: integer entries in -2..2 (mostly full rank, up to 24 x 24).
// Mode 1: a product of R x k and k x C factors with entries in -1..1, k ≤ 12.
// Mode 2: the same with a left factor of rationals n/d, |n| ≤ 2, d ≤ 3, k ≤ 8.
// Mode 3: rational entries n/d, |n| ≤ 2, d ≤ 3, up to 10 x 10.
class MatrixSource {
 public:
  // The seed fixes the whole sequence of matrices, but one extra draw anywhere shifts everything
  // after it.
  explicit MatrixSource(std::uint64_t seed) : engine_(seed) {}

  Owned next(int mode) {
    std::size_t limit = mode == 3 ? 10 : 24;
    std::size_t rows = 1 + pick(limit);
    std::size_t cols = 1 + pick(limit);
    if (mode == 0) return direct(rows, cols, 1);
    if (mode == 3) return direct(rows, cols, 3);
    // The + 1 makes the limit itself possible and also allows 0, for which the product is the zero
    // matrix. The drawn value bounds the rank from above; the actual rank can be smaller.
    std::size_t rank = pick(std::min({rows, cols, std::size_t{mode == 1 ? 12u : 8u}}) + 1);
    return product(rows, cols, rank, mode == 2 ? 3 : 1);
  }

  // The bound must be positive, because it is used as a divisor; results run from 0 to bound − 1.
  std::size_t pick(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }

 private:
  Rational128 entry(i128 magnitude, i128 max_denominator) {
    // A magnitude of 2 picks from 5 values and subtracts 2, which gives −2 to 2.
    i128 n = static_cast<i128>(pick(static_cast<std::size_t>(2 * magnitude + 1))) - magnitude;
    i128 d = 1 + static_cast<i128>(pick(static_cast<std::size_t>(max_denominator)));
    return q(n, d);
  }
  Owned direct(std::size_t rows, std::size_t cols, i128 max_denominator) {
    Owned m{rows, cols, std::vector<Rational128>(rows * cols)};
    for (auto& x : m.data) x = entry(2, max_denominator);
    return m;
  }
  Owned product(std::size_t rows, std::size_t cols, std::size_t rank, i128 max_denominator) {
    std::vector<Rational128> left(rows * rank), right(rank * cols);
    // Integer factors stay within −1 to 1, which keeps the entries of a product of inner size 12
    // within −12 to 12; fractional left factors may have numerators up to 2.
    for (auto& x : left) x = entry(max_denominator == 1 ? 1 : 2, max_denominator);
    for (auto& x : right) x = entry(1, 1);
    Owned m{rows, cols, std::vector<Rational128>(rows * cols)};
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t j = 0; j < cols; ++j) {
        Rational128 s = Rational128::ZERO;
        for (std::size_t k = 0; k < rank; ++k) {
          // The results are read without a test because these few small terms cannot reach the
          // 128-bit limit.
          s = *s.checked_add(*left[i * rank + k].checked_mul(right[k * cols + j]));
        }
        m.data[i * cols + j] = s;
      }
    }
    return m;
  }

  std::mt19937_64 engine_;
};

TEST(RankCertificateRoundTrip, RandomMatricesAgreeWithGmpAndTamperingIsCaught) {
  MatrixSource source(1103);
  for (int trial = 0; trial < 400; ++trial) {
    Owned m = source.next(trial % 4);
    // The periods 4 and 3 have no common factor, so each of the four kinds of matrix is seen both
    // directly and through a transposed view.
    Rational128Matrix view = trial % 3 == 0 ? m.view().transposed() : m.view();
    Buffers buffers(view);
    auto certificate = elimination::rank_with_certificate(view, buffers.workspace());
    ASSERT_TRUE(certificate.ok()) << "trial " << trial << ": " << debug_text(certificate.error());
    std::size_t want = gmp_rank(view);
    ASSERT_EQ(certificate->rank(), want) << "trial " << trial;
    EXPECT_EQ(*check(view, *certificate), RankVerdict::verified());
    std::vector<Rational128> lu(want * want);
    std::vector<std::size_t> permutation(want);
    EXPECT_EQ(*elimination::check_rank_certificate_into(view, *certificate, lu, permutation),
              RankVerdict::verified());

    if (view.rows() == view.cols()) {
      // Reusing the integer scratch is fine while the certificate is still needed, since its spans
      // hold indices and rationals and not these integers.
      auto nonsingular = elimination::is_nonsingular_with_workspace(view, buffers.integers);
      EXPECT_EQ(*nonsingular, want == view.rows()) << "trial " << trial;
    }
    // Nothing to tamper with: the rank is 0 or there is no free column.
    if (certificate->coefficients.empty()) continue;
    std::vector<Rational128> tampered(certificate->coefficients.begin(), certificate->coefficients.end());
    std::size_t position = source.pick(tampered.size());
    tampered[position] = *tampered[position].checked_add(q(1, 2));
    // The rows, the columns and the number of coefficients stay valid, so only the span can give
    // the certificate away.
    RankCertificate wrong{certificate->row_indices, certificate->column_indices, tampered};
    // The remainder by the number of free columns turns the position in the row-major block into
    // its column.
    std::size_t e = position % (view.cols() - want);
    EXPECT_EQ(*check(view, wrong), RankVerdict::rejected(expected_span_rejection(view, wrong, e)))
        << "trial " << trial;
  }
}

// The check's nonsingularity test against the LU factorisation, which runs
// the same exact rational steps in separate code: on square minors whose
// entries range from a few bits to well past the 64-bit narrow paths, both
// must agree on Verified, SingularMinor or the MinorVerification overflow.
TEST(RankCertificateCheck, MinorTestAgreesWithLuAcrossTheOverflowBoundary) {
  std::mt19937_64 engine(1116);
  // Draws a signed value of at most the given number of bits. Above 63 bits a second draw supplies
  // the low part: for 70 bits, 63 high bits and 7 more. The count must be at least 1, since
  // shifting a 64-bit word by 64 is undefined.
  auto draw = [&](int bits) {
    i128 magnitude = static_cast<i128>(engine() >> (64 - (bits < 63 ? bits : 63)));
    if (bits > 63) magnitude = (magnitude << (bits - 63)) | static_cast<i128>(engine() >> (127 - bits));
    return engine() % 2 == 0 ? magnitude : -magnitude;
  };
  int seen[3] = {0, 0, 0};
  auto compare = [&](const Owned& m, int trial) {
    std::vector<std::size_t> all(m.rows);
    for (std::size_t i = 0; i < m.rows; ++i) all[i] = i;
    // Taking every row and column leaves no free column and no coefficients, so the answer rests
    // on the minor alone.
    RankCertificate certificate{all, all, {}};
    auto got = check(m.view(), certificate);
    std::vector<Rational128> lu(m.rows * m.rows);
    std::vector<std::size_t> permutation(m.rows);
    auto want = elimination::check_rank_certificate_into(m.view(), certificate, lu, permutation);
    ASSERT_NO_FATAL_FAILURE(tally(got, want, seen, trial));
  };
  // [[P, 1], [1, v]]: v − 1/P scales v by P, which crosses 2^127 as P and v
  // pass 2^63 while every entry stays small enough for 128-bit products.
  for (int lead : {62, 63, 64}) {
    for (int value : {62, 63, 64, 65}) {
      for (i128 offset : {-1, 0, 1}) {
        compare(integers(2, 2, {bit(lead) + offset, 1, 1, bit(value) + offset}), -1);
        // With 1/P in the corner the elimination step multiplies by P instead of dividing by it.
        compare(Owned{2, 2, {q(1, bit(lead) + offset), q(1), q(1), q(bit(value) + offset, 3)}}, -1);
      }
    }
  }
  for (int trial = 0; trial < 3000; ++trial) {
    std::size_t n = 1 + engine() % 7;
    int numerator_bits = 1 + static_cast<int>(engine() % 40);
    int denominator_bits = static_cast<int>(engine() % 24);
    // Every tenth trial has numerators of 60 to 119 bits, unless the next branch replaces them.
    if (trial % 10 == 0) numerator_bits = 60 + static_cast<int>(engine() % 60);
    if (trial % 3 == 1) {
      // Small minors of 40- to 60-bit parts, where the rational steps cross 2^127.
      n = 2 + engine() % 2;
      numerator_bits = 40 + static_cast<int>(engine() % 21);
      denominator_bits = 40 + static_cast<int>(engine() % 21);
    }
    Owned m{n, n, {}};
    for (std::size_t k = 0; k < n * n; ++k) {
      // The added 1 keeps the denominator positive when the draw is zero.
      i128 d = denominator_bits == 0 ? 1 : 1 + int128::magnitude(draw(denominator_bits));
      m.data.push_back(engine() % 5 == 0 ? q(0) : q(draw(numerator_bits), d));
    }
    if (trial % 4 == 0 && n > 1) {
      // A row that is a multiple of another makes the minor singular.
      std::size_t from = engine() % n, to = (from + 1 + engine() % (n - 1)) % n;
      Rational128 factor = q(draw(3), 1 + engine() % 3);
      for (std::size_t c = 0; c < n; ++c) {
        auto scaled = m.data[from * n + c].checked_mul(factor);
        // An entry whose multiple overflows becomes zero. The rows may then be independent after
        // all, which does no harm because the expected answer is computed and not assumed.
        m.data[to * n + c] = scaled ? *scaled : q(0);
      }
    }
    compare(m, trial);
  }
  // Every outcome occurs, so the comparison covers each of them.
  EXPECT_GT(seen[0], 100);
  EXPECT_GT(seen[1], 100);
  EXPECT_GT(seen[2], 100);
}

// The span check against the checked sum written out plainly: certificates
// whose entries and coefficients range across the 64-bit narrow paths, some
// consistent and some not, must give the same Verified, the same first
// ColumnSpan position or the same SpanVerification overflow.
TEST(RankCertificateCheck, SpanCheckAgreesWithThePlainCheckedSum) {
  std::mt19937_64 engine(1103);
  auto draw = [&](int bits) {
    i128 magnitude = static_cast<i128>(engine() >> (64 - (bits < 63 ? bits : 63)));
    if (bits > 63) magnitude = (magnitude << (bits - 63)) | static_cast<i128>(engine() >> (127 - bits));
    return engine() % 2 == 0 ? magnitude : -magnitude;
  };
  // About one value in six is zero, so that the handling of zero terms is covered too. A width of
  // 0 stands for denominator 1 and must not reach the draw.
  auto value = [&](int numerator_bits, int denominator_bits) {
    if (engine() % 6 == 0) return q(0);
    i128 d = denominator_bits == 0 ? 1 : 1 + int128::magnitude(draw(denominator_bits));
    return q(draw(numerator_bits), d);
  };
  int seen[3] = {0, 0, 0};
  for (int trial = 0; trial < 2000; ++trial) {
    // At least one column more than r, so there is always a free column for the span check to look
    // at.
    std::size_t r = 1 + engine() % 4, rows = r + engine() % 4, cols = r + 1 + engine() % 3;
    int numerator_bits = 1 + static_cast<int>(engine() % 64);
    int denominator_bits = static_cast<int>(engine() % 34);
    int coefficient_denominator_bits = denominator_bits;
    if (trial % 2 == 1) {
      // Integer entries beside fractional coefficients, products near 2^63.
      numerator_bits = 28 + static_cast<int>(engine() % 10);
      denominator_bits = 0;
      coefficient_denominator_bits = 20 + static_cast<int>(engine() % 30);
    }
    // The certified columns are the first r, their top r x r block the identity.
    Owned m{rows, cols, std::vector<Rational128>(rows * cols, q(0))};
    // The identity block makes the minor nonsingular by construction, which leaves the span as the
    // only open question.
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t k = 0; k < r; ++k) m.data[i * cols + k] = i < r ? q(i == k ? 1 : 0) : value(numerator_bits, denominator_bits);
    }
    std::vector<Rational128> coefficients(r * (cols - r));
    for (auto& c : coefficients) c = value(numerator_bits, coefficient_denominator_bits);
    for (std::size_t i = 0; i < rows; ++i) {
      for (std::size_t e = 0; e < cols - r; ++e) {
        auto sum = q(0);
        bool fits = true;
        // Builds the value the coefficients claim. If a step does not fit, the last partial sum is
        // stored and the check is expected to meet the same overflow.
        for (std::size_t k = 0; k < r && fits; ++k) {
          auto term = m.data[i * cols + k].checked_mul(coefficients[k * (cols - r) + e]);
          auto next = term ? sum.checked_add(*term) : term;
          fits = next.ok();
          if (fits) sum = *next;
        }
        auto tampered = sum.checked_add(q(1, 3));
        // About one entry in eight is moved off its claimed value by 1/3, or set to 1/3 if the
        // addition overflows.
        m.data[i * cols + r + e] = engine() % 8 != 0 ? sum : tampered ? *tampered : q(1, 3);
      }
    }
    std::vector<std::size_t> indices(r);
    for (std::size_t k = 0; k < r; ++k) indices[k] = k;
    RankCertificate certificate{indices, indices, coefficients};

    Result<RankVerdict, EliminationError> want = RankVerdict::verified();
    // Free columns form the outer loop and rows the inner one, and the first mismatch or overflow
    // ends both. The order matters, because the reported position and the choice between a
    // rejection and an error depend on which is met first.
    for (std::size_t e = 0; e < cols - r && want.ok() && want->is_verified(); ++e) {
      for (std::size_t i = 0; i < rows; ++i) {
        auto sum = q(0);
        for (std::size_t k = 0; k < r && want.ok(); ++k) {
          auto term = m.data[i * cols + k].checked_mul(coefficients[k * (cols - r) + e]);
          // A failed product is handed on as it is, so one test covers failure of either
          // operation.
          auto next = term ? sum.checked_add(*term) : term;
          if (!next) want = fail(EliminationError::capacity(EliminationStep::SpanVerification));
          else sum = *next;
        }
        if (!want.ok()) break;
        if (sum != m.data[i * cols + r + e]) {
          want = RankVerdict::rejected(RankRejection::column_span(i, r + e));
          break;
        }
      }
    }
    auto got = check(m.view(), certificate);
    ASSERT_NO_FATAL_FAILURE(tally(got, want, seen, trial));
  }
  EXPECT_GT(seen[0], 100);
  EXPECT_GT(seen[1], 100);
  EXPECT_GT(seen[2], 100);

  // A partial sum of 66 bits plus a term over 2^62 − 1 needs a 128-bit
  // scaled numerator: the overflow must surface although every factor is small.
  Owned m{2, 3, {q(1), q(0), q(bit(33) - 1), q(bit(33) - 1), q(1), q(0)}};
  // Row 0 agrees with its claim, 1 · (2^33 − 1), so the check goes on to row 1, where (2^33 − 1)²
  // is followed by the term 1/(2^62 − 1).
  const std::size_t both[] = {0, 1};
  const Rational128 coefficients[] = {q(bit(33) - 1), q(1, bit(62) - 1)};
  EXPECT_EQ(check(m.view(), RankCertificate{both, both, coefficients}).error(),
            EliminationError::capacity(EliminationStep::SpanVerification));
}

TEST(Determinant, RandomMatricesAgreeWithGmp) {
  std::mt19937_64 engine(42);
  for (int trial = 0; trial < 100; ++trial) {
    std::size_t n = 1 + engine() % 8;
    Owned m{n, n, std::vector<Rational128>(n * n)};
    // Numerators of −9 to 9 over 1 to 5, up to 8 x 8, small enough that the determinant is
    // expected without overflow.
    for (auto& x : m.data) x = q(static_cast<i128>(engine() % 19) - 9, static_cast<i128>(engine() % 5) + 1);
    oracle::Q det = oracle::leading_determinant(m.data, n, n);
    auto got = determinant(m.view());
    ASSERT_TRUE(got.ok()) << debug_text(got.error());
    EXPECT_TRUE(oracle::Q(*got) == det) << "trial " << trial << ": " << to_string(*got);
    // Transposition keeps the determinant but changes the order of the pivots, so this runs the
    // elimination along another path.
    EXPECT_EQ(*determinant(m.view().transposed()), *got);
  }
}


// A value of about `bits` bits (0 bits: zero), either sign, sometimes just
// past a power of two.
i128 wide_value(std::mt19937_64& engine, int bits) {
  if (bits == 0) return 0;
  u128 magnitude = (static_cast<u128>(engine()) << 64 | engine()) >> (128 - bits);
  // Sets the top bit, so the value really has the requested width and is never zero for a positive
  // one.
  magnitude |= static_cast<u128>(1) << (bits - 1);
  // Adds 0, 1 or 2, which can carry into one more bit. Width 127 is left out because the carry
  // could leave the signed range.
  if (bits < 127 && engine() % 4 == 0) magnitude += engine() % 3;
  auto value = static_cast<i128>(magnitude);
  return engine() % 2 == 0 ? value : -value;
}

// Compares a library answer with the reference's, counting the outcomes.
template <class T>
void agree(const Result<T, EliminationError>& got, const Result<T, EliminationError>& want, int trial,
           std::vector<EliminationError>& errors, int& answers) {
  // The two sides must agree on success first; the message then prints the error of whichever side
  // failed.
  ASSERT_EQ(got.ok(), want.ok()) << "trial " << trial << ": " << (got.ok() ? debug_text(want.error()) : debug_text(got.error()));
  if (!want.ok()) {
    EXPECT_EQ(got.error(), want.error()) << "trial " << trial;
    // Keeps one copy of each distinct error, so the length of the list tells how many kinds of
    // failure were seen.
    if (std::find(errors.begin(), errors.end(), want.error()) == errors.end()) errors.push_back(want.error());
  } else {
    EXPECT_EQ(*got, *want) << "trial " << trial;
    ++answers;
  }
}

// The unchecked integer steps stand for the checked ones: on matrices
// whose fraction-free entries run from a few bits to past 2^127, the
// determinant, the nonsingularity test and the certified rank give the same
// values, or fail at the same step, as the checked steps written out plainly.
TEST(EliminationProperty, IntegerStepsAgreeWithTheCheckedSteps) {
  static const int numerator_bits[] = {2, 3, 8, 20, 31, 45, 58, 62, 63, 64, 65, 66};
  // Three of the seven entries are 0, so integer matrices come up often beside fractional ones.
  static const int denominator_bits[] = {0, 0, 0, 2, 3, 10, 30};
  std::mt19937_64 engine(1103);
  std::vector<EliminationError> errors;
  int answers = 0;
  const std::vector<std::vector<i128>> boundary = reference::boundary_forms();
  const int boundary_count = static_cast<int>(boundary.size());
  // Negative trial numbers run through the listed boundary matrices, so a failure message tells
  // them apart from the random trials.
  for (int trial = -boundary_count; trial < 3000; ++trial) {
    if (trial < 0) {
      const std::vector<i128>& entries = boundary[static_cast<std::size_t>(trial + boundary_count)];
      // The lists carry no shape: four entries mean 2 x 2, and others are taken as 3 x 3.
      std::size_t n = entries.size() == 4 ? 2 : 3;
      Owned m = integers(n, n, entries);
      Buffers buffers(m.view());
      ASSERT_NO_FATAL_FAILURE(agree(determinant(m.view()), reference::determinant(m.view()), trial, errors, answers));
      auto got = elimination::rank_with_certificate(m.view(), buffers.workspace());
      // Copies the spans into the reference's own type, so that one comparison covers rows,
      // columns and coefficients; an error is passed on unchanged.
      Result<reference::Certificate, EliminationError> mine =
          got ? Result<reference::Certificate, EliminationError>(reference::Certificate{
                    as_vector(got->row_indices), as_vector(got->column_indices), as_vector(got->coefficients)})
              : fail(got.error());
      ASSERT_NO_FATAL_FAILURE(agree(mine, reference::rank_with_certificate(m.view()), trial, errors, answers));
      continue;
    }
    // Every tenth trial has 12 to 24 rows but narrow entries, so that size and not width drives
    // the growth of the intermediate values.
    bool large = trial % 10 == 0;
    std::size_t rows = large ? 12 + engine() % 13 : 1 + engine() % 6;
    std::size_t cols = trial % 2 == 0 ? rows : (large ? 12 + engine() % 13 : 1 + engine() % 6);
    int bits = large ? 2 : numerator_bits[engine() % std::size(numerator_bits)];
    int denominator = large ? engine() % 2 : denominator_bits[engine() % std::size(denominator_bits)];
    Owned m{rows, cols, std::vector<Rational128>(rows * cols)};
    if (trial % 5 == 4) {
      // Dependent rows: each a wide multiple of the first or a small combination.
      for (std::size_t c = 0; c < cols; ++c) m.data[c] = q(wide_value(engine, 1 + static_cast<int>(engine() % bits)));
      for (std::size_t r = 1; r < rows; ++r) {
        Rational128 factor = q(wide_value(engine, 1 + static_cast<int>(engine() % 4)), 1 + static_cast<i128>(engine() % 3));
        for (std::size_t c = 0; c < cols; ++c) {
          // One entry in three is replaced by a small value, and an overflowing multiple by 1, so
          // the rows range from truly dependent to nearly so.
          auto v = m.data[c].checked_mul(factor);
          m.data[r * cols + c] = engine() % 3 == 0 ? q(wide_value(engine, 2)) : v ? *v : q(1);
        }
      }
    } else {
      for (auto& x : m.data) {
        // Skipped entries keep the zero they were created with.
        if (engine() % 6 == 0) continue;
        i128 d = denominator == 0 ? 1 : 1 + int128::magnitude(wide_value(engine, denominator));
        x = q(wide_value(engine, 1 + static_cast<int>(engine() % bits)), d);
      }
    }
    if (rows == cols && trial % 7 < 3) {
      // Symmetric matrices, whose blocks are eliminated on their upper
      // triangle while the pivots stay on the diagonal.
      for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < r; ++c) m.data[r * cols + c] = m.data[c * cols + r];
      }
    }
    Rational128Matrix view = trial % 3 == 1 ? m.view().transposed() : m.view();
    if (view.rows() == view.cols()) {
      ASSERT_NO_FATAL_FAILURE(agree(determinant(view), reference::determinant(view), trial, errors, answers));
      std::vector<i128> scratch(view.rows() * view.rows());
      auto plain = reference::cleared(view, nullptr);
      // The false is only a starting value for a matrix that could be cleared of denominators; the
      // elimination below replaces it.
      Result<bool, EliminationError> want = plain ? Result<bool, EliminationError>(false) : fail(plain.error());
      if (plain) {
        auto echelon = reference::eliminate(*plain, view.rows(), view.cols());
        // Nonsingular means one pivot for each row; a failed elimination passes on its own error,
        // which has to name the same step.
        want = echelon ? Result<bool, EliminationError>(echelon->pivot_columns.size() == view.rows())
                       : fail(echelon.error());
      }
      ASSERT_NO_FATAL_FAILURE(
          agree(elimination::is_nonsingular_with_workspace(view, scratch), want, trial, errors, answers));
    }
    // Built from the view and not from the stored matrix, since transposition exchanges the row
    // and column counts.
    Buffers buffers(view);
    auto got = elimination::rank_with_certificate(view, buffers.workspace());
    Result<reference::Certificate, EliminationError> mine =
        got ? Result<reference::Certificate, EliminationError>(reference::Certificate{
                  as_vector(got->row_indices), as_vector(got->column_indices), as_vector(got->coefficients)})
            : fail(got.error());
    ASSERT_NO_FATAL_FAILURE(agree(mine, reference::rank_with_certificate(view), trial, errors, answers));
  }
  // Values and failures at several steps both occur.
  EXPECT_GT(answers, 3000);
  // Five different errors at the least, so that agreement on failure is tested at several steps
  // and not just at one.
  EXPECT_GE(errors.size(), 5u);
}

}  // namespace
}  // namespace quorvatrine
