/*
 * Exercises exact Gaussian-rational matrices and Hermitian matrices through small cases worked by
 * hand, then through seeded random ones. Operations write into vectors owned by the test, so a
 * case can check both the returned result and what the buffer holds after success or failure. The
 * inertia tests take a Hermitian matrix to its real form, factor that form and hand the
 * certificate to the checker. Their reference answer comes from a real form assembled entry by
 * entry in this test, so it does not depend on the library's own realification.
 */
#include "exact_complex/matrix.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "complex_fixtures.hpp"
#include "exact_complex/hermitian.hpp"
#include "inertia.hpp"

namespace quorvatrine::exact_complex {
namespace {

using testing_support::g;
using testing_support::q;

TEST(GaussianMatrix, ShapeChecks) {
  // Five entries cannot fill a 2 x 3 shape, which needs six. With SIZE_MAX rows and two columns
  // the product itself overflows, and that is reported as Overflow and not as a length mismatch.
  std::vector<GaussianRational> five(5);
  EXPECT_EQ(GaussianMatrix::create(2, 3, five).error(), WideError::DimensionMismatch);
  EXPECT_EQ(GaussianMatrix::create(SIZE_MAX, 2, five).error(), WideError::Overflow);

  // A matrix with no rows still has seven columns, so its Gram matrix is 7 x 7 with 49 entries.
  // Each entry is an empty sum, and the 5 + 5i filler shows that zeros are really written.
  auto empty = GaussianMatrix::create(0, 7, {}).value();
  std::vector<GaussianRational> gram(49, g(5, 5));
  auto result = empty.gram_into(gram).value();
  EXPECT_EQ(result.order(), 7u);
  for (const auto& entry : gram) EXPECT_EQ(entry, GaussianRational::ZERO);
  EXPECT_TRUE(empty.check_gram(result).value());
}

TEST(GaussianMatrix, AdjointRealFormAndGram) {
  // Row by row the matrix is (1 + i, 2), (3, 4 - i). The adjoint conjugates and transposes, so its
  // first row is the conjugated first column, (1 - i, 3).
  std::vector<GaussianRational> entries{g(1, 1), g(2), g(3), g(4, -1)};
  auto a = GaussianMatrix::create(2, 2, entries).value();
  std::vector<GaussianRational> adjoint(4);
  ASSERT_TRUE(a.adjoint_into(adjoint).ok());
  EXPECT_EQ(adjoint, (std::vector<GaussianRational>{g(1, -1), g(3), g(2), g(4, 1)}));

  // One complex entry x + iy becomes the real block (x, -y), (y, x), so 2 + 3i gives 2, -3, 3, 2.
  std::vector<GaussianRational> single{g(2, 3)};
  std::vector<Rational128> real(4);
  auto form = GaussianMatrix::create(1, 1, single).value().realify_into(real).value();
  EXPECT_EQ(form.rows(), 2u);
  EXPECT_EQ(real, (std::vector<Rational128>{q(2), q(-3), q(3), q(2)}));

  // For the row (1, i) the left factor is the conjugated one: entry (0, 1) is 1 * i = i, entry (1,
  // 0) is conj(i) * 1 = -i, and entry (1, 1) is conj(i) * i = 1.
  std::vector<GaussianRational> row{g(1), g(0, 1)};
  auto one_by_two = GaussianMatrix::create(1, 2, row).value();
  std::vector<GaussianRational> gram(4);
  auto h = one_by_two.gram_into(gram).value();
  EXPECT_EQ(gram, (std::vector<GaussianRational>{g(1), g(0, 1), g(0, -1), g(1)}));
  EXPECT_TRUE(one_by_two.check_gram(h).value());
}

TEST(GaussianMatrix, FailuresLeaveOrKeepOutputsAsStated) {
  // I128_MIN has no positive counterpart in 128 bits, so conjugating the second entry overflows
  // while the first conjugates without trouble.
  std::vector<GaussianRational> entries{g(1), GaussianRational{q(2), Rational128::from_integer(I128_MIN)}};
  auto a = GaussianMatrix::create(1, 2, entries).value();
  // The real form of a 1 x 2 matrix is 2 x 4, hence eight entries. The 9s are a marker that would
  // show a partial write.
  std::vector<Rational128> real(8, q(9));
  EXPECT_EQ(a.realify_into(real).error(), WideError::Overflow);
  EXPECT_EQ(real, std::vector<Rational128>(8, q(9)));  // conjugated before any write
  std::vector<Rational128> short_real(7);
  EXPECT_EQ(a.realify_into(short_real).error(), WideError::DimensionMismatch);
  // Unlike realify_into, adjoint_into converts and writes entry by entry, so after an overflow a
  // caller must treat the output as partly overwritten.
  std::vector<GaussianRational> adjoint(2, g(9));
  EXPECT_EQ(a.adjoint_into(adjoint).error(), WideError::Overflow);
  EXPECT_EQ(adjoint[0], g(1));  // written before the failing entry
  std::vector<GaussianRational> wrong(3);
  EXPECT_EQ(a.adjoint_into(wrong).error(), WideError::DimensionMismatch);
}

// Indices are checked: a row or column outside the shape is an internal
// fault, never a read outside the entries.
TEST(GaussianMatrix, OutOfRangeIndicesAreInternalFaults) {
  std::vector<GaussianRational> entries{g(1), g(2)};
  auto a = GaussianMatrix::create(1, 2, entries).value();
  std::vector<GaussianRational> x{g(1), g(1)};
  std::vector<GaussianRational> long_x(3, g(1));
  // The row (1, 2) against (1, 1) gives 1 + 2 = 3. The next two calls break one condition each:
  // row 1 of a one-row matrix, and a vector of length 3 against two columns.
  EXPECT_EQ(a.row_dot(0, x).value(), g(3));
  EXPECT_THROW((void)a.row_dot(1, x), InternalFault);
  EXPECT_THROW((void)a.row_dot(0, long_x), InternalFault);
  // Gram indices run over columns, here 0 and 1, so 2 is out of range on either side even though
  // the matrix has a single row.
  EXPECT_THROW((void)a.gram_entry(0, 2), InternalFault);
  EXPECT_THROW((void)a.gram_entry(2, 0), InternalFault);
}

TEST(HermitianMatrix, Construction) {
  // Both off-diagonal entries are i, but a Hermitian pair must be conjugate, i against -i.
  std::vector<GaussianRational> mirrored_equal{g(1), g(0, 1), g(0, 1), g(1)};
  // A diagonal entry must equal its own conjugate, so 1 + i is refused.
  std::vector<GaussianRational> complex_diagonal{g(1, 1)};
  std::vector<GaussianRational> accepted{g(2), g(1, -1), g(1, 1), g(3)};
  // Negating I128_MIN with wraparound would give I128_MIN again and make this equal pair look
  // conjugate. The pair must be refused, and the error is InvalidDomain, not Overflow.
  std::vector<GaussianRational> most_negative{g(1), GaussianRational{q(0), Rational128::from_integer(I128_MIN)},
                                              GaussianRational{q(0), Rational128::from_integer(I128_MIN)}, g(1)};
  EXPECT_EQ(HermitianMatrix::create(2, mirrored_equal).error(), WideError::InvalidDomain);
  EXPECT_EQ(HermitianMatrix::create(1, complex_diagonal).error(), WideError::InvalidDomain);
  EXPECT_EQ(HermitianMatrix::create(2, most_negative).error(), WideError::InvalidDomain);
  // Order 3 needs nine entries and four are given; on the next line SIZE_MAX squared overflows
  // before any length can match.
  EXPECT_EQ(HermitianMatrix::create(3, accepted).error(), WideError::DimensionMismatch);
  EXPECT_EQ(HermitianMatrix::create(SIZE_MAX, accepted).error(), WideError::Overflow);
  EXPECT_EQ(HermitianMatrix::create(2, accepted).value().order(), 2u);
}

TEST(HermitianMatrix, RealFormAndItsCheck) {
  std::vector<GaussianRational> entries{g(2), g(1, -1), g(1, 1), g(3)};
  auto h = HermitianMatrix::create(2, entries).value();
  // Order 2 doubles to a real order of 4, which takes 16 entries.
  EXPECT_EQ(h.realified_shape().value(), (RealifiedShape{4, 16}));
  std::vector<Rational128> real(16);
  auto form = h.realify_into(real).value();
  // The layout is Re, -Im over Im, Re. The entry 1 - i at (0, 1) puts 1 at (0, 1) and (2, 3), its
  // negated imaginary part 1 at (0, 3), and -1 at (2, 1).
  EXPECT_EQ(real, (std::vector<Rational128>{q(2), q(1), q(0), q(1), q(1), q(3), q(-1), q(0),  //
                                            q(0), q(-1), q(2), q(1), q(1), q(0), q(1), q(3)}));
  EXPECT_TRUE(form.is_symmetric());
  EXPECT_TRUE(h.check_realification(form).value());

  // The same form stored transposed reads as the same matrix.
  std::vector<Rational128> transposed(16);
  // Entry (i, j) goes to row j, column i of the new buffer, and transposed() below swaps the
  // indices back.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j) transposed[j * 4 + i] = real[i * 4 + j];
  EXPECT_TRUE(h.check_realification(Rational128Matrix::create(4, 4, transposed).value().transposed()).value());

  // A form of the wrong shape is answered with false and not with an error.
  std::vector<Rational128> tall(8);
  EXPECT_FALSE(h.check_realification(Rational128Matrix::create(4, 2, tall).value()).value());
  // Index 3 is row 0, column 3, where the true form holds 1, so a single wrong entry must be
  // enough for a refusal.
  real[3] = q(7);
  EXPECT_FALSE(h.check_realification(Rational128Matrix::create(4, 4, real).value()).value());
  std::vector<Rational128> short_real(15);
  EXPECT_EQ(h.realify_into(short_real).error(), WideError::DimensionMismatch);
}

// The inertia of H read off a certificate of its real form, against the
// inertia of a real form built here entry by entry and factored on its own.
struct InertiaRun {
  // Row-major real form, order * order entries.
  std::vector<Rational128> real;
  // This and the next two vectors receive the factorization: permutation, lower factor and pivot
  // blocks.
  std::vector<std::size_t> permutation;
  std::vector<Rational128> lower;
  std::vector<PivotBlock> pivots;
  // Scratch for the rank computations, lent out through workspace().
  std::vector<i128> integers;
  std::vector<std::size_t> indices;
  std::vector<Rational128> rationals;

  // The order is that of the real form, so a Hermitian matrix of order n needs a run of order 2n.
  explicit InertiaRun(std::size_t order) {
    auto size = inertia::congruence_workspace_size(order).value();
    real.resize(order * order);
    permutation.resize(size.permutation);
    lower.resize(size.lower);
    pivots.resize(size.pivots);
    integers.resize(size.rank.integers);
    indices.resize(size.rank.indices);
    rationals.resize(size.rank.rationals);
  }
  // Factoring and the certificate check both draw their scratch from here, so one run serves them
  // in turn.
  RankWorkspace workspace() { return RankWorkspace{integers, indices, rationals}; }
  // The form must have the order given to the constructor, because the output and scratch sizes
  // were computed for it.
  Result<CongruenceFactor, InertiaError> factor(const Rational128Matrix& form) {
    return inertia::symmetric_congruence_into(form, CongruenceOutput{permutation, lower, pivots}, workspace());
  }
};

// Realifies into run.real, factors that form, then lets the checker derive the inertia of h from
// the certificate. Failures surface through value(), while a rejected certificate comes back as an
// empty optional.
std::optional<Inertia> hermitian_inertia(const HermitianMatrix& h, InertiaRun& run) {
  auto form = h.realify_into(run.real).value();
  auto factor = run.factor(form).value();
  return check_hermitian_inertia(h, form, factor.certificate(), run.workspace()).value();
}

// Returns the counts of the real form of order 2n without halving them; callers compare against
// twice the Hermitian inertia.
Inertia independent_real_inertia(const std::vector<GaussianRational>& h, std::size_t n) {
  InertiaRun run(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // Each entry lands in four places. With n = 2 and the entry i at (0, 1), the real part 0
      // goes to indices 1 and 11, the imaginary part 1 to index 9 and its negation to index 3.
      const auto& z = h[i * n + j];
      run.real[i * 2 * n + j] = z.re;
      run.real[(n + i) * 2 * n + n + j] = z.re;
      run.real[(n + i) * 2 * n + j] = z.im;
      run.real[i * 2 * n + n + j] = z.im.checked_neg().value();
    }
  }
  return run.factor(Rational128Matrix::create(2 * n, 2 * n, run.real).value()).value().inertia();
}

TEST(HermitianInertia, StatedExampleAndRejections) {
  // This matrix has eigenvalues 1 and -1, so its inertia is one positive, one negative and no
  // zero; the real form shows each eigenvalue twice.
  std::vector<GaussianRational> entries{g(0), g(0, 1), g(0, -1), g(0)};
  auto h = HermitianMatrix::create(2, entries).value();
  InertiaRun run(4);
  EXPECT_EQ(hermitian_inertia(h, run), (Inertia{1, 1, 0}));
  EXPECT_EQ(independent_real_inertia(entries, 2), (Inertia{2, 2, 0}));

  // A real form of another matrix is no real form of H: nothing, not an error.
  std::vector<GaussianRational> other_entries{g(1), g(0, 1), g(0, -1), g(1)};
  auto other = HermitianMatrix::create(2, other_entries).value();
  InertiaRun other_run(4);
  auto other_form = other.realify_into(other_run.real).value();
  auto other_factor = other_run.factor(other_form).value();
  EXPECT_EQ(check_hermitian_inertia(h, other_form, other_factor.certificate(), other_run.workspace()).value(),
            std::nullopt);
  // H's own real form with the other matrix's certificate is rejected.
  auto form = h.realify_into(run.real).value();
  EXPECT_EQ(check_hermitian_inertia(h, form, other_factor.certificate(), other_run.workspace()).value(),
            std::nullopt);
}

TEST(HermitianInertia, EqualsHalfTheIndependentRealInertia) {
  // The fixed seed makes each run draw the same matrices, so a trial number printed on failure can
  // be replayed.
  std::mt19937 random(27);
  std::uniform_int_distribution<int> small(-3, 3);
  for (int trial = 0; trial < 40; ++trial) {
    // The order cycles through 1, 2, 3, 4.
    std::size_t n = 1 + trial % 4;
    std::vector<GaussianRational> entries(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      entries[i * n + i] = g(small(random));
      for (std::size_t j = i + 1; j < n; ++j) {
        // Every third matrix is diagonal, often with zero eigenvalues.
        entries[i * n + j] = trial % 3 == 0 ? g(0) : g(small(random), small(random));
        // Filling the lower half from the upper one, with real numbers on the diagonal, is what
        // lets HermitianMatrix::create accept the entries. Parts between -3 and 3 cannot overflow
        // when negated.
        entries[j * n + i] = entries[i * n + j].conjugate().value();
      }
    }
    auto h = HermitianMatrix::create(n, entries).value();
    InertiaRun run(2 * n);
    auto inertia = hermitian_inertia(h, run);
    Inertia doubled = independent_real_inertia(entries, n);
    ASSERT_TRUE(inertia.has_value());
    EXPECT_EQ(*inertia, (Inertia{doubled.positive / 2, doubled.negative / 2, doubled.zero / 2})) << trial;
    // Integer halving would hide an odd count: 3, 1, 0 halves to 1, 0, 0, which sums to 1 instead
    // of 2. Requiring the sum n catches that.
    EXPECT_EQ(inertia->positive + inertia->negative + inertia->zero, n);
  }
}

}  // namespace
}  // namespace quorvatrine::exact_complex
