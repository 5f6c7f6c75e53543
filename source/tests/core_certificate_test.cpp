/*
 * Puts the core-shift certificate check through small hand-computed inputs, then through random
 * ones built to hold. A certificate owns a symmetric form A (n x n), a basis B (n x k),
 * coordinates C (k x n), a bound ε and a shift s; its check sizes the scratch storage and lends
 * views of everything to the library. A condition that fails gives a rejecting verdict, while
 * unusable shapes, short storage and overflow give errors. Several inputs break two conditions at
 * once, to fix which one is reported. The random test recomputes the leakage densely and predicts
 * where a tampered certificate fails first.
 */
#include "core_certificate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "congruence_fixtures.hpp"
#include "exact.hpp"
#include "printing.hpp"
#include "solve.hpp"

namespace quorvatrine {
namespace {

using fixtures::Owned;
using quorvatrine::testing::q;
using Vector = std::vector<Rational128>;

// Storage of the sizes core_shift_workspace_size gives, possibly with one
// slice shortened.
struct ShiftBuffers {
  explicit ShiftBuffers(const CoreShiftWorkspaceSize& size)
      : core(size.core),
        products(size.products),
        permutation(size.permutation),
        lower(size.lower),
        pivots(size.pivots),
        integers(size.integers),
        indices(size.indices),
        rationals(size.rationals) {}
  // Needs k ≤ n and products that fit in 64 bits: the size query answers other shapes with an
  // error, and value() expects a result that holds sizes.
  ShiftBuffers(std::size_t n, std::size_t k) : ShiftBuffers(core_certificate::core_shift_workspace_size(n, k).value()) {}
  // The workspace borrows these vectors, so the buffers must outlive the call that uses it, and a
  // vector that a test shortens must be resized before this is called.
  CoreShiftWorkspace workspace() { return {core, products, {permutation, lower, pivots}, {integers, indices, rationals}}; }
  Vector core, products;
  std::vector<std::size_t> permutation;
  Vector lower;
  std::vector<PivotBlock> pivots;
  std::vector<i128> integers;
  std::vector<std::size_t> indices;
  Vector rationals;
};

// The condition (BᵀB)·C = Bᵀ makes B·C the projector onto the core. The leakage is the squared
// Frobenius norm of A − B·C·A, and it is compared with ε², not with ε. The members are initialised
// by position throughout the tests, so their order here matters.
struct Certificate {
  Owned form, basis, coordinates;
  Rational128 bound, shift;
  Result<CoreShiftVerdict, CoreShiftError> check() const {
    // Shapes the sizes refuse get no workspace: the check must refuse them first.
    auto size = core_certificate::core_shift_workspace_size(form.rows, basis.cols);
    // A refused shape leaves the sizes at zero, so a check that looked at the storage before the
    // shapes would answer with a workspace error and fail the shape tests.
    ShiftBuffers buffers(size.ok() ? *size : CoreShiftWorkspaceSize{});
    return core_certificate::core_shift_certificate({form.view(), basis.view(), coordinates.view(), bound, shift},
                                                    buffers.workspace());
  }
};

// The caller supplies rows · cols entries in row-major order; they are taken by value and moved
// into the matrix.
Owned matrix(std::size_t rows, std::size_t cols, Vector entries) { return Owned{rows, cols, std::move(entries)}; }

// A = [[0, 0], [0, −1/8]] on the core spanned by the first axis.
Certificate small_leak() {
  // With ε = 1/4 and s = 1 the budget 4ε ≤ s is met with equality. The residual is the single
  // entry −1/8, whose square 1/64 lies below ε² = 1/16, so small edits of this certificate can
  // break one condition at a time.
  return {matrix(2, 2, {q(0), q(0), q(0), q(-1, 8)}), matrix(2, 1, {q(1), q(0)}), matrix(1, 2, {q(1), q(0)}), q(1, 4),
          q(1)};
}

// A = [[−1, 0], [0, 0]]: its core −1 needs the shift 12/11.
Certificate negative_core() {
  // B·C·A equals A here, so the leakage is zero and the check gets as far as the inertia of the
  // shifted core.
  return {matrix(2, 2, {q(-1), q(0), q(0), q(0)}), matrix(2, 1, {q(1), q(0)}), matrix(1, 2, {q(1), q(0)}), q(1, 4),
          q(1)};
}

// The first argument is the squared leakage; the inertia lists the positive, negative and zero
// counts in that order.
CoreShiftVerdict verified(const Rational128& leakage, Inertia inertia) {
  return CoreShiftVerdict::verified(CoreShiftEvidence(leakage, inertia));
}
CoreShiftVerdict rejected(const CoreShiftRejection& reason) { return CoreShiftVerdict::rejected(reason); }

// Both inequalities accept equality: ε = 1/8 and s = 1/2 give 4ε = 1/2 = s and ε² = 1/64 =
// leakage. Where an input breaks two conditions, the expected reason is the one tested first: s =
// −1 is also below 4ε = 1, yet it is refused for its sign.
TEST(CoreShiftCertificate, VerdictsInTheirOrder) {
  struct Case {
    std::string name;
    Certificate certificate;
    CoreShiftVerdict expected;
  };
  // The certificate comes in by value, so the change edits a copy and the next case starts again
  // from the plain example.
  auto with = [](Certificate c, auto change) {
    change(c);
    return c;
  };
  // For B = (1, 0)ᵀ the Gram matrix is 1 and the projection identity reads C = [1, 0]: C = [2, 0]
  // first differs at column 0, C = [1, 1] at column 1. Without basis columns the residual is the
  // whole of A, and its squared norm 1 exceeds (1/4)² = 1/16; ε = 1 with s = 4 admits it, and the
  // empty core has inertia 0, 0, 0.
  const std::vector<Case> cases = {
      {"worked example", small_leak(), verified(q(1, 64), {1, 0, 0})},
      {"budget", with(small_leak(), [](Certificate& c) { c.shift = q(1, 2); }),
       rejected(CoreShiftRejection::leakage_budget())},
      {"budget inclusive, leakage inclusive",
       with(small_leak(), [](Certificate& c) { c.bound = q(1, 8), c.shift = q(1, 2); }), verified(q(1, 64), {1, 0, 0})},
      {"negative bound", with(small_leak(), [](Certificate& c) { c.bound = q(-1, 4); }),
       rejected(CoreShiftRejection::negative_bound())},
      {"negative shift before the budget", with(small_leak(), [](Certificate& c) { c.shift = q(-1); }),
       rejected(CoreShiftRejection::negative_bound())},
      {"leakage above the squared bound", with(small_leak(), [](Certificate& c) { c.bound = q(1, 16); }),
       rejected(CoreShiftRejection::leakage_exceeded(q(1, 64)))},
      {"projection at the pivot", with(small_leak(), [](Certificate& c) { c.coordinates.data = {q(2), q(0)}; }),
       rejected(CoreShiftRejection::projection_identity(0, 0))},
      {"projection off the pivot", with(small_leak(), [](Certificate& c) { c.coordinates.data = {q(1), q(1)}; }),
       rejected(CoreShiftRejection::projection_identity(0, 1))},
      {"dependent basis before the projection",
       with(small_leak(), [](Certificate& c) { c.basis.data = {q(0), q(0)}, c.coordinates.data = {q(5), q(5)}; }),
       rejected(CoreShiftRejection::dependent_basis())},
      {"negative core", negative_core(), rejected(CoreShiftRejection::negative_core({0, 1, 0}))},
      {"core lifted to zero", with(negative_core(), [](Certificate& c) { c.shift = q(12, 11); }),
       verified(q(0), {0, 0, 1})},
      {"empty core", with(negative_core(), [](Certificate& c) { c.basis = matrix(2, 0, {}), c.coordinates = matrix(0, 2, {}); }),
       rejected(CoreShiftRejection::leakage_exceeded(q(1)))},
      {"empty core within its bound",
       with(negative_core(),
            [](Certificate& c) { c.basis = matrix(2, 0, {}), c.coordinates = matrix(0, 2, {}), c.bound = q(1), c.shift = q(4); }),
       verified(q(1), {0, 0, 0})},
  };
  for (const Case& c : cases) {
    auto verdict = c.certificate.check();
    // A rejection is still an ok result. An error has to stop the test here, because the next line
    // reads the verdict.
    ASSERT_TRUE(verdict.ok()) << c.name << ": " << verdict.error().message();
    EXPECT_EQ(*verdict, c.expected) << c.name;
  }
}

TEST(CoreShiftCertificate, RejectionDebugTexts) {
  EXPECT_EQ(debug_text(CoreShiftRejection::projection_identity(0, 1)), "ProjectionIdentity { row: 0, column: 1 }");
  EXPECT_EQ(debug_text(CoreShiftRejection::leakage_exceeded(q(1, 64))),
            "LeakageExceeded { squared: Rational128(Rational128 { n: 1, d: 64 }) }");
  EXPECT_EQ(debug_text(CoreShiftRejection::negative_core({0, 1, 0})),
            "NegativeCore(Inertia { positive: 0, negative: 1, zero: 0 })");
  EXPECT_EQ(debug_text(CoreShiftError::insufficient_workspace(CoreShiftScratch::Core, 4, 1)),
            "InsufficientWorkspace { scratch: Core, required: 4, available: 1 }");
  EXPECT_EQ(debug_text(CoreShiftError::arithmetic(WideError::Overflow)), "Arithmetic(Overflow)");
}

TEST(CoreShiftCertificate, WorkspaceSizes) {
  EXPECT_EQ(core_certificate::core_shift_workspace_size(3, 2).value(),
            (CoreShiftWorkspaceSize{2, 4, 2, 4, 4, 4, 4, 6}));
  // Two basis columns in a space of dimension 1 cannot be independent, so k > n is refused as a
  // shape.
  EXPECT_EQ(core_certificate::core_shift_workspace_size(1, 2).error().message(), "core-shift input shapes differ");
  // k = 2^32 gives k·k = 2^64, one past the 64-bit range. In the next case k·k is only 4, and it
  // takes a product with n to overflow.
  EXPECT_EQ(core_certificate::core_shift_workspace_size(UINT64_MAX, std::uint64_t{1} << 32).error(),
            CoreShiftError::size_overflow());
  EXPECT_EQ(core_certificate::core_shift_workspace_size(UINT64_MAX, 2).error(), CoreShiftError::size_overflow());
}

TEST(CoreShiftCertificate, UnusableInputInItsOrder) {
  Certificate wide = small_leak();
  // The basis and the coordinates fit each other and the form; k = 3 > n = 2 is the one reason to
  // refuse them.
  wide.basis = matrix(2, 3, Vector(6, q(1)));
  wide.coordinates = matrix(3, 2, Vector(6, q(1)));
  EXPECT_EQ(wide.check().error().message(), "core-shift input shapes differ");

  Certificate skew = small_leak();
  skew.form.data = {q(0), q(1), q(0), q(0)};
  EXPECT_EQ(skew.check().error().message(), "ambient form must be symmetric");

  // A misshapen coordinate view is found before the asymmetry.
  skew.coordinates = matrix(2, 1, {q(1), q(0)});
  // The form is still the asymmetric one from above, so this input could be refused on two
  // grounds.
  EXPECT_EQ(skew.check().error(), CoreShiftError::dimension_mismatch());

  // The shapes are read logically: a transposed view of 1 x 2 storage is 2 x 1.
  Certificate transposed = small_leak();
  Owned stored_row = matrix(1, 2, {q(1), q(0)});
  ShiftBuffers buffers(2, 1);
  auto verdict = core_certificate::core_shift_certificate(
      {transposed.form.view(), stored_row.view().transposed(), transposed.coordinates.view(), q(1, 4), q(1)},
      buffers.workspace());
  EXPECT_EQ(verdict.value(), verified(q(1, 64), {1, 0, 0}));
}

TEST(CoreShiftCertificate, ShortSlicesInTheirOrder) {
  Certificate two = negative_core();
  two.basis = matrix(2, 2, {q(1), q(0), q(0), q(1)});
  two.coordinates = matrix(2, 2, {q(1), q(0), q(0), q(1)});
  const CoreShiftWorkspaceSize full = core_certificate::core_shift_workspace_size(2, 2).value();
  // The slices are listed in the order they are tested. That is also the numbering of
  // CoreShiftScratch, which lets the slot index be cast to the name of the slice.
  std::uint64_t CoreShiftWorkspaceSize::*slots[] = {
      &CoreShiftWorkspaceSize::core,     &CoreShiftWorkspaceSize::products, &CoreShiftWorkspaceSize::permutation,
      &CoreShiftWorkspaceSize::lower,    &CoreShiftWorkspaceSize::pivots,   &CoreShiftWorkspaceSize::integers,
      &CoreShiftWorkspaceSize::indices,  &CoreShiftWorkspaceSize::rationals};
  for (std::size_t slot = 0; slot < std::size(slots); ++slot) {
    CoreShiftWorkspaceSize size = full;
    // With k = 2 these sizes are nonzero, so taking one away cannot wrap the unsigned value
    // around.
    size.*slots[slot] -= 1;
    // Every later slice is short too: the first one is named.
    for (std::size_t later = slot + 1; later < std::size(slots); ++later) size.*slots[later] = 0;
    ShiftBuffers buffers(size);
    auto answer = core_certificate::core_shift_certificate(
        {two.form.view(), two.basis.view(), two.coordinates.view(), q(1, 4), q(1)}, buffers.workspace());
    EXPECT_EQ(answer.error(),
              CoreShiftError::insufficient_workspace(static_cast<CoreShiftScratch>(slot), full.*slots[slot],
                                                     full.*slots[slot] - 1));
  }
  // The storage starts at full size and one vector is then shortened to 3 of its k·k = 4 entries,
  // which tests the message with the other slices intact.
  ShiftBuffers core_short(full);
  core_short.core.resize(3);
  EXPECT_EQ(core_certificate::core_shift_certificate(
                {two.form.view(), two.basis.view(), two.coordinates.view(), q(1, 4), q(1)}, core_short.workspace())
                .error()
                .message(),
            "Core requires 4 entries, got 3");
}

TEST(CoreShiftCertificate, OverflowOnlyWhereBothLeakageFormsFail) {
  const i128 top = I128_MAX;
  // ‖A‖²_F = 2^128 overflows the identity form; the direct form sees only a zero residual.
  Certificate falls_back{matrix(2, 2, {q(i128{1} << 64), q(0), q(0), q(0)}), matrix(2, 1, {q(1), q(0)}),
                         matrix(1, 2, {q(1), q(0)}), q(0), q(0)};
  EXPECT_EQ(falls_back.check().value(), verified(q(0), {1, 0, 0}));

  // The residual is now the largest value itself, and its square fits in neither way of computing
  // the leakage.
  Certificate leaks = falls_back;
  leaks.form.data = {q(0), q(0), q(0), q(top)};
  EXPECT_EQ(leaks.check().error().message(), "core-shift arithmetic failed: wide arithmetic capacity exceeded");

  // The budget needs 4ε, which overflows for this ε; that is an error, not a budget rejection.
  Certificate budget = small_leak();
  budget.bound = q(top);
  EXPECT_EQ(budget.check().error(), CoreShiftError::arithmetic(WideError::Overflow));
}

// A random certificate that holds: B of independent integer columns, C
// solved from (BᵀB)·C = Bᵀ, ε the least integer whose square bounds the
// leakage and s large enough to lift the core past ‖A‖.
struct RandomCase {
  Certificate certificate;
  // The squared Frobenius norm of A − B·C·A, computed apart from the library so that the verdict
  // can be compared exactly.
  Rational128 leakage;
  // BᵀB as it was before factorisation, row-major k x k; the tampering test reads it to predict
  // the row of the first mismatch.
  Vector gram;
};

// These two take the value without looking for overflow, so they are meant for the small generated
// numbers, whose sums and products fit.
Rational128 sum(const Rational128& a, const Rational128& b) { return a.checked_add(b).value(); }
Rational128 times(const Rational128& a, const Rational128& b) { return a.checked_mul(b).value(); }

// Draws until the Gram matrix is invertible. This needs k ≤ n: with more columns than rows BᵀB is
// singular for every draw and the loop would not end.
RandomCase random_case(std::mt19937_64& engine, std::size_t n, std::size_t k) {
  std::uniform_int_distribution<int> entry(-3, 3);
  for (;;) {
    Owned form = matrix(n, n, Vector(n * n));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i; j < n; ++j) form.data[i * n + j] = form.data[j * n + i] = q(entry(engine));
    }
    Owned basis = matrix(n, k, Vector(n * k));
    for (Rational128& b : basis.data) b = q(entry(engine));
    Vector gram(k * k);
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t t = 0; t < n; ++t) gram[i * k + j] = sum(gram[i * k + j], times(basis.data[t * k + i], basis.data[t * k + j]));
      }
    }
    // The factorisation works in place, so it gets a copy and the Gram matrix survives for the
    // caller.
    Vector lu = gram;
    std::vector<std::size_t> permutation(k);
    // A singular Gram matrix means dependent columns, for which C is not determined; form and
    // basis are then drawn afresh.
    if (!solve::lu_factor_into(lu, permutation).value()) continue;
    Owned coordinates = matrix(k, n, Vector(k * n));
    for (std::size_t j = 0; j < n; ++j) {
      Vector rhs(k), column(k);
      // Row j of B is column j of Bᵀ, so solving for it gives column j of C.
      for (std::size_t i = 0; i < k; ++i) rhs[i] = basis.data[j * k + i];
      solve::lu_solve_into(lu, permutation, rhs, column).value();
      for (std::size_t i = 0; i < k; ++i) coordinates.data[i * n + j] = column[i];
    }
    // The leakage entry by entry from the dense projector B·C.
    Rational128 leakage;
    // The sum of the absolute entries of A, which is at least its norm.
    Rational128 magnitude;
    for (std::size_t u = 0; u < n; ++u) {
      for (std::size_t v = 0; v < n; ++v) {
        Rational128 projected;
        for (std::size_t w = 0; w < n; ++w) {
          Rational128 projector;
          for (std::size_t t = 0; t < k; ++t) projector = sum(projector, times(basis.data[u * k + t], coordinates.data[t * n + w]));
          projected = sum(projected, times(projector, form.data[w * n + v]));
        }
        Rational128 residual = form.data[u * n + v].checked_sub(projected).value();
        leakage = sum(leakage, times(residual, residual));
        Rational128 a = form.data[u * n + v];
        magnitude = sum(magnitude, a < Rational128::ZERO ? a.checked_neg().value() : a);
      }
    }
    // A leakage of 5/2 steps through 0 and 1 and stops at 2, since 4 ≥ 5/2; a leakage of 0 keeps
    // the bound at 0.
    i128 bound = 0;
    while (q(bound * bound) < leakage) ++bound;
    // The first part satisfies the budget 4ε ≤ s. The second lifts the core well above zero, and
    // its + 1 keeps the shift positive when A is the zero matrix.
    Rational128 shift = std::max(q(4 * bound), sum(times(q(2), magnitude), q(1)));
    return {Certificate{std::move(form), std::move(basis), std::move(coordinates), q(bound), shift}, leakage, gram};
  }
}

TEST(CoreShiftCertificate, RandomCertificatesPassAndTamperedOnesAreRefused) {
  std::mt19937_64 engine(106);
  for (int round = 0; round < 60; ++round) {
    // n runs through 1 to 5 and k stays within 0 to n, so empty cores and full bases both come up:
    // round 7 has n = 3 and k = 3.
    const std::size_t n = 1 + round % 5;
    const std::size_t k = round % (n + 1);
    RandomCase c = random_case(engine, n, k);
    auto verdict = c.certificate.check();
    ASSERT_TRUE(verdict.ok()) << verdict.error().message();
    // The shift makes the core positive definite, so all k directions count as positive, and the
    // leakage must match exactly.
    ASSERT_EQ(*verdict, verified(c.leakage, {k, 0, 0})) << "n " << n << ", k " << k;
    if (k == 0) continue;

    // One coordinate changed: (BᵀB)·C first differs in its column, at the
    // first row where the Gram matrix has a nonzero entry in the changed row.
    std::uniform_int_distribution<std::size_t> row(0, k - 1), column(0, n - 1);
    const std::size_t i = row(engine), j = column(engine);
    Certificate tampered = c.certificate;
    tampered.coordinates.data[i * n + j] = sum(tampered.coordinates.data[i * n + j], q(1, 7));
    // Adding 1/7 at (i, j) moves column j of (BᵀB)·C by column i of the Gram matrix over 7. The
    // search ends at row i at the latest, because the diagonal entry is the squared length of a
    // nonzero column of B.
    std::size_t first = 0;
    while (c.gram[first * k + i].is_zero()) ++first;
    EXPECT_EQ(tampered.check().value(), rejected(CoreShiftRejection::projection_identity(first, j)));

    // A bound whose square falls below the leakage.
    if (!c.leakage.is_zero()) {
      Certificate tight = c.certificate;
      // A zero bound still meets the budget, so the refusal can come only from the leakage.
      tight.bound = q(0);
      EXPECT_EQ(tight.check().value(), rejected(CoreShiftRejection::leakage_exceeded(c.leakage)));
    }
  }
}

}  // namespace
}  // namespace quorvatrine
