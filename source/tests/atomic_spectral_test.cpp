/*
 * Tests exact Pick matrices of signed atoms, Taylor coefficients of pole terms and disks that
 * isolate one pole, mainly against fractions worked by hand. Matrix cases go through two helpers:
 * one creates the pole table and fills fresh buffers, the other passes a matrix and its samples to
 * the library's check, so construction and check can be tested apart. Pole terms must be grouped
 * before their coefficients are taken, and a chosen disk is handed back to the verifier with the
 * same points and request. The closing random case sends matrices through construction, check and
 * congruence, then compares entries and inertia with GMP.
 */
#include "atomic_spectral.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "congruence_fixtures.hpp"
#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using atomic_spectral::AtomicError;
using atomic_spectral::PoleError;
using signed_spectral::SpectralAtom;
using signed_spectral::SpectralError;
using quorvatrine::testing::q;

// A table's atoms with the Pick matrix and Cauchy rows built for samples.
struct Built {
  // Row-major, samples × samples. Entry (j, m) is the sum over the atoms of residue / ((pole −
  // s_j)(pole − s_m)), so the matrix is symmetric.
  std::vector<Rational128> gram;
  // The reciprocals 1 / (pole − sample), grouped by atom: the values of the first atom at the
  // samples in order, then those of the next atom.
  std::vector<Rational128> scratch;
};

// Errors from the table and from the construction come back through the same Result, so a case can
// test either one by its error value.
Result<Built, AtomicError> build(const std::vector<SpectralAtom>& atoms, const std::vector<Rational128>& samples) {
  RealPoleTable table = QUORVATRINE_TRY(RealPoleTable::create(atoms));
  // The construction does not resize its outputs: it refuses wrong lengths, so both vectors get
  // their full size here, samples² and samples × atoms.
  Built built{std::vector<Rational128>(samples.size() * samples.size()),
              std::vector<Rational128>(samples.size() * atoms.size())};
  QUORVATRINE_TRY(atomic_spectral::signed_pick_gram_into(table, samples, built.gram, built.scratch));
  return built;
}

// The shape is passed apart from the samples so that a case can offer a matrix of the wrong size.
// The data must hold rows × cols entries.
Result<bool, AtomicError> check(const std::vector<SpectralAtom>& atoms, const std::vector<Rational128>& samples,
                                std::size_t rows, std::size_t cols, const std::vector<Rational128>& data) {
  // value() takes the table for granted, so callers must pass strictly increasing poles. Errors
  // that reach the caller come from the check itself.
  RealPoleTable table = RealPoleTable::create(atoms).value();
  return atomic_spectral::check_signed_pick_gram(table, samples, Rational128Matrix::create(rows, cols, data).value());
}

// With f(s) = 3/(2 − s) − 2/(4 − s), the residues have opposite signs, so a lost sign shows in the
// results. The poles have indices 0 and 1 in the error values.
const std::vector<SpectralAtom> EXAMPLE{{q(2), q(3)}, {q(4), q(-2)}};

TEST(AtomicError, MessagesAndDebugTexts) {
  struct Case {
    AtomicError error;
    const char* message;
    const char* debug;
  };
  // The index or inner error has to appear in the debug text, and a wrapped error gives its own
  // message without a prefix.
  const Case cases[] = {
      {AtomicError::unordered_or_repeated_poles(), "group atoms in strictly increasing pole order",
       "UnorderedOrRepeatedPoles"},
      {AtomicError::negative_stieltjes_weight(), "Stieltjes weights must be nonnegative", "NegativeStieltjesWeight"},
      {AtomicError::spectral(SpectralError::shift_at_pole(1)), "shift equals pole at atom 1",
       "Spectral(ShiftAtPole { index: 1 })"},
      {AtomicError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {AtomicError::inertia(InertiaError::not_square()), "matrix must be square", "Inertia(NotSquare)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

TEST(RealPoleTable, PolesMustStrictlyIncrease) {
  // The third list fails at its last pair, past a valid first step, and its repeated pole has
  // residue 0 once: a zero residue does not exempt an atom from the order.
  const std::vector<std::vector<SpectralAtom>> refused{{{q(1), q(1)}, {q(1), q(2)}}, {{q(2), q(1)}, {q(1), q(1)}},
                                                      {{q(0), q(1)}, {q(3), q(0)}, {q(3), q(-1)}}};
  for (const auto& atoms : refused) {
    EXPECT_EQ(RealPoleTable::create(atoms).error(), AtomicError::unordered_or_repeated_poles());
  }
  // No atoms, a single negative residue and zero residues are valid: the table restricts the order
  // of the poles, not the sign of the weights.
  const std::vector<std::vector<SpectralAtom>> accepted{{}, {{q(5), q(-7)}}, {{q(-1, 2), q(0)}, {q(0), q(-1)}}};
  for (const auto& atoms : accepted) EXPECT_EQ(RealPoleTable::create(atoms).value().size(), atoms.size());
}

TEST(SignedPickGram, WorkedExampleAndItsCheck) {
  Built built = build(EXAMPLE, {q(0), q(1)}).value();
  // Entry (0, 0) is 3/(2·2) − 2/(4·4) = 5/8, entry (0, 1) is 3/(2·1) − 2/(4·3) = 4/3 and entry (1,
  // 1) is 3/1 − 2/9 = 25/9.
  EXPECT_EQ(built.gram, (std::vector{q(5, 8), q(4, 3), q(4, 3), q(25, 9)}));
  // Pole 2 gives 1/2 and 1 at the samples 0 and 1, then pole 4 gives 1/4 and 1/3.
  EXPECT_EQ(built.scratch, (std::vector{q(1, 2), q(1), q(1, 4), q(1, 3)}));
  EXPECT_TRUE(check(EXAMPLE, {q(0), q(1)}, 2, 2, built.gram).value());
}

// For distinct samples an entry equals the difference quotient of f(s) = Σ residue/(pole − s):
// f(0) = 1 and f(1) = 7/3 give (7/3 − 1)/(1 − 0) = 4/3. For equal samples that quotient is 0/0,
// and the entry is the derivative f′(s) = Σ residue/(pole − s)² instead.
TEST(SignedPickGram, RepeatedSamplesAreCheckedThroughTheDerivative) {
  Built built = build(EXAMPLE, {q(1), q(0), q(1)}).value();
  EXPECT_EQ(built.gram[0], q(25, 9));
  // Row 0, column 2 lies off the diagonal but pairs sample 1 with itself, so it must equal the
  // diagonal entry 25/9.
  EXPECT_EQ(built.gram[2], q(25, 9));
  EXPECT_EQ(built.gram[1], q(4, 3));
  EXPECT_TRUE(check(EXAMPLE, {q(1), q(0), q(1)}, 3, 3, built.gram).value());
}

TEST(SignedPickGram, EmptyTablesAndNoSamples) {
  // A sum over no atoms is zero, so two samples still give a 2×2 zero matrix, while the scratch
  // needs 2 × 0 entries.
  Built zeros = build({}, {q(1), q(3)}).value();
  EXPECT_EQ(zeros.gram, std::vector<Rational128>(4));
  EXPECT_TRUE(zeros.scratch.empty());
  EXPECT_TRUE(check({}, {q(1), q(3)}, 2, 2, zeros.gram).value());

  // Without samples the atoms do not matter: both buffers are empty and the 0×0 matrix passes the
  // check.
  Built none = build(EXAMPLE, {}).value();
  EXPECT_TRUE(none.gram.empty());
  EXPECT_TRUE(none.scratch.empty());
  EXPECT_TRUE(check(EXAMPLE, {}, 0, 0, {}).value());
}

TEST(SignedPickGram, LengthsAreCheckedBeforeAnyWrite) {
  RealPoleTable table = RealPoleTable::create(EXAMPLE).value();
  const std::vector<Rational128> samples{q(0), q(1)};
  // The marker 7 shows any write. Two samples and two atoms need exactly 4 output and 4 scratch
  // entries, and each call below gets one of the lengths wrong.
  const Rational128 marker = q(7);
  // An output that is too long is refused as well, so a caller cannot reuse a larger buffer
  // without cutting it to size.
  std::vector<Rational128> long_output(5, marker);
  std::vector<Rational128> scratch(4, marker);
  EXPECT_EQ(atomic_spectral::signed_pick_gram_into(table, samples, long_output, scratch).error(),
            AtomicError::arithmetic(WideError::DimensionMismatch));
  std::vector<Rational128> output(4, marker);
  std::vector<Rational128> short_scratch(3, marker);
  EXPECT_EQ(atomic_spectral::signed_pick_gram_into(table, samples, output, short_scratch).error(),
            AtomicError::arithmetic(WideError::DimensionMismatch));
  EXPECT_EQ(long_output, std::vector<Rational128>(5, marker));
  EXPECT_EQ(scratch, std::vector<Rational128>(4, marker));
  EXPECT_EQ(output, std::vector<Rational128>(4, marker));
}

TEST(SignedPickGram, SampleOnAPoleNamesThePole) {
  const std::vector<Rational128> samples{q(0), q(4)};
  // The index counts atoms: pole 4 is atom 1.
  const AtomicError at_second = AtomicError::spectral(SpectralError::shift_at_pole(1));
  EXPECT_EQ(build(EXAMPLE, samples).error(), at_second);
  // A sample on a pole makes the check fail with an error rather than answer false, whatever
  // matrix is offered.
  EXPECT_EQ(check(EXAMPLE, samples, 2, 2, std::vector<Rational128>(4)).error(), at_second);
  EXPECT_EQ(build(EXAMPLE, {q(2)}).error(), AtomicError::spectral(SpectralError::shift_at_pole(0)));
}

TEST(SignedPickGram, CheckRefusesAlteredMatrices) {
  const std::vector<Rational128> samples{q(0), q(1)};
  const std::vector<Rational128> good = build(EXAMPLE, samples).value().gram;
  std::vector<Rational128> both = good;
  // This change keeps the matrix symmetric, so a test of symmetry alone would not notice it. The
  // next one alters a single side, and the last one alters the diagonal, 3 for 25/9.
  both[1] = both[2] = q(1);
  std::vector<Rational128> one = good;
  one[1] = q(1);
  std::vector<Rational128> diagonal = good;
  diagonal[3] = q(3);
  EXPECT_FALSE(check(EXAMPLE, samples, 2, 2, both).value());
  EXPECT_FALSE(check(EXAMPLE, samples, 2, 2, one).value());
  EXPECT_FALSE(check(EXAMPLE, samples, 2, 2, diagonal).value());
  // A wrong shape is answered with false, not with an error.
  EXPECT_FALSE(check(EXAMPLE, samples, 2, 3, std::vector<Rational128>(6)).value());
  // The transposed view of the symmetric matrix is the same matrix.
  RealPoleTable table = RealPoleTable::create(EXAMPLE).value();
  Rational128Matrix view = Rational128Matrix::create(2, 2, good).value();
  EXPECT_TRUE(atomic_spectral::check_signed_pick_gram(table, samples, view.transposed()).value());
}

TEST(SignedPickGram, CheckCanOverflowWhereTheConstructionDidNot) {
  // The entries are residue times ±1, since 1/(1 − 0) = 1 and 1/(1 − 2) = −1, so they just fit.
  // The difference f(2) − f(0) = −largest − largest does not fit, although its half, the
  // off-diagonal entry, does.
  const Rational128 largest = Rational128::create(I128_MAX, 1).value();
  const std::vector<SpectralAtom> atoms{{q(1), largest}};
  const std::vector<Rational128> samples{q(0), q(2)};
  Built built = build(atoms, samples).value();
  EXPECT_EQ(check(atoms, samples, 2, 2, built.gram).error(), AtomicError::arithmetic(WideError::Overflow));
  // Here the entry itself is too large: 2^126 / (1/2)² = 2^128, so the construction already fails.
  const std::vector<SpectralAtom> wide{{q(1, 2), q(i128{1} << 126)}};
  EXPECT_EQ(build(wide, {q(0)}).error(), AtomicError::arithmetic(WideError::Overflow));
}

// --- Higher-pole jets ---

TEST(PoleError, MessagesAndDebugTexts) {
  struct Case {
    PoleError error;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {PoleError::workspace_too_short(), "higher pole workspace is too short", "WorkspaceTooShort"},
      {PoleError::zero_order(1), "pole term 1 has zero order", "ZeroOrder { index: 1 }"},
      {PoleError::center_at_pole(q(-1, 2)), "Taylor center is a surviving pole at -1/2",
       "CenterAtPole { center: Rational128(Rational128 { n: -1, d: 2 }) }"},
      {PoleError::invalid_center_interval(), "the center interval must be strictly increasing",
       "InvalidCenterInterval"},
      {PoleError::non_positive_radius_cap(), "the radius cap must be positive", "NonPositiveRadiusCap"},
      {PoleError::point_not_left(0), "pole point 0 is not left of the center line", "PointNotLeft { index: 0 }"},
      {PoleError::duplicate_point(2), "pole point 2 duplicates an earlier point", "DuplicatePoint { index: 2 }"},
      {PoleError::isolation_failed(), "the supplied disk failed isolation checks", "IsolationFailed"},
      {PoleError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

// Groups the terms, then expands their sum in powers of (z − center) and returns the first count
// coefficients. A term {pole, order, coefficient} stands for coefficient / (pole − z)^order.
Result<std::vector<Rational128>, PoleError> jets(const std::vector<PoleTerm>& terms, Rational128 center,
                                                 std::size_t count) {
  // One slot per term is enough even when nothing merges. The vector stays alive until the
  // coefficients are computed, as the groups may refer to it.
  std::vector<PoleTerm> output(terms.size());
  PoleGroups groups = QUORVATRINE_TRY(atomic_spectral::group_pole_terms_into(terms, output));
  // The value 99 is not an expected coefficient in these cases, so an entry left unwritten would
  // show.
  std::vector<Rational128> values(count, q(99));
  QUORVATRINE_TRY(atomic_spectral::rational_pole_jets(groups, center, values));
  return values;
}

TEST(PoleJets, NormalisedTaylorCoefficients) {
  // With h = z − 1, 3/(2 − z)² = 3/(1 − h)² = 3 + 6h + 9h² + …. The coefficients include the
  // division by n!: the second derivative is 18, the coefficient 9.
  EXPECT_EQ(jets({{q(2), 2, q(3)}}, q(1), 3).value(), (std::vector{q(3), q(6), q(9)}));
  // 1/(3 − z)^5 at 0: C(4 + n, n) / 3^(5 + n); a second term at another pole adds.
  EXPECT_EQ(jets({{q(3), 5, q(1)}}, q(0), 3).value(), (std::vector{q(1, 243), q(5, 729), q(15, 2187)}));
  // At 1 the terms 1/(3 − z) and 2/(−1 − z) give 1/2 − 1 = −1/2, and their first derivatives give
  // 1/4 + 2/4 = 3/4.
  EXPECT_EQ(jets({{q(3), 1, q(1)}, {q(-1), 1, q(2)}}, q(1), 2).value(), (std::vector{q(-1, 2), q(3, 4)}));
  EXPECT_TRUE(jets({{q(2), 2, q(3)}}, q(1), 0).value().empty());
}

TEST(PoleJets, GroupingSortsAndMerges) {
  const std::vector<PoleTerm> terms{{q(2), 1, q(5)}, {q(1), 2, q(1)}, {q(1), 1, q(-3)}, {q(2), 1, q(-5)},
                                    {q(1), 2, q(4)}};
  // One slot more than there are terms, filled with a marker, to show that nothing past the fifth
  // is touched.
  std::vector<PoleTerm> output(6, PoleTerm{q(9), 9, q(9)});
  PoleGroups groups = atomic_spectral::group_pole_terms_into(terms, output).value();
  // Groups are sorted by pole, then by order, and equal pairs add up: 1 + 4 = 5 for pole 1, order
  // 2. The cancelled pair at pole 2 stays as a group with coefficient 0.
  EXPECT_EQ(std::vector(groups.groups.begin(), groups.groups.end()),
            (std::vector<PoleTerm>{{q(1), 1, q(-3)}, {q(1), 2, q(5)}, {q(2), 1, q(0)}}));
  // The count of terms is that before merging, 5, not the 3 groups.
  EXPECT_EQ(groups.terms.size(), 5U);
  EXPECT_EQ(output[5], (PoleTerm{q(9), 9, q(9)}));
}

TEST(PoleJets, Failures) {
  std::vector<PoleTerm> short_output(1);
  const std::vector<PoleTerm> two{{q(1), 1, q(1)}, {q(2), 1, q(1)}};
  EXPECT_EQ(atomic_spectral::group_pole_terms_into(two, short_output).error(), PoleError::workspace_too_short());
  // The index is the term's place in the caller's list.
  EXPECT_EQ(jets({{q(1), 1, q(1)}, {q(2), 0, q(1)}}, q(0), 1).error(), PoleError::zero_order(1));
  // Cancelled terms at the centre are no pole there.
  EXPECT_EQ(jets({{q(1), 1, q(2)}, {q(1), 1, q(-2)}}, q(1), 3).value(), std::vector<Rational128>(3));
  EXPECT_EQ(jets({{q(1), 1, q(2)}}, q(1), 3).error(), PoleError::center_at_pole(q(1)));
  // At 0 the value is 1/(1/1000)^15 = 10^45, beyond the 128-bit range of about 1.7·10^38.
  EXPECT_EQ(jets({{q(1, 1000), 15, q(1)}}, q(0), 1).error(), PoleError::arithmetic(WideError::Overflow));
}

// --- Isolation ---

IsolationRequest request(Rational128 sigma, Rational128 lower, Rational128 upper,
                         std::optional<Rational128> cap = std::nullopt) {
  return IsolationRequest{sigma, lower, upper, cap};
}

// The center is the height on the line, the radius is kept squared so that it stays rational, and
// the index is the isolated point's place in the list.
Isolation disk(Rational128 center, Rational128 squared_radius, std::uint64_t index) {
  return Isolation::isolated(IsolationDisk{center, squared_radius, index});
}

TEST(PoleIsolation, WorkedDisks) {
  struct Case {
    std::vector<PolePoint> points;
    IsolationRequest request;
    Isolation outcome;
  };
  const Case cases[] = {
      {{{q(0), q(0)}}, request(q(1), q(-10), q(1), q(2)), disk(q(1, 2), q(21, 8), 0)},
      {{{q(0), q(0)}}, request(q(1), q(-10), q(1)), disk(q(-4), q(18), 0)},
      {{{q(0), q(0)}, {q(0), q(2)}}, request(q(1), q(-1), q(1)), disk(q(1, 2), q(9, 4), 0)},
      // A tie at t = 0 goes to the greater imaginary part, wherever it is listed.
      {{{q(0), q(-1)}, {q(0), q(1)}}, request(q(1), q(-1), q(1)), disk(q(1, 2), q(9, 4), 1)},
      {{{q(0), q(1)}, {q(0), q(-1)}}, request(q(1), q(-1), q(1)), disk(q(1, 2), q(9, 4), 0)},
      {{{q(0), q(0)}}, request(q(1), q(-1), q(1), q(1)), Isolation::outside_cap()},
      {{}, request(q(1), q(-1), q(1)), Isolation::no_poles()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(atomic_spectral::isolated_pole(c.points, c.request).value(), c.outcome) << debug_text(c.outcome);
    // The verifier takes the outcome as given, and must also accept the two outcomes that carry no
    // disk.
    EXPECT_TRUE(atomic_spectral::verify_isolation(c.points, c.request, c.outcome).value()) << debug_text(c.outcome);
  }
}

TEST(PoleIsolation, StartingHeightOnAnEndMovesInside) {
  // The nearest admissible centre of (0, 5) is the upper end 1, d2 = 17 < 25.
  const std::vector<PolePoint> points{{q(0), q(5)}};
  const IsolationRequest capped = request(q(1), q(-1), q(1), q(5));
  Isolation found = atomic_spectral::isolated_pole(points, capped).value();
  ASSERT_EQ(found.kind(), Isolation::Kind::Isolated);
  // An end of the interval is not a valid center, so the result has to lie strictly below 1 and
  // still within the cap.
  EXPECT_LT(found.disk().center, q(1));
  EXPECT_TRUE(atomic_spectral::verify_isolation(points, capped, found).value());
}

TEST(PoleIsolation, VerificationRefusesOutcomesThatDoNotFit) {
  const std::vector<PolePoint> two{{q(0), q(0)}, {q(0), q(2)}};
  const IsolationRequest plain = request(q(1), q(-1), q(1));
  const IsolationRequest capped = request(q(1), q(-1), q(1), q(3));
  // The disk rows vary the valid answer for these points, center 1/2, squared radius 9/4, index 0.
  const std::pair<IsolationRequest, Isolation> refused[] = {
      {plain, Isolation::no_poles()},
      {plain, Isolation::outside_cap()},
      {capped, Isolation::outside_cap()},
      {plain, disk(q(1, 2), q(9, 4), 2)},
      {plain, disk(q(1, 2), q(9, 4), 1)},
      {plain, disk(q(1), q(9, 4), 0)},
      {plain, disk(q(1, 2), q(0), 0)},
      {plain, disk(q(1, 2), q(13, 4), 0)},
      {request(q(1), q(-1), q(1), q(1)), disk(q(1, 2), q(9, 4), 0)},
  };
  for (const auto& [r, outcome] : refused) {
    EXPECT_FALSE(atomic_spectral::verify_isolation(two, r, outcome).value()) << debug_text(outcome);
  }
  // With no points neither a disk nor the cap outcome fits, even when a cap is given.
  EXPECT_FALSE(atomic_spectral::verify_isolation(std::vector<PolePoint>{}, plain, disk(q(0), q(1), 0)).value());
  EXPECT_FALSE(atomic_spectral::verify_isolation(std::vector<PolePoint>{}, capped, Isolation::outside_cap()).value());
}

TEST(PoleIsolation, InventoryErrorsInOrder) {
  const std::vector<PolePoint> one{{q(0), q(0)}};
  EXPECT_EQ(atomic_spectral::isolated_pole(one, request(q(1), q(1), q(1))).error(),
            PoleError::invalid_center_interval());
  EXPECT_EQ(atomic_spectral::isolated_pole(one, request(q(1), q(-1), q(1), q(0))).error(),
            PoleError::non_positive_radius_cap());
  // The real part equals sigma: a point on the line is refused too, not just one to its right.
  EXPECT_EQ(atomic_spectral::isolated_pole(std::vector<PolePoint>{{q(1), q(0)}}, request(q(1), q(-1), q(1))).error(),
            PoleError::point_not_left(0));
  // The duplicates need not be neighbours, and the later one, index 2, is named.
  const std::vector<PolePoint> repeated{{q(0), q(0)}, {q(-1), q(0)}, {q(0), q(0)}};
  EXPECT_EQ(atomic_spectral::isolated_pole(repeated, request(q(1), q(-1), q(1))).error(),
            PoleError::duplicate_point(2));
  // An invalid list is an error for the verifier as well, not a false answer about the outcome.
  EXPECT_EQ(atomic_spectral::verify_isolation(repeated, request(q(1), q(-1), q(1)), Isolation::no_poles()).error(),
            PoleError::duplicate_point(2));
}

// --- Property: the signs of random Pick matrices against GMP ---

using testing::GmpRational;

TEST(SignedPickGram, SemidefiniteExactlyWhenGmpInertiaSaysSo) {
  // The seed is fixed, but shuffle and the distributions may give other values with another
  // standard library, so the bounds on the counts at the end must leave room.
  std::mt19937_64 random(0x5eed'91c4);
  std::uniform_int_distribution<int> small(-4, 4);
  std::uniform_int_distribution<int> sizes(1, 4);
  std::bernoulli_distribution mostly_positive(0.8);
  std::size_t semidefinite = 0;
  std::size_t indefinite = 0;
  std::size_t undecided = 0;
  for (int trial = 0; trial < 300; ++trial) {
    // Integer poles, integer residues of both signs (mostly positive, so
    // that both answers occur, with some zeros) and samples at halves.
    std::vector<Rational128> grid;
    for (int k = -4; k <= 4; ++k) grid.push_back(q(k));
    std::shuffle(grid.begin(), grid.end(), random);
    const std::size_t poles = static_cast<std::size_t>(sizes(random));
    // A prefix of the shuffled grid gives distinct poles, and sorting then gives the strict order
    // the table requires.
    std::vector<Rational128> chosen(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(poles));
    std::sort(chosen.begin(), chosen.end());
    std::vector<SpectralAtom> atoms;
    for (const Rational128& pole : chosen) {
      // Magnitudes run from 1 to 5, or from 0 to 4 in one trial of seven, where zero residues can
      // occur.
      int magnitude = std::abs(small(random)) + (trial % 7 == 0 ? 0 : 1);
      atoms.push_back({pole, q(mostly_positive(random) ? magnitude : -magnitude)});
    }
    std::vector<Rational128> samples;
    const std::size_t n = static_cast<std::size_t>(sizes(random));
    while (samples.size() < n) samples.push_back(q(2 * small(random) + 1, 2));
    // Forces a repeated sample when n > 1, which makes two rows equal and the matrix singular.
    if (trial % 5 == 0) samples.back() = samples.front();

    auto made = build(atoms, samples);
    ASSERT_TRUE(made.ok()) << "trial " << trial << ": " << made.error().message();
    Built built = std::move(made).value();
    auto checked = check(atoms, samples, n, n, built.gram);
    ASSERT_TRUE(checked.ok()) << "trial " << trial << ": " << checked.error().message();
    ASSERT_TRUE(checked.value()) << "trial " << trial;

    // The library's inertia of the built matrix.
    fixtures::CongruenceBuffers buffers(n);
    Rational128Matrix view = Rational128Matrix::create(n, n, built.gram).value();
    auto factor = inertia::symmetric_congruence_into(view, buffers.outputs(), buffers.rank());
    // The congruence may run out of 128-bit room on the rank of a singular
    // part; such a trial decides nothing.
    if (!factor.ok() && factor.error().kind() == InertiaError::Kind::IndependentRank) {
      ++undecided;
      continue;
    }
    ASSERT_TRUE(factor.ok()) << "trial " << trial << ": " << factor.error().message();
    Inertia built_inertia = factor->inertia();

    // The matrix rebuilt from its definition in GMP.
    std::vector<GmpRational> rebuilt;
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t m = 0; m < n; ++m) {
        GmpRational entry;
        for (const SpectralAtom& atom : atoms) {
          oracle::Q pole(atom.pole);
          // Divides by the product of both distances, without the stored reciprocals, so a wrong
          // scratch entry cannot spoil both sides alike.
          entry = entry + oracle::Q(atom.residue) / ((pole - oracle::Q(samples[j])) * (pole - oracle::Q(samples[m])));
        }
        rebuilt.push_back(entry);
      }
    }
    // Entries are compared before the inertia, since the rebuilt matrix is moved away on the next
    // line.
    for (std::size_t k = 0; k < n * n; ++k) ASSERT_EQ(oracle::Q(built.gram[k]), rebuilt[k]) << "trial " << trial;
    Inertia independent = oracle::inertia(std::move(rebuilt), n);
    ASSERT_EQ(built_inertia, independent) << "trial " << trial;
    // Zero eigenvalues are allowed, and common here: with one pole and four samples the rank is at
    // most 1.
    bool built_semidefinite = built_inertia.negative == 0;
    EXPECT_EQ(built_semidefinite, independent.negative == 0) << "trial " << trial;
    ++(built_semidefinite ? semidefinite : indefinite);
  }
  // These bounds keep the property from passing on one kind of matrix alone or by skipping too
  // many trials.
  EXPECT_GT(semidefinite, 20U);
  EXPECT_GT(indefinite, 20U);
  EXPECT_LT(undecided, 30U);
}

}  // namespace
}  // namespace quorvatrine
