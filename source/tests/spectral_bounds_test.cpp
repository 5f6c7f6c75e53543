/*
 * Checks the bisection that encloses a chosen eigenvalue of a symmetric form H against a metric G,
 * along with its workspace sizes, shifted form H − tG and error texts. Fixed cases pin exact
 * brackets, ties, step counts and refusals. The random test builds pencils, some with known
 * eigenvalues, runs the bisection and hands each result to expect_sound(), which judges it by an
 * inertia computed separately in GMP. A pencil points into the storage of its OwnedPencil, so that
 * owner has to live as long as the pencil, and the buffers must match the pencil's order unless a
 * shortfall is being tested.
 */
#include "spectral_bounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"
#include "spectral_fixtures.hpp"

namespace quorvatrine {

// A bracket has no debug text of its own: its fields are printed.
void PrintTo(const EigenvalueBracket& value, std::ostream* out) {
  *out << "{ lower: " << to_string(value.lower) << ", upper: " << to_string(value.upper)
       << ", iterations: " << value.iterations << ", tie: ";
  if (value.tie) {
    *out << "(" << value.tie->first << ", " << value.tie->second << ")";
  } else {
    *out << "none";
  }
  *out << " }";
}

namespace {

using namespace fixtures;
using Tie = std::optional<std::pair<std::size_t, std::size_t>>;

// Runs one bisection with fresh buffers of the pencil's order. The value() call presumes a valid
// pencil, so this helper is for testing the bisection and not the refusals of create().
Result<EigenvalueBracket, SpectralBoundError> bracket(OwnedPencil& owned, std::size_t index, Rational128 lower,
                                                      Rational128 upper, std::size_t steps) {
  SpectralPencil pencil = owned.create().value();
  SpectralBuffers buffers(pencil.order());
  return spectral_bounds::bracket_eigenvalue(pencil, index, lower, upper, steps, buffers.workspace());
}

EigenvalueBracket answer(Rational128 lower, Rational128 upper, std::size_t iterations, Tie tie) {
  return EigenvalueBracket{lower, upper, iterations, tie};
}

TEST(SpectralBoundError, MessagesAndDebugTexts) {
  struct Case {
    SpectralBoundError error;
    const char* message;
    const char* debug;
  };
  // The last three entries wrap an error from a lower layer. Their message states the inner cause
  // without naming the wrapper, while the debug text nests it, as in Inertia(NotSymmetric).
  const Case cases[] = {
      {SpectralBoundError::dimension_mismatch(), "spectral dimensions or workspace do not agree", "DimensionMismatch"},
      {SpectralBoundError::not_symmetric(), "spectral form must be symmetric", "NotSymmetric"},
      {SpectralBoundError::invalid_index(), "eigenvalue index is outside the pencil", "InvalidIndex"},
      {SpectralBoundError::invalid_bracket(), "endpoints do not enclose the selected eigenvalue", "InvalidBracket"},
      {SpectralBoundError::singular_predecessor(), "the predecessor determinant is zero", "SingularPredecessor"},
      {SpectralBoundError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded",
       "Arithmetic(Overflow)"},
      {SpectralBoundError::inertia(InertiaError::not_symmetric()), "matrix must be symmetric", "Inertia(NotSymmetric)"},
      {SpectralBoundError::elimination(EliminationError::size_overflow()), "workspace size overflow",
       "Elimination(SizeOverflow)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

TEST(SpectralWorkspaceSize, CongruenceSizesWithDeterminantIntegers) {
  EXPECT_EQ(spectral_bounds::spectral_workspace_size(0).value(), SpectralWorkspaceSize{});
  EXPECT_EQ(spectral_bounds::spectral_workspace_size(1).value(), (SpectralWorkspaceSize{1, 1, 1, 2, 2, 1, 1}));
  // For order n the seven counts are n, n², n, n + n², 2n, n² and n²; with n = 3 that is 3, 9, 3,
  // 12, 6, 9 and 9.
  EXPECT_EQ(spectral_bounds::spectral_workspace_size(3).value(), (SpectralWorkspaceSize{3, 9, 3, 12, 6, 9, 9}));
  EXPECT_EQ(spectral_bounds::spectral_workspace_size(24).value(),
            (SpectralWorkspaceSize{24, 576, 24, 600, 48, 576, 576}));

  // The largest order whose square fits still sizes; the next fails as the
  // congruence sizing does, and so does an order whose double overflows.
  constexpr std::size_t root = std::size_t{1} << (std::numeric_limits<std::size_t>::digits / 2);
  // With a 64-bit size type root is 2^32. For n = 2^32 − 1 the largest count, n² + n = (2^32 −
  // 1)·2^32, still fits, while the square of root is 2^64 and does not.
  EXPECT_TRUE(spectral_bounds::spectral_workspace_size(root - 1).ok());
  for (std::size_t n : {root, std::numeric_limits<std::size_t>::max() / 2 + 1}) {
    auto error = spectral_bounds::spectral_workspace_size(n).error();
    EXPECT_EQ(error.message(), "independent rank failed: workspace size overflow") << n;
    EXPECT_EQ(debug_text(error), "Inertia(IndependentRank(SizeOverflow))") << n;
  }
}

TEST(SpectralPencil, ChecksShapeThenSymmetry) {
  struct Case {
    const char* what;
    Owned form, metric;
    const char* message;
  };
  const Case cases[] = {
      {"form not square", integers(2, 3, {1, 0, 0, 0, 1, 0}), integers(2, 2, {1, 0, 0, 1}),
       "spectral dimensions or workspace do not agree"},
      {"form of another order", integers(2, 2, {1, 0, 0, 1}), integers(1, 1, {1}),
       "spectral dimensions or workspace do not agree"},
      {"asymmetric form", integers(2, 2, {1, 2, 3, 1}), integers(2, 2, {1, 0, 0, 1}),
       "spectral form must be symmetric"},
  };
  for (const Case& c : cases) {
    OwnedPencil pencil(c.form, c.metric);
    EXPECT_EQ(pencil.create().error().message(), c.message) << c.what;
  }

  OwnedPencil good(integers(2, 2, {1, 2, 2, 1}), integers(2, 2, {2, 1, 1, 1}));
  SpectralPencil pencil = good.create().value();
  EXPECT_EQ(pencil.order(), 2u);
  // Equal addresses show that the pencil borrows both matrices instead of copying them.
  EXPECT_EQ(pencil.form().data().data(), good.form.data.data());
  EXPECT_EQ(pencil.metric().matrix().data().data(), good.metric.matrix.data.data());
}

TEST(ShiftedForm, WritesHMinusSigmaGAndChecksItsSlice) {
  OwnedPencil owned(integers(2, 2, {1, 2, 2, -3}), integers(2, 2, {2, 1, 1, 1}));
  SpectralPencil pencil = owned.create().value();
  // One entry more than the 2×2 result needs. With σ = 1/2 the entries are 1 − 1 = 0, 2 − 1/2 =
  // 3/2 twice, and −3 − 1/2 = −7/2; the fifth keeps its 9 because only the first four are written.
  std::vector<Rational128> shifted(5, q(9));
  Rational128Matrix view = spectral_bounds::shifted_form_into(pencil, q(1, 2), shifted).value();
  EXPECT_EQ(view.rows(), 2u);
  EXPECT_EQ(view.cols(), 2u);
  EXPECT_EQ(shifted, (std::vector<Rational128>{q(0), q(3, 2), q(3, 2), q(-7, 2), q(9)}));

  std::vector<Rational128> short_slice(3);
  EXPECT_EQ(spectral_bounds::shifted_form_into(pencil, q(1), short_slice).error(),
            SpectralBoundError::dimension_mismatch());
  // A shift that overflows a product is Arithmetic.
  EXPECT_EQ(spectral_bounds::shifted_form_into(pencil, q(bit(126)), shifted).error().message(),
            "wide arithmetic capacity exceeded");

  SpectralBuffers buffers(2);
  auto probe = spectral_bounds::probe_inertia(pencil, q(1, 2), buffers.workspace()).value();
  // The shifted matrix has determinant 0·(−7/2) − (3/2)² = −9/4. A negative determinant at order 2
  // means one eigenvalue of each sign and none at zero.
  EXPECT_EQ(probe, (SpectralProbe{q(1, 2), Inertia{1, 1, 0}}));
}

// The documented brackets of the pencil [-6] against [2] (eigenvalue -3) and
// of diag(1, 1) against the unit metric.
TEST(BracketEigenvalue, EdgeCases) {
  const std::string enclose = "endpoints do not enclose the selected eigenvalue";
  const std::string outside = "eigenvalue index is outside the pencil";
  struct Case {
    const char* what;
    std::size_t index;
    Rational128 lower, upper;
    std::size_t steps;
    std::optional<EigenvalueBracket> want;
    std::string message;
  };
  // An endpoint that is itself the eigenvalue collapses the bracket with 0 iterations; a midpoint
  // that hits it counts its own step. In the three-step case [-7, -2] has midpoint -9/2, below -3,
  // so lower moves there; -13/4 moves lower again, and -21/8 lies above -3 and becomes upper. The
  // last row has both a bad index and reversed endpoints, and the index error takes precedence.
  const Case cases[] = {
      {"first midpoint ties", 1, q(-4), q(-2), 8, answer(q(-3), q(-3), 1, Tie{{1, 1}}), ""},
      {"lower is the eigenvalue", 1, q(-3), q(0), 8, answer(q(-3), q(-3), 0, Tie{{1, 1}}), ""},
      {"upper is the eigenvalue", 1, q(-5), q(-3), 8, answer(q(-3), q(-3), 0, Tie{{1, 1}}), ""},
      {"equal endpoints at the eigenvalue", 1, q(-3), q(-3), 8, answer(q(-3), q(-3), 0, Tie{{1, 1}}), ""},
      {"one step without a tie", 1, q(-4), q(-1), 1, answer(q(-4), q(-5, 2), 1, std::nullopt), ""},
      {"no steps", 1, q(-4), q(-1), 0, answer(q(-4), q(-1), 0, std::nullopt), ""},
      {"three steps", 1, q(-7), q(-2), 3, answer(q(-13, 4), q(-21, 8), 3, std::nullopt), ""},
      {"eigenvalue below lower", 1, q(-2), q(0), 8, std::nullopt, enclose},
      {"eigenvalue above upper", 1, q(-5), q(-4), 8, std::nullopt, enclose},
      {"lower above upper", 1, q(1), q(0), 8, std::nullopt, enclose},
      {"equal endpoints off the eigenvalue", 1, q(-4), q(-4), 8, std::nullopt, enclose},
      {"index 0", 0, q(-4), q(-2), 8, std::nullopt, outside},
      {"index n + 1", 2, q(-4), q(-2), 8, std::nullopt, outside},
      {"index before the endpoint order", 2, q(1), q(0), 8, std::nullopt, outside},
  };
  for (const Case& c : cases) {
    OwnedPencil pencil(integers(1, 1, {-6}), integers(1, 1, {2}));
    auto got = bracket(pencil, c.index, c.lower, c.upper, c.steps);
    if (c.want) {
      ASSERT_TRUE(got.ok()) << c.what << ": " << got.error().message();
      EXPECT_EQ(*got, *c.want) << c.what;
    } else {
      EXPECT_EQ(got.error().message(), c.message) << c.what;
    }
  }

  // Both eigenvalues are 1, so a hit reports the whole index range (1, 2) whichever of the two
  // indices was asked for.
  OwnedPencil identity(integers(2, 2, {1, 0, 0, 1}), integers(2, 2, {1, 0, 0, 1}));
  EXPECT_EQ(bracket(identity, 2, q(0), q(2), 5).value(), answer(q(1), q(1), 1, Tie{{1, 2}}));
  EXPECT_EQ(bracket(identity, 1, q(1), q(4), 5).value(), answer(q(1), q(1), 0, Tie{{1, 2}}));
}

TEST(BracketEigenvalue, MidpointFallsBackToHalvesOnlyWhenTheSumOverflows) {
  // [2^126 + 2^124] against [1]: 2^126 + (2^127 − 2) overflows, the halves
  // 2^125 + (2^126 − 1) do not.
  OwnedPencil large(Owned{1, 1, {q(bit(126) + bit(124))}}, integers(1, 1, {1}));
  // The midpoint is 2^126 + 2^125 − 1. The eigenvalue 2^126 + 2^124 lies below it, so upper moves
  // there and lower stays.
  EXPECT_EQ(bracket(large, 1, q(bit(126)), q(I128_MAX - 1), 1).value(),
            answer(q(bit(126)), q(bit(126) + bit(125) - 1), 1, std::nullopt));
  // Odd endpoints whose halves cannot be added either: Arithmetic.
  EXPECT_EQ(bracket(large, 1, q(bit(126) + 1), q(I128_MAX), 1).error(),
            SpectralBoundError::arithmetic(WideError::Overflow));
}

TEST(BracketEigenvalue, WorkspaceShortfalls) {
  OwnedPencil owned(integers(2, 2, {1, 0, 0, 2}), integers(2, 2, {1, 0, 0, 1}));
  SpectralPencil pencil = owned.create().value();
  auto run = [&](SpectralBuffers& buffers) {
    return spectral_bounds::bracket_eigenvalue(pencil, 1, q(0), q(3), 4, buffers.workspace());
  };
  struct Case {
    const char* what;
    void (*shorten)(SpectralBuffers&);
    const char* message;
  };
  // Each case cuts one buffer to a single entry below what order 2 needs. A short shifted buffer
  // gives the general dimension error, while the others name the buffer with its required and
  // actual length. The integers buffer starts with 6 entries, yet the requirement reported is 4.
  const Case cases[] = {
      {"shifted", [](SpectralBuffers& b) { b.shifted.resize(3); }, "spectral dimensions or workspace do not agree"},
      {"permutation", [](SpectralBuffers& b) { b.permutation.resize(1); }, "Permutation requires 2 entries, got 1"},
      {"lower", [](SpectralBuffers& b) { b.lower.resize(3); }, "LowerFactor requires 4 entries, got 3"},
      {"pivots", [](SpectralBuffers& b) { b.pivots.resize(1); }, "PivotBlocks requires 2 entries, got 1"},
      {"integers", [](SpectralBuffers& b) { b.integers.resize(3); }, "Integer requires 4 entries, got 3"},
      {"indices", [](SpectralBuffers& b) { b.indices.resize(3); }, "Index requires 4 entries, got 3"},
      {"rationals", [](SpectralBuffers& b) { b.rationals.resize(3); }, "Rational requires 4 entries, got 3"},
  };
  for (const Case& c : cases) {
    SpectralBuffers buffers(2);
    c.shorten(buffers);
    EXPECT_EQ(run(buffers).error().message(), c.message) << c.what;
  }
  SpectralBuffers enough(2);
  // The eigenvalue is 1. Midpoints 3/2 and 9/8 lower the upper end and 3/4 and 15/16 raise the
  // lower end, leaving a width of 3/16, which is 3 halved four times.
  EXPECT_EQ(run(enough).value(), answer(q(15, 16), q(9, 8), 4, std::nullopt));
}

// The size's integers are n + n², for determinant work elsewhere; a probe
// needs and writes only the first n², so the rest keep what they held.
TEST(BracketEigenvalue, ReadsOnlyTheCongruencePartOfTheIntegers) {
  OwnedPencil owned(integers(2, 2, {2, 1, 1, 2}), integers(2, 2, {1, 0, 0, 1}));
  SpectralPencil pencil = owned.create().value();
  // The eigenvalues are 1 and 3. For the first, the midpoints 0, 5, 5/2, 5/4, 5/8 and 15/16
  // approach 1 without hitting it, so all six steps are used and no tie is reported.
  const EigenvalueBracket expected = answer(q(15, 16), q(5, 4), 6, std::nullopt);
  for (std::size_t length : {6, 5, 4}) {
    SpectralBuffers buffers(2);
    ASSERT_EQ(buffers.integers.size(), 6u);
    buffers.integers.assign(length, 777);
    auto bracket = spectral_bounds::bracket_eigenvalue(pencil, 1, q(-10), q(10), 6, buffers.workspace());
    EXPECT_EQ(bracket.value(), expected) << length;
    // The fill value survives only past the first four entries: 2, 1 and 0 times for lengths 6, 5
    // and 4.
    EXPECT_EQ(std::count(buffers.integers.begin(), buffers.integers.end(), 777), static_cast<long>(length - 4))
        << length;
  }
  SpectralBuffers short_integers(2);
  short_integers.integers.resize(3);
  auto refused = spectral_bounds::bracket_eigenvalue(pencil, 1, q(-10), q(10), 6, short_integers.workspace());
  EXPECT_EQ(debug_text(refused.error()), "Inertia(InsufficientWorkspace { scratch: Integer, required: 4, available: 3 })");
}

// --- Property: brackets of random pencils against an independent inertia ---

using testing::GmpRational;

// The inertia of H − tG in GMP.
Inertia oracle_inertia(const Owned& form, const Owned& metric, const Rational128& t) {
  std::size_t n = form.rows;
  oracle::Q shift(t);
  std::vector<GmpRational> shifted;
  // Each entry is formed in GMP, whose integers grow as needed, so the 128-bit limit of the tested
  // code cannot affect the reference.
  for (std::size_t k = 0; k < n * n; ++k) {
    shifted.push_back(oracle::Q(form.data[k]) - shift * oracle::Q(metric.data[k]));
  }
  return oracle::inertia(std::move(shifted), n);
}

// A random pencil: H, G and, when they were built as Qᵀ D Q and Qᵀ Q, the
// eigenvalues sorted (those of D).
struct RandomPencil {
  Owned form, metric;
  // Left empty when the eigenvalues are not known, which makes expect_sound() skip the checks that
  // need them.
  std::vector<Rational128> eigenvalues;
};

// Qᵀ D Q and Qᵀ Q for Q a sparse unit upper triangular matrix with its rows
// permuted at random, and D drawn from the fractions k/denominator in
// [−range, range] so that eigenvalues repeat.
RandomPencil known_pencil(std::mt19937_64& engine, std::size_t n, int range, int denominator) {
  // The diagonal of ones makes Q invertible whatever is drawn above it. Qᵀ Q is then positive
  // definite, and the eigenvalues of Qᵀ D Q against it are exactly the entries of D.
  std::vector<i128> qm(n * n, 0);
  for (std::size_t i = 0; i < n; ++i) qm[i * n + i] = 1;
  std::uniform_int_distribution<std::size_t> position(0, n - 1);
  std::uniform_int_distribution<int> coefficient(-2, 2);
  for (std::size_t t = 0; t < n; ++t) {
    std::size_t i = position(engine), j = position(engine);
    // Only positions above the diagonal are filled, so the matrix stays unit triangular. Draws
    // with i ≥ j are dropped and later draws may overwrite earlier ones, which keeps the entries
    // few.
    if (i < j) qm[i * n + j] = coefficient(engine);
  }
  std::vector<std::size_t> rows(n);
  std::iota(rows.begin(), rows.end(), 0);
  std::shuffle(rows.begin(), rows.end(), engine);
  std::vector<i128> permuted(n * n);
  for (std::size_t i = 0; i < n; ++i) std::copy_n(&qm[rows[i] * n], n, &permuted[i * n]);

  // Range 1 with denominator 3 allows only the seven values k/3 from -1 to 1, so any order above 7
  // is certain to repeat an eigenvalue.
  std::uniform_int_distribution<int> numerator(-range * denominator, range * denominator);
  std::vector<Rational128> d;
  for (std::size_t i = 0; i < n; ++i) d.push_back(q(numerator(engine), denominator));
  RandomPencil pencil{Owned{n, n, {}}, Owned{n, n, {}}, d};
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      Rational128 form = Rational128::ZERO, metric = Rational128::ZERO;
      for (std::size_t k = 0; k < n; ++k) {
        // Entry (i, j) sums Q_ki · Q_kj over k for the metric, and the same products weighted by
        // d[k] for the form. Using d here keeps each weight with its row, as the copy in
        // pencil.eigenvalues is about to be sorted.
        Rational128 product = q(permuted[k * n + i] * permuted[k * n + j]);
        metric = metric.checked_add(product).value();
        form = form.checked_add(product.checked_mul(d[k]).value()).value();
      }
      pencil.form.data.push_back(form);
      pencil.metric.data.push_back(metric);
    }
  }
  // Sorting makes entry index − 1 the eigenvalue that a one-based index selects.
  std::sort(pencil.eigenvalues.begin(), pencil.eigenvalues.end());
  return pencil;
}

// A random symmetric H with small fractions and G = Cᵀ C + I.
RandomPencil general_pencil(std::mt19937_64& engine, std::size_t n) {
  std::uniform_int_distribution<int> numerator(-4, 4), denominator(1, 3);
  RandomPencil pencil{Owned{n, n, std::vector<Rational128>(n * n)}, Owned{n, n, {}}, {}};
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      int top = numerator(engine), bottom = denominator(engine);
      // Only the upper triangle is drawn and each value is mirrored, since create() refuses a form
      // that is not symmetric.
      pencil.form.data[i * n + j] = pencil.form.data[j * n + i] = q(top, bottom);
    }
  }
  pencil.metric = fixtures::random_metric(engine, n);
  return pencil;
}

// Whether an error is the 128-bit capacity running out: a refusal to
// answer, never a wrong answer.
bool is_capacity(const SpectralBoundError& error) {
  using Kind = SpectralBoundError::Kind;
  // Overflow can surface directly, inside the congruence, or as a capacity error of its
  // independent rank. Each kind is checked before the matching inner error is read, and any other
  // failure returns false so that it is not excused.
  if (error.kind() == Kind::Arithmetic) return error.arithmetic_error() == WideError::Overflow;
  if (error.kind() != Kind::Inertia) return false;
  const InertiaError& congruence = error.inertia_error();
  return (congruence.kind() == InertiaError::Kind::Arithmetic &&
          congruence.arithmetic_error() == WideError::Overflow) ||
         (congruence.kind() == InertiaError::Kind::IndependentRank &&
          congruence.elimination_error().kind() == EliminationError::Kind::Capacity);
}

struct Tally {
  // Each call counts as answered, as a capacity refusal or, in neither counter, as a rejected
  // bracket; ties are a subset of the answered calls.
  std::size_t calls = 0, answered = 0, ties = 0, capacity = 0;
};

// The answer bracket_eigenvalue owes for `index` and [lower, upper], decided
// from the independent inertia at each point it reports, and from the known
// eigenvalues when there are any.
void expect_sound(const RandomPencil& p, std::size_t index, const Rational128& lower, const Rational128& upper,
                  std::size_t steps, const Result<EigenvalueBracket, SpectralBoundError>& got, Tally& tally) {
  ++tally.calls;
  // Because G is positive definite, the negative count of H − tG is the number of eigenvalues
  // below t. Adding the zero count, as through() does, gives the number at or below t.
  auto below = [&](const Rational128& t) { return oracle_inertia(p.form, p.metric, t).negative; };
  auto through = [&](const Rational128& t) {
    Inertia counts = oracle_inertia(p.form, p.metric, t);
    return counts.negative + counts.zero;
  };
  if (!got.ok() && is_capacity(got.error())) {
    ++tally.capacity;
    return;
  }
  if (!got.ok()) {
    // The index is within range and the buffers fit, so once capacity is ruled out a rejected
    // bracket is the only refusal left. It is justified only if the reference finds that the
    // endpoints do not enclose the eigenvalue.
    ASSERT_EQ(got.error(), SpectralBoundError::invalid_bracket()) << got.error().message();
    // The endpoints are out of order, or λ_index is below lower or above
    // upper (equal endpoints enclose only when they are λ_index).
    EXPECT_FALSE(lower <= upper && below(lower) < index && index <= through(upper));
    return;
  }
  ++tally.answered;
  const EigenvalueBracket& b = *got;
  EXPECT_LE(lower, b.lower);
  EXPECT_LE(b.upper, upper);
  if (b.tie) {
    ++tally.ties;
    Inertia counts = oracle_inertia(p.form, p.metric, b.lower);
    EXPECT_EQ(b.lower, b.upper);
    // With 2 eigenvalues below the point and 3 equal to it, the tie must be (3, 5): the first
    // index after those below, through the last one equal.
    EXPECT_EQ(*b.tie, std::pair(counts.negative + 1, counts.negative + counts.zero));
    EXPECT_LE(b.tie->first, index);
    EXPECT_LE(index, b.tie->second);
    EXPECT_LE(b.iterations, steps);
    if (!p.eigenvalues.empty()) {
      EXPECT_EQ(p.eigenvalues[index - 1], b.lower);
      EXPECT_EQ(p.eigenvalues[b.tie->first - 1], b.lower);
      EXPECT_EQ(p.eigenvalues[b.tie->second - 1], b.lower);
      // The neighbours just outside the tie must differ from it, which proves the range is as wide
      // as the repeated eigenvalue. The guards skip a side where the tie reaches the end of the
      // list.
      if (b.tie->first > 1) {
        EXPECT_LT(p.eigenvalues[b.tie->first - 2], b.lower);
      }
      if (b.tie->second < p.eigenvalues.size()) {
        EXPECT_GT(p.eigenvalues[b.tie->second], b.lower);
      }
    }
    return;
  }
  // Strictly inside, and the width halved by every step.
  EXPECT_EQ(b.iterations, steps);
  // Fewer than index eigenvalues lie at or below lower, and at least index lie below upper, so the
  // selected one is strictly between them. Equality at either end should have been reported as a
  // tie.
  EXPECT_LT(through(b.lower), index);
  EXPECT_LE(index, below(b.upper));
  GmpRational width = oracle::Q(b.upper) - oracle::Q(b.lower);
  GmpRational initial = oracle::Q(upper) - oracle::Q(lower);
  // Multiplying back avoids a division: three steps from [-7, -2] leave a width of 5/8, and 5/8 ·
  // 8 = 5. The shift stays small because the random test draws at most 10 steps.
  EXPECT_EQ(width * GmpRational(1L << steps), initial);
  if (!p.eigenvalues.empty()) {
    EXPECT_LT(b.lower, p.eigenvalues[index - 1]);
    EXPECT_LT(p.eigenvalues[index - 1], b.upper);
  }
}

TEST(BracketEigenvalue, RandomPencilsAgreeWithAnIndependentInertia) {
  std::mt19937_64 engine(0x627261636b6574);
  Tally tally;
  // Small orders take wide brackets and many steps; large ones stay within
  // the 128-bit capacity of the congruence and its independent rank with
  // eigenvalues in thirds of [−1, 1] (bisection from integer endpoints
  // ties only at 0 and ±1) and a few steps.
  const std::size_t orders[] = {1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 8, 12, 24, 24};
  // The first round gives small orders known eigenvalues and the second gives them general
  // pencils. Large orders use known eigenvalues in both rounds.
  for (std::size_t round = 0; round < 2; ++round) {
    for (std::size_t n : orders) {
      bool large = n > 6;
      RandomPencil p = large        ? known_pencil(engine, n, 1, 3)
                       : round == 0 ? known_pencil(engine, n, 3, 2)
                                    : general_pencil(engine, n);
      OwnedPencil owned(p.form, p.metric);
      SpectralPencil pencil = owned.create().value();
      // Reused for all draws on this pencil, so a result that depended on what an earlier call
      // left behind would disagree with the reference.
      SpectralBuffers buffers(n);
      std::uniform_int_distribution<int> endpoint(large ? -2 : -6, large ? 2 : 6);
      std::uniform_int_distribution<std::size_t> index(1, n), steps(0, large ? 3 : n > 3 ? 6 : 10);
      for (int draw = 0; draw < (large ? 3 : 6); ++draw) {
        Rational128 lower = q(endpoint(engine)), upper = q(endpoint(engine));
        // Every third draw keeps its endpoints as they came, so reversed brackets are tested too.
        if (draw % 3 != 2 && upper < lower) std::swap(lower, upper);
        std::size_t i = index(engine), s = steps(engine);
        auto got = spectral_bounds::bracket_eigenvalue(pencil, i, lower, upper, s, buffers.workspace());
        // Placed after the call and before the checks, so a failure inside expect_sound() is
        // reported with the inputs that led to it.
        SCOPED_TRACE("order " + std::to_string(n) + " index " + std::to_string(i) + " lower " + to_string(lower) +
                     " upper " + to_string(upper) + " steps " + std::to_string(s));
        expect_sound(p, i, lower, upper, s, got, tally);
      }
    }
  }
  // The draws reach brackets and ties, not only refusals, and stay almost
  // always within the capacity.
  EXPECT_GT(tally.answered, tally.calls / 3);
  // One round makes 15·6 + 4·3 = 102 calls, so there are 204 in all. More than 68 must be
  // answered, more than 10 must end in a tie, and at most 4 may run out of capacity.
  EXPECT_GT(tally.ties, tally.calls / 20);
  EXPECT_LE(tally.capacity, tally.calls / 50);
}

}  // namespace
}  // namespace quorvatrine
