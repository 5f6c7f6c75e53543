/*
 * Builds the span of v, Kv, K²v and so on for a matrix K, starting from a given vector or from its
 * image, until the next image depends on the columns already found. The result carries the basis,
 * its Gram matrix, the pivot rows and a relation for that dependent image, held in buffers the
 * caller supplies. Exact buffer sizes matter, since they set the capacity, and tests probe them
 * one entry either way. Random spans are finally passed to the checker, first intact and then with
 * one entry altered.
 */
#include "observations.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "congruence_fixtures.hpp"
#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using fixtures::integers;
using fixtures::Owned;
using observations::KrylovStart;
using quorvatrine::testing::q;
using Vector = std::vector<Rational128>;

// Output and scratch storage of the given lengths.
struct KrylovBuffers {
  // Sizes are given one by one so that a test can make a single buffer too short or cut them all
  // to a smaller capacity.
  KrylovBuffers(std::size_t basis, std::size_t gram, std::size_t relation, std::size_t pivots, std::size_t rationals,
                std::size_t indices)
      : basis_columns(basis), gram_entries(gram), relation(relation), pivot_rows(pivots), rationals(rationals),
        indices(indices) {}
  // The full capacity for order n.
  explicit KrylovBuffers(std::size_t n) : KrylovBuffers(n * n, n * n, n, n, 2 * n * n + n, n) {}
  // Lends the storage to a call; a span read afterwards needs this object alive and its buffers
  // not reused.
  observations::KrylovOutput output() { return {basis_columns, gram_entries, relation, pivot_rows}; }
  observations::KrylovWorkspace workspace() { return {rationals, indices}; }
  Vector basis_columns, gram_entries, relation;
  std::vector<std::size_t> pivot_rows;
  Vector rationals;
  std::vector<std::size_t> indices;
};

// Basis vectors are the columns of the matrix, so the row index varies here.
Vector column(const observations::KrylovSpan& span, std::size_t j) {
  Vector c;
  for (std::size_t r = 0; r < span.basis.rows(); ++r) c.push_back(span.basis.at(r, j));
  return c;
}

// Copies row by row, the order in which the expected values are listed.
Vector entries(const Rational128Matrix& m) {
  Vector out;
  for (std::size_t i = 0; i < m.rows(); ++i) {
    for (std::size_t j = 0; j < m.cols(); ++j) out.push_back(m.at(i, j));
  }
  return out;
}

TEST(KrylovSpan, ShiftMatrixFromAVectorAndFromItsImage) {
  Owned shift = integers(2, 2, {0, 1, 0, 0});
  Vector e{q(0), q(1)};
  // These are the full sizes for order 2, with 2·4 + 2 = 10 rationals.
  KrylovBuffers buffers(4, 4, 2, 2, 10, 2);
  auto span = observations::krylov_span_into(shift.view(), e, KrylovStart::Vector, buffers.output(),
                                             buffers.workspace());
  ASSERT_TRUE(span.ok()) << span.error().message();
  // Here K(0, 1) = (1, 0) and K(1, 0) = 0, so two independent vectors appear before the zero
  // image.
  EXPECT_EQ(span->rank(), 2u);
  EXPECT_EQ(column(*span, 0), (Vector{q(0), q(1)}));
  EXPECT_EQ(column(*span, 1), (Vector{q(1), q(0)}));
  // The first column has its nonzero entry in row 1 and the second in row 0, so the pivots are not
  // in ascending order.
  EXPECT_EQ(std::vector<std::size_t>(span->pivot_rows.begin(), span->pivot_rows.end()), (std::vector<std::size_t>{1, 0}));
  // One coefficient per basis column; both are zero because the next image is the zero vector.
  EXPECT_EQ(Vector(span->relation.begin(), span->relation.end()), (Vector{q(0), q(0)}));
  EXPECT_EQ(entries(span->gram), (Vector{q(1), q(0), q(0), q(1)}));

  KrylovBuffers image(4, 4, 2, 2, 10, 2);
  auto from_image =
      observations::krylov_span_into(shift.view(), e, KrylovStart::Image, image.output(), image.workspace());
  ASSERT_TRUE(from_image.ok());
  // Starting from the image drops (0, 1) itself, and only (1, 0) remains.
  EXPECT_EQ(from_image->rank(), 1u);
  EXPECT_EQ(column(*from_image, 0), (Vector{q(1), q(0)}));
  EXPECT_EQ(Vector(from_image->relation.begin(), from_image->relation.end()), (Vector{q(0)}));
}

TEST(KrylovSpan, DegenerateStarts) {
  Owned identity = integers(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  KrylovBuffers zero(3);
  // A zero start is not an error: it gives rank 0 with an empty relation and an empty Gram matrix.
  auto empty = observations::krylov_span_into(identity.view(), Vector(3), KrylovStart::Vector, zero.output(),
                                              zero.workspace());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->rank(), 0u);
  EXPECT_TRUE(empty->relation.empty());
  EXPECT_EQ(empty->gram.rows(), 0u);

  KrylovBuffers one(3);
  auto eigen = observations::krylov_span_into(identity.view(), Vector{q(2), q(-1, 3), q(0)}, KrylovStart::Image,
                                              one.output(), one.workspace());
  ASSERT_TRUE(eigen.ok());
  EXPECT_EQ(eigen->rank(), 1u);
  // The identity maps the start to itself, so the next image is 1 times the only column.
  EXPECT_EQ(Vector(eigen->relation.begin(), eigen->relation.end()), (Vector{q(1)}));

  Owned nothing{0, 0, {}};
  KrylovBuffers none(0);
  // Order 0 with no storage at all is valid too.
  EXPECT_EQ(observations::krylov_span_into(nothing.view(), {}, KrylovStart::Vector, none.output(), none.workspace())
                ->rank(),
            0u);
}

TEST(KrylovSpan, ShapesAndCapacity) {
  Owned three = integers(3, 3, {2, 1, 0, 0, 2, 1, 0, 0, 3});
  KrylovBuffers full(3);
  EXPECT_EQ(observations::krylov_span_into(three.view(), Vector{q(1), q(0)}, KrylovStart::Vector, full.output(),
                                           full.workspace())
                .error()
                .message(),
            "observation input dimensions differ");
  Owned two = integers(2, 2, {0, 1, 0, 0});
  // One rational fewer than the 10 that order 2 needs.
  KrylovBuffers short_rationals(4, 4, 2, 2, 9, 2);
  EXPECT_EQ(observations::krylov_span_into(two.view(), Vector{q(0), q(1)}, KrylovStart::Vector,
                                           short_rationals.output(), short_rationals.workspace())
                .error()
                .message(),
            "short observation workspace");

  // Capacity 1 of order 3: an eigenvector fits, an independent image does not.
  Owned diagonal = integers(3, 3, {5, 0, 0, 0, 7, 0, 0, 0, 1});
  // The sizes follow the full formula with one column: 3·1 basis entries and 2·3·1 + 1 = 7
  // rationals.
  KrylovBuffers cut(3, 1, 1, 1, 7, 1);
  auto eigen = observations::krylov_span_into(diagonal.view(), Vector{q(0), q(2), q(0)}, KrylovStart::Vector,
                                              cut.output(), cut.workspace());
  ASSERT_TRUE(eigen.ok()) << eigen.error().message();
  // The image of (0, 2, 0) is (0, 14, 0), which is 7 times the start, so one column is enough.
  EXPECT_EQ(Vector(eigen->relation.begin(), eigen->relation.end()), (Vector{q(7)}));
  KrylovBuffers cut_again(3, 1, 1, 1, 7, 1);
  // The image of (1, 1, 0) is (5, 7, 0), independent of the start, so a second column would be
  // needed.
  EXPECT_EQ(observations::krylov_span_into(diagonal.view(), Vector{q(1), q(1), q(0)}, KrylovStart::Vector,
                                           cut_again.output(), cut_again.workspace())
                .error(),
            observations::ObservationError::short_workspace());
  // One entry more anywhere and the capacity is n again, which the slices do not hold.
  KrylovBuffers not_cut(3, 1, 1, 1, 8, 1);
  EXPECT_EQ(observations::krylov_span_into(diagonal.view(), Vector{q(0), q(2), q(0)}, KrylovStart::Vector,
                                           not_cut.output(), not_cut.workspace())
                .error(),
            observations::ObservationError::short_workspace());

  Owned top = integers(1, 1, {I128_MAX});
  KrylovBuffers overflow(1);
  // Forming the image needs 2·I128_MAX. The arithmetic error comes back wrapped in the message of
  // this module.
  EXPECT_EQ(observations::krylov_span_into(top.view(), Vector{q(2)}, KrylovStart::Image, overflow.output(),
                                           overflow.workspace())
                .error()
                .message(),
            "observation arithmetic failed: wide arithmetic capacity exceeded");
}

// Random spans pass their own check; a span with one entry changed (a
// relation coefficient, a Gram entry or a basis entry) is refused.
TEST(KrylovSpan, RandomSpansAndTamperedOnes) {
  std::mt19937_64 engine(118);
  std::uniform_int_distribution<int> entry(-2, 2);
  int full_rank = 0;
  for (int round = 0; round < 60; ++round) {
    const std::size_t n = 1 + round % 4;
    Owned k{n, n, Vector(n * n)};
    for (Rational128& x : k.data) x = q(entry(engine));
    Vector e(n);
    for (Rational128& x : e) x = q(entry(engine));
    // Orders cycle through 1 to 4, so orders 1 and 3 start from the vector and orders 2 and 4 from
    // its image.
    const KrylovStart start = round % 2 == 0 ? KrylovStart::Vector : KrylovStart::Image;
    KrylovBuffers buffers(n);
    auto span = observations::krylov_span_into(k.view(), e, start, buffers.output(), buffers.workspace());
    ASSERT_TRUE(span.ok()) << span.error().message();
    const std::size_t rank = span->rank();
    full_rank += rank == n;
    // An empty span has no entry that could be changed.
    if (rank == 0) continue;

    // The check works in scratch of its own, which leaves the buffers behind the span intact for
    // the altered copies.
    KrylovBuffers check(n);
    auto again = observations::check_krylov_span(k.view(), e, start, *span, check.workspace());
    // The outer result reports errors and the inner one the verdict: an intact span yields a
    // value, a refused one yields none.
    ASSERT_TRUE(again.ok() && again->has_value());

    Vector relation(span->relation.begin(), span->relation.end());
    // The change is made in a copy, and only the view in the altered span points to it, so the
    // following cases start again from the correct span.
    relation[rank - 1] = relation[rank - 1].checked_add(q(1)).value();
    observations::KrylovSpan wrong_relation = *span;
    wrong_relation.relation = relation;
    EXPECT_FALSE(observations::check_krylov_span(k.view(), e, start, wrong_relation, check.workspace())->has_value());

    Vector gram = entries(span->gram);
    // The last entry lies on the diagonal, so the altered Gram matrix stays symmetric and its
    // symmetry cannot give the change away.
    gram[rank * rank - 1] = gram[rank * rank - 1].checked_add(q(1)).value();
    observations::KrylovSpan wrong_gram = *span;
    wrong_gram.gram = Rational128Matrix::create(rank, rank, gram).value();
    EXPECT_FALSE(observations::check_krylov_span(k.view(), e, start, wrong_gram, check.workspace())->has_value());

    // The buffer stores the columns one after another, and only the first rank·n entries belong to
    // this span.
    Vector basis(buffers.basis_columns.begin(), buffers.basis_columns.begin() + static_cast<std::ptrdiff_t>(rank * n));
    basis[0] = basis[0].checked_add(q(1)).value();
    observations::KrylovSpan wrong_basis = *span;
    // Read as rank rows of length n, the buffer is the transposed basis; transposing it restores
    // the n by rank shape.
    wrong_basis.basis = Rational128Matrix::create(rank, n, basis).value().transposed();
    EXPECT_FALSE(observations::check_krylov_span(k.view(), e, start, wrong_basis, check.workspace())->has_value());
  }
  // Ensures that the random matrices are not nearly all degenerate, which would leave the larger
  // spans untested.
  EXPECT_GT(full_rank, 10);
}

}  // namespace
}  // namespace quorvatrine
