/*
 * Checks the factorisation P A Pᵀ = L D Lᵀ of symmetric rational forms and the separate check of
 * its certificate, on hand-worked forms and then on random ones. A Buffers object lends the
 * storage: factor writes the permutation, the lower factor and the pivot blocks there, and check
 * reads a certificate while borrowing the same object's rank workspace. A wrong certificate is a
 * verdict, while a bad shape, a short workspace or an overflow is an error, so many tests
 * dereference the result before comparing. The random tests compare with exact GMP arithmetic and
 * with a plainly written reference. Their seeds are fixed, so adding or removing one draw changes
 * the later trials.
 */
#include "inertia.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checked_reference.hpp"
#include "congruence_fixtures.hpp"
#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

using fixtures::integers;
using fixtures::Owned;
using quorvatrine::testing::q;
using Buffers = fixtures::CongruenceBuffers;

// The shift is done in i128, so k may go past 63; it must stay below 127 for the result to be a
// positive value.
constexpr i128 bit(int k) { return static_cast<i128>(1) << k; }

// Entries are row-major, and n * n of them are expected.
Owned square(std::size_t n, std::vector<Rational128> entries) { return Owned{n, n, std::move(entries)}; }
Owned integers(std::size_t n, const std::vector<i128>& entries) { return integers(n, n, entries); }

// The outputs and the rank workspace come from one Buffers object, so a second call with the same
// object overwrites the first result. Tests that need both keep copies.
Result<CongruenceFactor, InertiaError> factor(const Rational128Matrix& form, Buffers& buffers) {
  return inertia::symmetric_congruence_into(form, buffers.outputs(), buffers.rank());
}

// Only the rank workspace is taken from the buffers. The certificate is passed separately, so a
// test can hand in changed pieces while the buffers still hold the original ones.
Result<CongruenceVerdict, InertiaError> check(const Rational128Matrix& form, Buffers& buffers,
                                              const CongruenceCertificate& certificate) {
  return inertia::check_congruence(form, certificate, buffers.rank());
}

Inertia counts(std::size_t positive, std::size_t negative, std::size_t zero) { return {positive, negative, zero}; }

// Each form is small enough to factor by hand, so the expected permutation, lower factor and
// pivots are exact values and also fix the order in which pivots are chosen.
TEST(SymmetricCongruence, FactorsOfSmallFormsFromFirstPrinciples) {
  Owned empty{0, 0, {}};
  Buffers none(0);
  auto nothing = factor(empty.view(), none);
  ASSERT_TRUE(nothing.ok());
  EXPECT_EQ(nothing->inertia(), counts(0, 0, 0));
  EXPECT_TRUE(nothing->certificate().pivots.empty());
  EXPECT_EQ(*check(empty.view(), none, none.certificate()), CongruenceVerdict::verified(counts(0, 0, 0)));

  // No nonzero diagonal: a 2x2 pair block, then the zero block.
  Owned pair = integers(3, {0, 2, 0, 2, 0, 0, 0, 0, 0});
  // The coupling 2 between rows 0 and 1 becomes the block [[0, 2], [2, 0]], whose eigenvalues are
  // 2 and −2. A pair therefore counts once as positive and once as negative, and the empty third
  // row adds the zero: (1, 1, 1).
  Buffers b3(3);
  auto paired = factor(pair.view(), b3);
  ASSERT_TRUE(paired.ok()) << debug_text(paired.error());
  EXPECT_EQ(b3.pivots, (std::vector<PivotBlock>{PivotBlock::zero_diagonal_pair(q(2)), PivotBlock::pair_continuation(),
                                                PivotBlock::zero()}));
  EXPECT_EQ(paired->inertia(), counts(1, 1, 1));
  EXPECT_EQ(*check(pair.view(), b3, paired->certificate()), CongruenceVerdict::verified(counts(1, 1, 1)));

  // Pivot 2 gives the multiplier 4 / 2 = 2 and leaves 5 − 2 · 4 = −3, one positive and one
  // negative scalar.
  Owned indefinite = integers(2, {2, 4, 4, 5});
  Buffers b2(2);
  auto scalar = factor(indefinite.view(), b2);
  ASSERT_TRUE(scalar.ok());
  EXPECT_EQ(b2.pivots, (std::vector<PivotBlock>{PivotBlock::scalar(q(2)), PivotBlock::scalar(q(-3))}));
  EXPECT_EQ(b2.lower, (std::vector<Rational128>{q(1), q(0), q(2), q(1)}));
  EXPECT_EQ(b2.permutation, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(scalar->inertia(), counts(1, 1, 0));

  // The first nonzero diagonal entry is at position 1: exchanged to the front.
  Owned late = integers(2, {0, 1, 1, 1});
  // With rows exchanged the form reads [[1, 1], [1, 0]]: multiplier 1, then 0 − 1 · 1 = −1. The
  // lower factor is indexed by the permuted rows, not by the form's own.
  auto exchanged = factor(late.view(), b2);
  ASSERT_TRUE(exchanged.ok());
  EXPECT_EQ(b2.permutation, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(b2.pivots, (std::vector<PivotBlock>{PivotBlock::scalar(q(1)), PivotBlock::scalar(q(-1))}));
  EXPECT_EQ(b2.lower, (std::vector<Rational128>{q(1), q(0), q(1), q(1)}));

  // Pair search order and the exchange of already written lower columns:
  // pivot 1 at position 0, then every remaining diagonal is zero and the
  // first nonzero coupling (rows 2 and 3 of the form) moves to positions 1, 2.
  Owned mixed = square(4, {q(1), q(0), q(1), q(2),  //
                           q(0), q(0), q(0), q(0),  //
                           q(1), q(0), q(1), q(5),  //
                           q(2), q(0), q(5), q(4)});
  // Pivot 1 has multipliers 0, 1, 2 for rows 1, 2, 3. It leaves 1 − 1 = 0 and 4 − 4 = 0 on the
  // diagonal and 5 − 1 · 2 = 3 between rows 2 and 3. Exchanging 1 with 2 and then 2 with 3 gives
  // the order 0, 2, 3, 1, and the multipliers must travel with their rows to read 1, 2, 0 in
  // column 0.
  Buffers b4(4);
  auto blocks = factor(mixed.view(), b4);
  ASSERT_TRUE(blocks.ok()) << debug_text(blocks.error());
  EXPECT_EQ(b4.permutation, (std::vector<std::size_t>{0, 2, 3, 1}));
  EXPECT_EQ(b4.pivots, (std::vector<PivotBlock>{PivotBlock::scalar(q(1)), PivotBlock::zero_diagonal_pair(q(3)),
                                                PivotBlock::pair_continuation(), PivotBlock::zero()}));
  EXPECT_EQ(b4.lower, (std::vector<Rational128>{q(1), q(0), q(0), q(0),  //
                                                q(1), q(1), q(0), q(0),  //
                                                q(2), q(0), q(1), q(0),  //
                                                q(0), q(0), q(0), q(1)}));
  EXPECT_EQ(blocks->inertia(), counts(2, 1, 1));

  // Couplings at (0, 3) and (1, 2): rows are scanned first, so (0, 3) wins.
  Owned couplings = integers(4, {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 0, 1, 0, 0, 0});
  // Row 3 is exchanged into position 1, which leaves rows 2 and 1 in positions 2 and 3. Their
  // coupling 2 then forms the second pair without a further exchange.
  auto two_pairs = factor(couplings.view(), b4);
  ASSERT_TRUE(two_pairs.ok());
  EXPECT_EQ(b4.permutation, (std::vector<std::size_t>{0, 3, 2, 1}));
  EXPECT_EQ(b4.pivots,
            (std::vector<PivotBlock>{PivotBlock::zero_diagonal_pair(q(1)), PivotBlock::pair_continuation(),
                                     PivotBlock::zero_diagonal_pair(q(2)), PivotBlock::pair_continuation()}));
  EXPECT_EQ(two_pairs->inertia(), counts(2, 2, 0));

  // A transposed view of a symmetric form is the same form; rational entries.
  Owned fractions = square(2, {q(1, 2), q(1, 3), q(1, 3), q(1, 5)});
  // The multiplier is (1/3) / (1/2) = 2/3 and the second pivot is 1/5 − (2/3) · (1/3) = 1/5 − 2/9
  // = −1/45.
  auto halves = factor(fractions.view().transposed(), b2);
  ASSERT_TRUE(halves.ok());
  EXPECT_EQ(b2.pivots, (std::vector<PivotBlock>{PivotBlock::scalar(q(1, 2)), PivotBlock::scalar(q(-1, 45))}));
  EXPECT_EQ(b2.lower[2], q(2, 3));
  EXPECT_EQ(halves->inertia(), counts(1, 1, 0));
}

// Fixes the order of refusal: shape, then symmetry, then the slices one by one. A caller can rely
// on the first error reported and on untouched outputs after a short slice.
TEST(SymmetricCongruence, ShapeAndWorkspaceErrorsComeFirstAndInOrder) {
  EXPECT_EQ(*inertia::congruence_workspace_size(0), (CongruenceWorkspaceSize{}));
  // For n = 3 the outputs need n, n² and n entries, and the rank workspace needs n² integers, 2n
  // indices and n² rationals.
  EXPECT_EQ(*inertia::congruence_workspace_size(3), (CongruenceWorkspaceSize{3, 9, 3, {9, 6, 9}}));
  const InertiaError size_overflow = InertiaError::independent_rank(EliminationError::size_overflow());
  // (2^32)² is 2^64, one more than a 64-bit size can hold. It is the smallest order whose square
  // overflows, so this probes the exact limit.
  EXPECT_EQ(inertia::congruence_workspace_size(std::size_t{1} << 32).error(), size_overflow);
  EXPECT_EQ(inertia::congruence_workspace_size(SIZE_MAX).error(), size_overflow);

  // Both orientations are tried, 2 x 3 and 3 x 2, so a test of only one dimension against the
  // other's bound would not pass.
  Owned wide{2, 3, std::vector<Rational128>(6)};
  Buffers b3(3);
  EXPECT_EQ(factor(wide.view(), b3).error(), InertiaError::not_square());
  EXPECT_EQ(factor(wide.view().transposed(), b3).error(), InertiaError::not_square());
  EXPECT_EQ(check(wide.view().transposed(), b3, b3.certificate()).error(), InertiaError::not_square());
  Owned asymmetric = integers(2, {1, 2, 3, 4});
  EXPECT_EQ(factor(asymmetric.view(), b3).error(), InertiaError::not_symmetric());
  EXPECT_EQ(check(asymmetric.view(), b3, b3.certificate()).error(), InertiaError::not_symmetric());

  // Each slice one short in turn, the earlier ones complete; nothing written.
  Owned form = integers(3, {1, 2, 3, 2, 5, 6, 3, 6, 0});
  // The 7s are markers: the comparisons after the loop show that the refused calls wrote neither
  // to the outputs nor to the integer and rational scratch.
  std::vector<std::size_t> permutation(3, 7), indices(6, 7);
  std::vector<Rational128> lower(9, q(7)), rationals(9, q(7));
  std::vector<PivotBlock> pivots(3, PivotBlock::scalar(q(7)));
  std::vector<i128> ints(9, 7);
  struct Case {
    std::size_t permutation, lower, pivots, integers, indices, rationals;
    InertiaError want;
  };
  // The six sizes follow the order of the Case fields. From the third row on, several later slices
  // are empty as well, yet the error names the earliest short one, which is what proves the order
  // of the checks.
  const Case cases[] = {
      {2, 9, 3, 9, 6, 9, InertiaError::insufficient_workspace(CongruenceScratch::Permutation, 3, 2)},
      {3, 4, 3, 9, 6, 9, InertiaError::insufficient_workspace(CongruenceScratch::LowerFactor, 9, 4)},
      {3, 9, 0, 0, 0, 0, InertiaError::insufficient_workspace(CongruenceScratch::PivotBlocks, 3, 0)},
      {3, 9, 3, 8, 0, 0, InertiaError::insufficient_workspace(CongruenceScratch::Integer, 9, 8)},
      {3, 9, 3, 9, 5, 0, InertiaError::insufficient_workspace(CongruenceScratch::Index, 6, 5)},
      {3, 9, 3, 9, 6, 8, InertiaError::insufficient_workspace(CongruenceScratch::Rational, 9, 8)},
  };
  for (const Case& c : cases) {
    // first(count) shortens the view and not the vector, so all cases share the same marked
    // storage.
    CongruenceOutput outputs{std::span(permutation).first(c.permutation), std::span(lower).first(c.lower),
                             std::span(pivots).first(c.pivots)};
    RankWorkspace rank{std::span(ints).first(c.integers), std::span(indices).first(c.indices),
                       std::span(rationals).first(c.rationals)};
    EXPECT_EQ(inertia::symmetric_congruence_into(form.view(), outputs, rank).error(), c.want);
  }
  EXPECT_EQ(permutation, std::vector<std::size_t>(3, 7));
  EXPECT_EQ(lower, std::vector<Rational128>(9, q(7)));
  EXPECT_EQ(pivots, std::vector<PivotBlock>(3, PivotBlock::scalar(q(7))));
  EXPECT_EQ(ints, std::vector<i128>(9, 7));
  EXPECT_EQ(rationals, std::vector<Rational128>(9, q(7)));
  EXPECT_EQ(InertiaError::insufficient_workspace(CongruenceScratch::LowerFactor, 9, 4).message(),
            "LowerFactor requires 9 entries, got 4");

  // Longer slices are accepted; only their leading entries are written.
  Buffers roomy(4);
  // The buffers are sized for n = 4 but the certificate's lower factor has 3 · 3 = 9 entries,
  // packed with a row stride of 3 and not 4. The pivots are 1, 5 − 2 · 2 = 1 and 0 − 3 · 3 = −9,
  // hence (2, 1, 0).
  auto factored = factor(form.view(), roomy);
  ASSERT_TRUE(factored.ok());
  EXPECT_EQ(factored->certificate().lower.size(), 9u);
  EXPECT_EQ(factored->inertia(), counts(2, 1, 0));
}

// The certificate of [[0, 2, 0], [2, 0, 0], [0, 0, 0]] with pieces replaced:
// every kind of refusal, and which one wins.
TEST(CongruenceCheck, RejectsEachKindOfWrongCertificate) {
  Owned form = integers(3, {0, 2, 0, 2, 0, 0, 0, 0, 0});
  Buffers buffers(3);
  ASSERT_TRUE(factor(form.view(), buffers).ok());
  // Copies of the genuine certificate, so each case can replace one piece and leave the others as
  // made.
  const std::vector<std::size_t> permutation = buffers.permutation;
  const std::vector<Rational128> lower = buffers.lower;
  const std::vector<PivotBlock> pivots = buffers.pivots;
  const PivotBlock pair = PivotBlock::zero_diagonal_pair(q(2));
  const PivotBlock next = PivotBlock::pair_continuation();
  const PivotBlock zero = PivotBlock::zero();

  struct Case {
    const char* what;
    std::vector<std::size_t> permutation;
    std::vector<Rational128> lower;
    std::vector<PivotBlock> pivots;
    CongruenceVerdict want;
  };
  auto rejected = [](CongruenceRejection r) { return CongruenceVerdict::rejected(r); };
  // The indices are row-major in a 3 x 3 factor: 1 is (0, 1) above the diagonal, 4 is (1, 1) on
  // it, 3 is (1, 0) between the two rows of the pair, and 7 is (2, 1). Entry (1, 0) must be zero
  // because the pair block itself carries that coupling.
  std::vector<Rational128> above = lower, diagonal = lower, in_pair = lower, in_zero = lower;
  above[1] = q(1);
  diagonal[4] = q(2);
  in_pair[3] = q(1);
  in_zero[7] = q(1);
  // Structural faults are reported before any value is compared. In the reconstruction cases the
  // first differing position counts: a pair value of 3 rebuilds (0, 0) correctly as 0 and fails at
  // (1, 0) with 3 against 2, while the scalar 2 already fails at (0, 0) with 2 against 0. The
  // order 1, 0, 2 is accepted because exchanging rows 0 and 1 leaves this form unchanged.
  const Case cases[] = {
      {"as made", permutation, lower, pivots, CongruenceVerdict::verified(counts(1, 1, 1))},
      {"pivots n + 1", permutation, lower, {pair, next, zero, zero}, rejected(CongruenceRejection::shape())},
      {"lower short", permutation, {lower.begin(), lower.end() - 1}, pivots, rejected(CongruenceRejection::shape())},
      {"permutation repeats", {0, 1, 0}, lower, pivots, rejected(CongruenceRejection::permutation())},
      {"permutation out of range", {0, 3, 2}, lower, pivots, rejected(CongruenceRejection::permutation())},
      // The permutation is checked row by row with the lower factor.
      {"lower before permutation", {0, 1, 0}, above, pivots, rejected(CongruenceRejection::lower_factor())},
      {"nonzero above diagonal", permutation, above, pivots, rejected(CongruenceRejection::lower_factor())},
      {"diagonal not one", permutation, diagonal, pivots, rejected(CongruenceRejection::lower_factor())},
      {"coupled pair rows", permutation, in_pair, pivots, rejected(CongruenceRejection::lower_factor())},
      {"zero block coupled", permutation, in_zero, {zero, zero, zero}, rejected(CongruenceRejection::lower_factor())},
      {"scalar after zero",
       permutation,
       lower,
       {zero, zero, PivotBlock::scalar(q(1))},
       rejected(CongruenceRejection::pivot_blocks())},
      {"zero scalar",
       permutation,
       lower,
       {PivotBlock::scalar(q(0)), next, zero},
       rejected(CongruenceRejection::pivot_blocks())},
      {"zero coupling",
       permutation,
       lower,
       {PivotBlock::zero_diagonal_pair(q(0)), next, zero},
       rejected(CongruenceRejection::pivot_blocks())},
      {"pair without continuation",
       permutation,
       lower,
       {pair, zero, zero},
       rejected(CongruenceRejection::pivot_blocks())},
      {"pair at the end", permutation, lower, {zero, zero, pair}, rejected(CongruenceRejection::pivot_blocks())},
      {"lone continuation", permutation, lower, {next, zero, zero}, rejected(CongruenceRejection::pivot_blocks())},
      {"pair value",
       permutation,
       lower,
       {PivotBlock::zero_diagonal_pair(q(3)), next, zero},
       rejected(CongruenceRejection::reconstruction(1, 0))},
      {"pair as two scalars",
       permutation,
       lower,
       {PivotBlock::scalar(q(2)), PivotBlock::scalar(q(-2)), zero},
       rejected(CongruenceRejection::reconstruction(0, 0))},
      {"reordered", {1, 0, 2}, lower, pivots, CongruenceVerdict::verified(counts(1, 1, 1))},
      {"zero block too short",
       permutation,
       lower,
       {PivotBlock::scalar(q(1)), zero, zero},
       rejected(CongruenceRejection::reconstruction(0, 0))},
  };
  for (const Case& c : cases) {
    CongruenceCertificate certificate{c.permutation, c.lower, c.pivots};
    // Dereferencing requires that the check produced a verdict: a malformed certificate is a
    // rejection, not an error value.
    EXPECT_EQ(*check(form.view(), buffers, certificate), c.want) << c.what;
  }

  // Structure is checked before the rank workspace's size.
  std::vector<std::size_t> repeat = {0, 0, 2};
  // With an empty workspace a repeated index is still rejected as a verdict, and only a
  // structurally valid certificate gets as far as the workspace error below.
  EXPECT_EQ(*inertia::check_congruence(form.view(), {repeat, lower, pivots}, {}),
            CongruenceVerdict::rejected(CongruenceRejection::permutation()));
  EXPECT_EQ(inertia::check_congruence(form.view(), {permutation, lower, pivots}, {}).error(),
            InertiaError::insufficient_workspace(CongruenceScratch::Integer, 9, 0));

  // A wrong pivot value is reported at the first differing position of the
  // permuted lower triangle, in the form's own indexing.
  Owned scaled = integers(3, {4, 2, 0, 2, 5, 6, 0, 6, 0});
  // The factors are pivots 4, 4 and −9 with multipliers 1/2 and 3/2, in the original order.
  // Raising the second pivot to 5 leaves (1, 0) at 2 but rebuilds (1, 1) as 1 + 5 = 6 against 5,
  // so that is the position reported.
  Buffers b(3);
  ASSERT_TRUE(factor(scaled.view(), b).ok());
  std::vector<PivotBlock> off = b.pivots;
  off[1] = PivotBlock::scalar(*off[1].value().checked_add(q(1)));
  EXPECT_EQ(*check(scaled.view(), b, {b.permutation, b.lower, off}),
            CongruenceVerdict::rejected(CongruenceRejection::reconstruction(b.permutation[1], b.permutation[1])));
}

// A caller may lend the lower factor's own storage as the rational scratch
// of the check: the rebuild must still read the factor as given. The
// denominators here are too wide for the integer replay, so every row is
// rebuilt in rationals; the second form also takes the pair's path.
TEST(CongruenceCheck, ScratchMayBeTheLowerFactorsStorage) {
  // This is 3^30, which has no common factor with 2^40. A common denominator for both entries is
  // therefore their product, between 2^87 and 2^88.
  i128 three_30 = 205891132094649;
  Rational128 two = q(1, bit(40));
  Rational128 three = q(1, three_30);
  const PivotBlock next = PivotBlock::pair_continuation();
  struct Case {
    const char* what;
    Owned form;
    std::vector<PivotBlock> pivots;
    CongruenceVerdict want;
  };
  // The lower factor is the identity in each case, so L D Lᵀ is D itself and a wrong pivot shows
  // up at its own diagonal position. The rejected cases differ from the accepted ones only in one
  // pivot.
  const Case cases[] = {
      {"diagonal",
       square(2, {two, q(0), q(0), three}),
       {PivotBlock::scalar(two), PivotBlock::scalar(three)},
       CongruenceVerdict::verified(counts(2, 0, 0))},
      {"diagonal, wrong pivot",
       square(2, {two, q(0), q(0), three}),
       {PivotBlock::scalar(three), PivotBlock::scalar(three)},
       CongruenceVerdict::rejected(CongruenceRejection::reconstruction(0, 0))},
      {"pair then scalar",
       square(3, {q(0), two, q(0), two, q(0), q(0), q(0), q(0), three}),
       {PivotBlock::zero_diagonal_pair(two), next, PivotBlock::scalar(q(-1, three_30))},
       CongruenceVerdict::rejected(CongruenceRejection::reconstruction(2, 2))},
      {"pair then scalar, as made",
       square(3, {q(0), two, q(0), two, q(0), q(0), q(0), q(0), three}),
       {PivotBlock::zero_diagonal_pair(two), next, PivotBlock::scalar(three)},
       CongruenceVerdict::verified(counts(2, 1, 0))},
  };
  for (const Case& c : cases) {
    std::size_t n = c.form.rows;
    std::vector<std::size_t> permutation(n);
    // Built anew for each case, since the call may leave scratch values in this storage.
    std::vector<Rational128> lower(n * n, q(0));
    for (std::size_t i = 0; i < n; ++i) {
      permutation[i] = i;
      lower[i * n + i] = q(1);
    }
    std::vector<i128> integers(n * n);
    std::vector<std::size_t> indices(2 * n);
    CongruenceCertificate certificate{permutation, lower, c.pivots};
    // The same vector is passed twice, inside the certificate as the lower factor and in the
    // workspace as the rationals. Both need n² entries, so the sizes agree.
    EXPECT_EQ(*inertia::check_congruence(c.form.view(), certificate, {integers, indices, lower}), c.want) << c.what;
  }
}

// Overflow can arise in the factorisation, in the independent rank or in the rebuild of a
// certificate. Each must come back as an error value naming its stage, never as a wrapped number
// or a rejection.
TEST(SymmetricCongruence, OverflowEndsInTheErrorValue) {
  // 1 − 2^100·2^100 does not fit.
  Owned huge = square(2, {q(1), q(bit(100)), q(bit(100)), q(1)});
  Buffers b2(2);
  EXPECT_EQ(factor(huge.view(), b2).error(), InertiaError::arithmetic(WideError::Overflow));
  EXPECT_EQ(InertiaError::arithmetic(WideError::Overflow).message(),
            "congruence arithmetic failed: wide arithmetic capacity exceeded");

  // The congruence fits, but the rank's row scale lcm(p, q) ≥ 2^127 does not.
  i128 p = bit(70) + 1;
  i128 r = bit(60) + 1;
  // Elimination gives the multiplier p/r and the second pivot −p/r², with parts near 2^70 and
  // 2^120, which fit. The first row's denominators p and r have no common factor, so clearing them
  // needs about 2^130.
  Owned scales = square(2, {q(1, p), q(1, r), q(1, r), q(0)});
  auto ranked = factor(scales.view(), b2);
  EXPECT_EQ(ranked.error(), InertiaError::independent_rank(EliminationError::capacity(EliminationStep::RowScale)));
  EXPECT_EQ(ranked.error().message(), "independent rank failed: exact arithmetic capacity exceeded during RowScale");

  // A certificate whose rebuild overflows is an error of the check.
  Owned small = integers(2, {2, 0, 0, 1});
  std::vector<std::size_t> identity = {0, 1};
  // Rebuilding entry (1, 0) needs I128_MAX · 2. The certificate is structurally valid, so the
  // outcome is an arithmetic error and not a rejection.
  std::vector<Rational128> big_lower = {q(1), q(0), q(I128_MAX), q(1)};
  std::vector<PivotBlock> pivots = {PivotBlock::scalar(q(2)), PivotBlock::scalar(q(1))};
  EXPECT_EQ(check(small.view(), b2, {identity, big_lower, pivots}).error(),
            InertiaError::arithmetic(WideError::Overflow));
}

// The texts are compared whole, so a change in wording, punctuation or field order fails here. The
// accessors at the end are called on values of the wrong kind and must throw.
TEST(InertiaText, MessagesAndDebugTexts) {
  EXPECT_EQ(InertiaError::not_square().message(), "matrix must be square");
  EXPECT_EQ(InertiaError::not_symmetric().message(), "matrix must be symmetric");
  EXPECT_EQ(InertiaError::rejected(CongruenceRejection::rank_mismatch()).message(),
            "congruence certificate rejected: RankMismatch");
  EXPECT_EQ(InertiaError::rejected(CongruenceRejection::reconstruction(2, 0)).message(),
            "congruence certificate rejected: Reconstruction { row: 2, column: 0 }");
  EXPECT_EQ(InertiaError::independent_rank(EliminationError::insufficient_workspace(EliminationScratch::Integer, 6, 4))
                .message(),
            "independent rank failed: Integer scratch requires 6 entries, got 4");

  const std::pair<InertiaError, const char*> errors[] = {
      {InertiaError::not_square(), "NotSquare"},
      {InertiaError::not_symmetric(), "NotSymmetric"},
      {InertiaError::insufficient_workspace(CongruenceScratch::Permutation, 4, 0),
       "InsufficientWorkspace { scratch: Permutation, required: 4, available: 0 }"},
      {InertiaError::arithmetic(WideError::Overflow), "Arithmetic(Overflow)"},
      {InertiaError::independent_rank(EliminationError::capacity(EliminationStep::RowScale)),
       "IndependentRank(Capacity(RowScale))"},
      {InertiaError::rejected(CongruenceRejection::reconstruction(1, 0)),
       "Rejected(Reconstruction { row: 1, column: 0 })"},
  };
  for (const auto& [error, text] : errors) EXPECT_EQ(debug_text(error), text);

  // The index is cast to the enumeration, so this list must keep the declaration order of
  // CongruenceScratch; a new enumerator in the middle shifts the names after it.
  const char* scratches[] = {"Permutation", "LowerFactor", "PivotBlocks", "Integer", "Index", "Rational"};
  for (std::size_t i = 0; i < std::size(scratches); ++i) {
    EXPECT_EQ(debug_text(static_cast<CongruenceScratch>(i)), scratches[i]);
    EXPECT_EQ(variant_name(static_cast<CongruenceScratch>(i)), scratches[i]);
  }
  const std::pair<CongruenceRejection, const char*> rejections[] = {
      {CongruenceRejection::shape(), "Shape"},
      {CongruenceRejection::permutation(), "Permutation"},
      {CongruenceRejection::lower_factor(), "LowerFactor"},
      {CongruenceRejection::pivot_blocks(), "PivotBlocks"},
      {CongruenceRejection::reconstruction(2, 0), "Reconstruction { row: 2, column: 0 }"},
      {CongruenceRejection::rank_mismatch(), "RankMismatch"},
  };
  for (const auto& [rejection, text] : rejections) EXPECT_EQ(debug_text(rejection), text);

  EXPECT_EQ(debug_text(counts(2, 1, 0)), "Inertia { positive: 2, negative: 1, zero: 0 }");
  EXPECT_EQ(debug_text(CongruenceVerdict::verified(counts(1, 1, 1))),
            "Verified(Inertia { positive: 1, negative: 1, zero: 1 })");
  EXPECT_EQ(debug_text(CongruenceVerdict::rejected(CongruenceRejection::shape())), "Rejected(Shape)");
  EXPECT_EQ(debug_text(PivotBlock::scalar(q(-1, 2))), "Scalar(Rational128(Rational128 { n: -1, d: 2 }))");
  EXPECT_EQ(debug_text(PivotBlock::zero_diagonal_pair(q(3))),
            "ZeroDiagonalPair(Rational128(Rational128 { n: 3, d: 1 }))");
  EXPECT_EQ(debug_text(PivotBlock::pair_continuation()), "PairContinuation");
  // A default-constructed block is a zero block, so a freshly sized vector of pivots starts out as
  // a form of rank zero.
  EXPECT_EQ(debug_text(PivotBlock()), "Zero");

  // The cast to void discards the result on purpose: only the throw matters, as each value lacks
  // the part that is asked for.
  EXPECT_THROW((void)PivotBlock::zero().value(), InternalFault);
  EXPECT_THROW((void)CongruenceVerdict::verified({}).rejection(), InternalFault);
  EXPECT_THROW((void)InertiaError::not_square().arithmetic_error(), InternalFault);
}

// ---- Independent oracles over GMP rationals --------------------------------

using QMatrix = std::vector<std::vector<oracle::Q>>;

// Reads through at(), so a transposed view is copied in its logical orientation. The GMP rationals
// grow as needed, which frees the oracles from the 128-bit limit they are used to judge.
QMatrix to_gmp(const Rational128Matrix& m) {
  QMatrix a(m.rows(), std::vector<oracle::Q>(m.cols()));
  for (std::size_t i = 0; i < m.rows(); ++i) {
    for (std::size_t j = 0; j < m.cols(); ++j) a[i][j].set(m.at(i, j));
  }
  return a;
}

// The characteristic polynomial det(xI − A), constant term first, by
// similarity reduction to upper Hessenberg form and its row recurrence.
std::vector<oracle::Q> characteristic_polynomial(QMatrix h) {
  // Each step below changes rows and columns together, which keeps the eigenvalues. For [[0, 1],
  // [1, 0]] there is nothing to reduce, and the recurrence gives x and then x² − 1, returned as
  // −1, 0, 1.
  std::size_t n = h.size();
  oracle::Q factor, product;
  // The last two columns have no entries below the subdiagonal, so the loop stops before them;
  // writing k + 2 < n also avoids an unsigned wrap when n is 0 or 1.
  for (std::size_t k = 0; k + 2 < n; ++k) {
    std::size_t p = k + 1;
    while (p < n && h[p][k].is_zero()) ++p;
    // The column is already clear from the subdiagonal down. The zero left at (k+1, k) is
    // harmless, because the recurrence multiplies by subdiagonal entries and never divides by
    // them.
    if (p == n) continue;
    // Exchanging the rows alone would change the eigenvalues; exchanging the same two columns as
    // well makes it a similarity.
    if (p != k + 1) {
      std::swap(h[p], h[k + 1]);
      for (auto& row : h) std::swap(row[p], row[k + 1]);
    }
    for (std::size_t i = k + 2; i < n; ++i) {
      if (h[i][k].is_zero()) continue;
      mpq_div(factor.get(), h[i][k].get(), h[k + 1][k].get());
      for (std::size_t j = 0; j < n; ++j) {  // row i −= factor · row k+1
        mpq_mul(product.get(), factor.get(), h[k + 1][j].get());
        mpq_sub(h[i][j].get(), h[i][j].get(), product.get());
      }
      // This undoes the row step from the right, as a similarity requires. It touches only column
      // k + 1, so the zero just made at (i, k) stays.
      for (std::size_t r = 0; r < n; ++r) {  // column k+1 += factor · column i
        mpq_mul(product.get(), factor.get(), h[r][i].get());
        mpq_add(h[r][k + 1].get(), h[r][k + 1].get(), product.get());
      }
    }
  }
  // p_m = (x − h[m−1][m−1]) p_{m−1} − Σ_{i≥1} h[m−1−i][m−1] · Π_{j=m−i}^{m−1} h[j][j−1] · p_{m−1−i}
  std::vector<std::vector<oracle::Q>> polys(n + 1);
  // The empty leading block has the constant polynomial 1, which starts the recurrence and is also
  // the answer for n = 0.
  polys[0].resize(1);
  mpq_set_ui(polys[0][0].get(), 1, 1);
  oracle::Q chain, term;
  for (std::size_t m = 1; m <= n; ++m) {
    std::vector<oracle::Q> p(m + 1);
    // Multiplying by x moves coefficient c to c + 1, while the diagonal entry is subtracted in
    // place. The sums are built up in p without setting it first, so new oracle::Q values must
    // start at zero.
    for (std::size_t c = 0; c < m; ++c) {
      mpq_add(p[c + 1].get(), p[c + 1].get(), polys[m - 1][c].get());
      mpq_mul(product.get(), h[m - 1][m - 1].get(), polys[m - 1][c].get());
      mpq_sub(p[c].get(), p[c].get(), product.get());
    }
    // The chain gains one subdiagonal factor per step. For m = 3 it is h[2][1] at i = 1 and
    // h[2][1] · h[1][0] at i = 2, paired with h[1][2] · p_1 and h[0][2] · p_0.
    mpq_set_ui(chain.get(), 1, 1);
    for (std::size_t i = 1; i < m; ++i) {
      mpq_mul(chain.get(), chain.get(), h[m - i][m - i - 1].get());
      mpq_mul(term.get(), chain.get(), h[m - 1 - i][m - 1].get());
      for (std::size_t c = 0; c < polys[m - 1 - i].size(); ++c) {
        mpq_mul(product.get(), term.get(), polys[m - 1 - i][c].get());
        mpq_sub(p[c].get(), p[c].get(), product.get());
      }
    }
    polys[m] = std::move(p);
  }
  return polys[n];
}

// Sign changes of the nonzero coefficients, highest degree first.
std::size_t sign_changes(const std::vector<int>& signs) {
  std::size_t changes = 0;
  int last = 0;
  // The test compares before decrementing, so c runs from size − 1 down to 0 without an unsigned
  // wrap and an empty list is skipped.
  for (std::size_t c = signs.size(); c-- > 0;) {
    // A zero coefficient neither counts as a change nor resets the last sign: +, 0, − is one
    // change.
    if (signs[c] == 0) continue;
    if (last != 0 && signs[c] != last) ++changes;
    last = signs[c];
  }
  return changes;
}

// All eigenvalues of a symmetric matrix are real, so Descartes' rule of
// signs counts the positive roots of the characteristic polynomial exactly,
// and those of p(−x) the negative ones.
Inertia spectral_inertia(const Rational128Matrix& m) {
  std::vector<oracle::Q> p = characteristic_polynomial(to_gmp(m));
  std::vector<int> signs(p.size()), mirrored(p.size());
  // The number of vanishing low coefficients is the multiplicity of the eigenvalue 0. The search
  // ends at the latest at the leading coefficient, which is 1.
  std::size_t zero = 0;
  while (zero < p.size() && p[zero].is_zero()) ++zero;
  // Replacing x by −x flips the odd coefficients. For x² − 1 both sign lists are −, 0, +, giving
  // one positive and one negative eigenvalue and no zero. By Sylvester's law of inertia these
  // counts equal those of the congruence's pivots.
  for (std::size_t c = 0; c < p.size(); ++c) {
    signs[c] = mpq_sgn(p[c].get());
    mirrored[c] = c % 2 == 0 ? signs[c] : -signs[c];
  }
  return {sign_changes(signs), sign_changes(mirrored), zero};
}

// The verdict the entry-by-entry comparison of L D Lᵀ (formed in full over
// GMP) with P A Pᵀ gives for a structurally valid certificate.
CongruenceVerdict gmp_reconstruction_verdict(const Rational128Matrix& m, const CongruenceCertificate& c) {
  std::size_t n = m.rows();
  // Columns of ld that no branch below fills stay zero, which is the contribution a zero block
  // must make.
  QMatrix l(n, std::vector<oracle::Q>(n)), ld(n, std::vector<oracle::Q>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) l[i][j].set(c.lower[i * n + j]);
  }
  Inertia inertia;
  oracle::Q value;
  for (std::size_t k = 0; k < n; ++k) {
    const PivotBlock& block = c.pivots[k];
    if (block.kind() == PivotBlock::Kind::Scalar) {
      value.set(block.value());
      for (std::size_t i = 0; i < n; ++i) mpq_mul(ld[i][k].get(), l[i][k].get(), value.get());
      // The sign test has only two outcomes and relies on a structurally valid certificate, in
      // which a scalar is not zero.
      ++(block.value() > Rational128::ZERO ? inertia.positive : inertia.negative);
    } else if (block.kind() == PivotBlock::Kind::ZeroDiagonalPair) {
      // Multiplying by [[0, b], [b, 0]] swaps the two columns and scales them: column k takes b
      // times column k + 1 of L and the reverse. Both are filled here, so the continuation at k +
      // 1 needs no branch, and validity ensures that k + 1 exists.
      value.set(block.value());
      for (std::size_t i = 0; i < n; ++i) {
        mpq_mul(ld[i][k].get(), l[i][k + 1].get(), value.get());
        mpq_mul(ld[i][k + 1].get(), l[i][k].get(), value.get());
      }
      ++inertia.positive;
      ++inertia.negative;
    } else if (block.kind() == PivotBlock::Kind::Zero) {
      ++inertia.zero;
    }
  }
  oracle::Q sum, product, entry;
  // The lower triangle is walked row by row, as the code under test does. The order matters, since
  // the first difference is part of the verdict being compared.
  for (std::size_t h = 0; h < n; ++h) {
    for (std::size_t s = 0; s <= h; ++s) {
      mpq_set_ui(sum.get(), 0, 1);
      for (std::size_t k = 0; k < n; ++k) {
        mpq_mul(product.get(), ld[h][k].get(), l[s][k].get());
        mpq_add(sum.get(), sum.get(), product.get());
      }
      // Row h of the factor stands for row permutation[h] of the form, and the rejection reports
      // the form's indices.
      entry.set(m.at(c.permutation[h], c.permutation[s]));
      if (!(sum == entry)) {
        return CongruenceVerdict::rejected(CongruenceRejection::reconstruction(c.permutation[h], c.permutation[s]));
      }
    }
  }
  return CongruenceVerdict::verified(inertia);
}

// Random symmetric forms with small entries, up to 24 x 24:
// 0: entries in −2..2; 1: B S Bᵀ with B of rank k ≤ n (singular when k < n),
// S = diag(±1); 2: entries in −2..2 with a zero diagonal (2x2 pivots);
// 3: [[0, B], [Bᵀ, 0]]-like sparse forms with zero diagonal; 4: rationals
// n/d, |n| ≤ 2, d ≤ 3, up to 10 x 10.
class FormSource {
 public:
  explicit FormSource(std::uint64_t seed) : engine_(seed) {}

  Owned next(int mode) {
    std::size_t n = 1 + pick(mode == 4 ? 10 : 24);
    Owned m{n, n, std::vector<Rational128>(n * n)};
    // Writes both mirrored cells, so each form is symmetric by construction although the loops
    // visit only the lower triangle.
    auto set = [&](std::size_t i, std::size_t j, Rational128 v) { m.data[i * n + j] = m.data[j * n + i] = v; };
    if (mode == 1) {
      // k lies between 1 and n, so the rank of the product is at most k and the form is singular
      // whenever k < n. Each sum has k terms of −1, 0 or 1 and stays within ±24.
      std::size_t k = pick(n) + 1;
      std::vector<i128> b(n * k), s(k);
      for (auto& x : b) x = static_cast<i128>(pick(3)) - 1;
      for (auto& x : s) x = pick(2) ? 1 : -1;
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
          i128 sum = 0;
          for (std::size_t t = 0; t < k; ++t) sum += b[i * k + t] * s[t] * b[j * k + t];
          set(i, j, q(sum));
        }
      }
      return m;
    }
    std::size_t half = n / 2;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        Rational128 v = q(static_cast<i128>(pick(5)) - 2, mode == 4 ? 1 + static_cast<i128>(pick(3)) : 1);
        if ((mode == 2 || mode == 3) && i == j) v = Rational128::ZERO;
        // Only entries that couple the two halves survive, and about a third of those are dropped.
        // With n odd the halves differ in size, so the form is singular: n = 5 splits into 2 and 3
        // and has rank at most 4. The number is drawn only for coupling entries, which is part of
        // the fixed random sequence.
        if (mode == 3 && ((i < half) == (j < half) || pick(3) == 0)) v = Rational128::ZERO;
        set(i, j, v);
      }
    }
    return m;
  }

  // Gives a value from 0 to bound − 1, so the bound must not be zero; callers guard the cases
  // where it could be. The tests use it too, so their choices come from the same stream as the
  // forms.
  std::size_t pick(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }

 private:
  std::mt19937_64 engine_;
};

// Each mode gets 50 of the 250 trials. A factored form is compared with two GMP oracles, its
// spectrum and its rebuilt product, and then its certificate is changed in one piece at a time.
TEST(SymmetricCongruenceProperty, InertiaMatchesTheSpectrumAndTamperingIsCaught) {
  FormSource source(1105);
  std::size_t verified = 0, pairs = 0, singular = 0;
  for (int trial = 0; trial < 250; ++trial) {
    Owned m = source.next(trial % 5);
    // The view refers to the data in m, which must stay alive for the whole trial.
    Rational128Matrix form = m.view();
    std::size_t n = form.rows();
    Buffers buffers(n);
    auto factored = factor(form, buffers);
    if (!factored) {
      // Only capacity may stop a form of small entries.
      ASSERT_EQ(factored.error(), InertiaError::arithmetic(WideError::Overflow)) << "trial " << trial;
      continue;
    }
    ++verified;
    const Inertia inertia = factored->inertia();
    ASSERT_EQ(inertia, spectral_inertia(form)) << "trial " << trial;
    const CongruenceCertificate made = factored->certificate();
    ASSERT_EQ(gmp_reconstruction_verdict(form, made), CongruenceVerdict::verified(inertia)) << "trial " << trial;
    for (const PivotBlock& b : buffers.pivots) pairs += b.kind() == PivotBlock::Kind::ZeroDiagonalPair;
    singular += inertia.zero > 0;

    const std::vector<std::size_t> permutation = buffers.permutation;
    const std::vector<Rational128> lower = buffers.lower;
    const std::vector<PivotBlock> pivots = buffers.pivots;
    // Zero blocks come last, so columns 0 to live − 1 are exactly those with a pivot. A change
    // elsewhere would break the structure and not the reconstruction.
    std::size_t live = n - inertia.zero;

    // A lower entry in a pivot column changed.
    if (live > 0 && n > 1) {
      // h is at least 1 and t is below both h and live, so the entry lies strictly under the
      // diagonal in a pivot column. The link inside a pair is left out, as it must be zero and
      // would be refused as a lower-factor fault, which the GMP oracle does not model.
      std::size_t h = 1 + source.pick(n - 1);
      std::size_t t = source.pick(std::min(h, live));
      bool pair_link = pivots[t].kind() == PivotBlock::Kind::ZeroDiagonalPair && h == t + 1;
      if (!pair_link) {
        std::vector<Rational128> wrong = lower;
        wrong[h * n + t] = *wrong[h * n + t].checked_add(q(1));
        CongruenceCertificate c{permutation, wrong, pivots};
        auto verdict = check(form, buffers, c);
        if (verdict.ok()) {
          EXPECT_EQ(*verdict, gmp_reconstruction_verdict(form, c)) << "trial " << trial;
          EXPECT_FALSE(verdict->is_verified()) << "trial " << trial;
        } else {
          EXPECT_EQ(verdict.error(), InertiaError::arithmetic(WideError::Overflow));
        }
      }
    }
    // Two permutation entries exchanged: rejected unless the exchange is a
    // symmetry of the form; one entry repeated.
    if (n > 1) {
      // Drawing j from n − 1 values and stepping over i gives two distinct positions: with i = 2,
      // a draw of 2 becomes 3.
      std::size_t i = source.pick(n), j = source.pick(n - 1);
      if (j >= i) ++j;
      std::vector<std::size_t> swapped = permutation;
      std::swap(swapped[i], swapped[j]);
      CongruenceCertificate c{swapped, lower, pivots};
      EXPECT_EQ(*check(form, buffers, c), gmp_reconstruction_verdict(form, c)) << "trial " << trial;
      std::vector<std::size_t> repeated = permutation;
      repeated[std::max(i, j)] = repeated[std::min(i, j)];
      EXPECT_EQ(*check(form, buffers, {repeated, lower, pivots}),
                CongruenceVerdict::rejected(CongruenceRejection::permutation()));
    }
    // A pivot value changed, or negated.
    if (live > 0) {
      std::size_t k = source.pick(live);
      // A continuation holds no value of its own, so the change goes to the pair that starts one
      // position earlier. It cannot be the first block, so k does not go below zero.
      if (pivots[k].kind() == PivotBlock::Kind::PairContinuation) --k;
      for (bool negate : {false, true}) {
        std::vector<PivotBlock> wrong = pivots;
        Rational128 v = pivots[k].value();
        // A pivot of −1 plus 1 would be zero and be refused as a malformed block before any
        // comparison, so it becomes 1 instead.
        Rational128 changed = negate ? *v.checked_neg() : (v == q(-1) ? q(1) : *v.checked_add(q(1)));
        wrong[k] = pivots[k].kind() == PivotBlock::Kind::Scalar ? PivotBlock::scalar(changed)
                                                                : PivotBlock::zero_diagonal_pair(changed);
        CongruenceCertificate c{permutation, lower, wrong};
        CongruenceVerdict want = gmp_reconstruction_verdict(form, c);
        EXPECT_FALSE(want.is_verified()) << "trial " << trial;
        EXPECT_EQ(*check(form, buffers, c), want) << "trial " << trial;
      }
    }
  }
  // The sample exercises what it claims to.
  EXPECT_GT(verified, 200u);
  EXPECT_GT(pairs, 20u);
  EXPECT_GT(singular, 20u);
}


// A nonzero value of about `bits` bits (0 bits: zero), either sign.
i128 wide_value(std::mt19937_64& engine, int bits) {
  // Handled first because the shift below would otherwise be by all 128 bits, which is undefined.
  if (bits == 0) return 0;
  u128 magnitude = (static_cast<u128>(engine()) << 64 | engine()) >> (128 - bits);
  // Setting the top bit makes the length exact: bits = 3 gives 4 to 7. The later addition of up to
  // 2 can then reach 9, and it is left out at 127 bits, where it could pass the largest i128.
  magnitude |= static_cast<u128>(1) << (bits - 1);
  if (bits < 127 && engine() % 4 == 0) magnitude += engine() % 3;  // just past a power of two
  auto value = static_cast<i128>(magnitude);
  return engine() % 2 == 0 ? value : -value;
}

// Symmetric forms whose congruence runs from far inside 128 bits to past
// it: entries of a few bits up to past 2^64, integers and fractions, some
// with a zero diagonal or of low rank.
Owned wide_form(std::mt19937_64& engine, int trial) {
  static const int numerator_bits[] = {2, 3, 8, 20, 31, 40, 50, 60, 62, 63, 64, 65, 66};
  static const int denominator_bits[] = {0, 0, 0, 2, 3, 10, 20, 33};
  // Every tenth form has order 10 to 24 and small integer entries, so growth comes from the number
  // of steps; the others have order 1 to 6 and get their width from the entries.
  std::size_t n = trial % 10 == 0 ? 10 + engine() % 15 : 1 + engine() % 6;
  int bits = n > 8 ? 2 : numerator_bits[engine() % std::size(numerator_bits)];
  int denominator = n > 8 ? 0 : denominator_bits[engine() % std::size(denominator_bits)];
  Owned m{n, n, std::vector<Rational128>(n * n)};
  bool zero_diagonal = trial % 7 == 3;
  // Low rank takes precedence over the zero diagonal: trial 24 meets both conditions and is built
  // from the basis, with a nonzero diagonal.
  bool low_rank = trial % 5 == 4 && n > 1;
  std::vector<Rational128> basis(n);
  for (auto& b : basis) b = q(wide_value(engine, 1 + static_cast<int>(engine() % 3)));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      Rational128 v = Rational128::ZERO;
      if (low_rank) {
        // A rank-one form times a wide scalar.
        Rational128 scale = q(bits > 40 ? bit(bits - 4) + static_cast<i128>(engine() % 3) : 1 + static_cast<i128>(engine() % 5));
        // Basis entries are at most 9 in magnitude and the scale at most 2^62 + 2, so the product
        // stays below 2^69 and both checked steps succeed.
        v = basis[i].checked_mul(basis[j]).value().checked_mul(scale).value();
      } else if (!(zero_diagonal && i == j) && engine() % 6 != 0) {
        // When denominators are in use the drawn one is at least 2, before any reduction. About
        // one entry in six is left at zero, which varies the pivot order.
        i128 d = denominator == 0 ? 1 : 1 + int128::magnitude(wide_value(engine, denominator));
        v = q(wide_value(engine, 1 + static_cast<int>(engine() % bits)), d);
      }
      m.data[i * n + j] = m.data[j * n + i] = v;
    }
  }
  return m;
}

// What check_congruence must answer for a structurally valid certificate.
void expect_check_agrees(const Rational128Matrix& form, Buffers& buffers, const CongruenceCertificate& c, int trial,
                         int (&seen)[3]) {
  // The outcome slots of seen are 0 for verified, 1 for rejected and 2 for an error. The assertion
  // on ok() must come first, because the branches read either the errors or the verdicts of both
  // sides; a fatal failure leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  auto want = reference::check(form, c);
  auto got = check(form, buffers, c);
  ASSERT_EQ(got.ok(), want.ok()) << "trial " << trial;
  if (!want.ok()) {
    EXPECT_EQ(got.error(), want.error()) << "trial " << trial;
    ++seen[2];
  } else {
    EXPECT_EQ(*got, *want) << "trial " << trial;
    ++seen[want->is_verified() ? 0 : 1];
  }
}

// The integer factorisation and replay stand for the checked rational
// steps: on forms from a few bits to past the 128-bit boundary, the
// factorisation gives the same certificate or the same error, and the check
// of the certificate, and of changed ones, the same verdict or error as the
// steps written out plainly.
TEST(SymmetricCongruenceProperty, IntegerStepsAgreeWithTheCheckedSteps) {
  std::mt19937_64 engine(1105);
  // Outcome slots: 0 for a certificate equal to the reference's, 1 for one that the reference
  // check rejects, 2 for an error.
  int factored[3] = {0, 0, 0};
  int checked[3] = {0, 0, 0};
  const std::vector<std::vector<i128>> boundary = reference::boundary_forms();
  const int boundary_count = static_cast<int>(boundary.size());
  // Negative trials walk the boundary forms from index 0, the rest draw random ones. The list
  // holds flat entries, so four of them mean a 2 x 2 form and any other length is read as 3 x 3.
  for (int trial = -boundary_count; trial < 3000; ++trial) {
    Owned m = trial < 0 ? integers(boundary[static_cast<std::size_t>(trial + boundary_count)].size() == 4 ? 2 : 3,
                                   boundary[static_cast<std::size_t>(trial + boundary_count)])
                        : wide_form(engine, trial);
    // A remainder of a negative number is never 1 in C++, so boundary forms are used as they stand
    // and only random ones are transposed.
    Rational128Matrix form = trial % 4 == 1 ? m.view().transposed() : m.view();
    std::size_t n = form.rows();
    Buffers buffers(n);
    auto got = factor(form, buffers);
    auto plain = reference::factor(form);
    if (!plain) {
      ASSERT_FALSE(got.ok()) << "trial " << trial;
      EXPECT_EQ(got.error(), InertiaError::arithmetic(plain.error())) << "trial " << trial;
      ++factored[2];
      continue;
    }
    // The factorisation checks its own result before returning it, so the reference must be
    // checked too: steps that succeed may still be followed by an overflow in the check, and then
    // that error is the one expected.
    auto want = reference::check(form, plain->view());
    ASSERT_TRUE(want.ok() || !got.ok()) << "trial " << trial;
    if (!want.ok() || !want->is_verified()) {
      ASSERT_FALSE(got.ok()) << "trial " << trial;
      EXPECT_EQ(got.error(), want.ok() ? InertiaError::rejected(want->rejection()) : want.error()) << "trial " << trial;
      ++factored[want.ok() ? 1 : 2];
    } else {
      ASSERT_TRUE(got.ok()) << "trial " << trial << ": " << debug_text(got.error());
      EXPECT_EQ(got->inertia(), want->inertia()) << "trial " << trial;
      EXPECT_EQ(buffers.permutation, plain->permutation) << "trial " << trial;
      EXPECT_EQ(buffers.lower, plain->lower) << "trial " << trial;
      EXPECT_EQ(buffers.pivots, plain->pivots) << "trial " << trial;
      ++factored[0];
    }

    // The certificate itself, changed ones, and the certificate against a
    // changed form.
    ASSERT_NO_FATAL_FAILURE(expect_check_agrees(form, buffers, plain->view(), trial, checked));
    std::size_t live = 0;
    // Ends as one more than the index of the last block that is not zero, or 0 if there is none.
    for (std::size_t k = 0; k < n; ++k) live = plain->pivots[k].kind() == PivotBlock::Kind::Zero ? live : k + 1;
    // The nudge is never zero, since at least one bit is asked for. Its numerator has up to about
    // 70 bits, so some changes merely alter a value and others push the check over the edge.
    Rational128 nudge = q(wide_value(engine, 1 + static_cast<int>(engine() % 70)), 1 + engine() % 3);
    if (live > 0 && n > 1) {
      std::size_t h = 1 + engine() % (n - 1);
      std::size_t t = engine() % std::min(h, live);
      if (!(plain->pivots[t].kind() == PivotBlock::Kind::ZeroDiagonalPair && h == t + 1)) {
        reference::Congruence changed = *plain;
        auto sum = changed.lower[h * n + t].checked_add(nudge);
        // If the sum does not fit, the nudge itself takes the place, so there is still a changed
        // entry to check. Any value is structurally allowed here, as the link inside a pair was
        // excluded above.
        changed.lower[h * n + t] = sum ? *sum : nudge;
        ASSERT_NO_FATAL_FAILURE(expect_check_agrees(form, buffers, changed.view(), trial, checked));
      }
      std::size_t k = engine() % live;
      if (plain->pivots[k].kind() == PivotBlock::Kind::PairContinuation) --k;
      auto moved = plain->pivots[k].value().checked_add(nudge);
      // A sum that overflowed has no value to use, and a zero pivot would be a malformed block, so
      // both are passed over.
      if (moved && !moved->is_zero()) {
        reference::Congruence changed = *plain;
        changed.pivots[k] = plain->pivots[k].kind() == PivotBlock::Kind::Scalar ? PivotBlock::scalar(*moved)
                                                                                : PivotBlock::zero_diagonal_pair(*moved);
        ASSERT_NO_FATAL_FAILURE(expect_check_agrees(form, buffers, changed.view(), trial, checked));
      }
    }
    // Here the certificate stays and the form changes. Both mirrored cells get the same value,
    // otherwise the symmetry check would answer first; with i equal to j this is a single diagonal
    // cell.
    Owned other = m;
    std::size_t i = engine() % n, j = engine() % n;
    auto sum = other.data[i * n + j].checked_add(nudge);
    other.data[i * n + j] = other.data[j * n + i] = sum ? *sum : nudge;
    ASSERT_NO_FATAL_FAILURE(expect_check_agrees(other.view(), buffers, plain->view(), trial, checked));
  }
  // Every outcome occurs, so the comparison covers each of them (the
  // factorisation's own certificates are never refused).
  EXPECT_GT(factored[0], 500);
  EXPECT_GT(factored[2], 500);
  // These minimum counts fail the test if a change to the generators lets one outcome become rare,
  // even when every comparison made still agrees.
  for (int outcome = 0; outcome < 3; ++outcome) EXPECT_GT(checked[outcome], 300) << "check outcome " << outcome;
}

}  // namespace
}  // namespace quorvatrine
