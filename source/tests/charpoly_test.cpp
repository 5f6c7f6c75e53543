/*
 * Tests the coefficients of det(H − λG), with G the identity when no metric is given. The library
 * samples the determinant at n + 1 distinct shifts, interpolates, and accepts the result only if
 * the leading coefficient can be proved; a second entry point checks coefficients supplied by the
 * caller. Buffers provides the scratch and output storage, and characteristic runs one whole
 * computation on it. Fixed cases cover values, validation order and failures, and a random test
 * compares answers with an elimination over GMP rationals.
 */
#include "charpoly.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "congruence_fixtures.hpp"
#include "printing.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using fixtures::integers;
using fixtures::Owned;
using quorvatrine::testing::q;

using Values = std::vector<Rational128>;

// Owned storage of the sizes charpoly_workspace_size names.
struct Buffers {
  // Sizes for order n come from the library itself; the other constructor takes explicit sizes, so
  // a test can make one buffer too short.
  explicit Buffers(std::size_t n) : Buffers(charpoly::charpoly_workspace_size(n).value()) {}
  explicit Buffers(const CharpolyWorkspaceSize& size)
      : coefficients(size.coefficients),
        shifted(size.shifted),
        determinant(size.determinant),
        multiplicities(size.multiplicities),
        interpolation(size.interpolation) {}
  // The workspace refers to these vectors and does not own them, so the Buffers object must
  // outlive its use. Tests read results back through the vectors after a call. The coefficient
  // output is passed separately.
  CharpolyWorkspace workspace() { return {shifted, determinant, multiplicities, interpolation}; }

  Values coefficients;
  Values shifted;
  std::vector<i128> determinant;
  std::vector<std::size_t> multiplicities;
  Values interpolation;
};

// A null metric leaves the field empty, which selects H − λI. The input holds views, so the Owned
// matrices must outlive it.
charpoly::ShiftInput input(const Owned& form, const Owned* metric = nullptr) {
  charpoly::ShiftInput in{form.view(), std::nullopt};
  if (metric) in.metric = metric->view();
  return in;
}

Result<Values, CharpolyError> characteristic(const charpoly::ShiftInput& in, const Values& shifts) {
  Buffers buffers(in.form.stored_rows());
  auto answer = charpoly::characteristic_polynomial_into(in, shifts, buffers.coefficients, buffers.workspace());
  if (!answer) return fail(answer.error());
  // The answer is a view into buffers.coefficients, which is destroyed on return, so the values
  // are copied out.
  return Values(answer->begin(), answer->end());
}

TEST(CharacteristicPolynomial, WorkedExamples) {
  Owned two = integers(1, 1, {2});
  Owned minus_six = integers(1, 1, {-6});
  Owned metric_two = integers(1, 1, {2});
  Owned pair = integers(2, 2, {2, 1, 1, 2});
  Owned nilpotent = integers(2, 2, {0, 1, 0, 0});
  Owned empty{0, 0, {}};
  Owned diagonal = integers(3, 3, {1, 0, 0, 0, 2, 0, 0, 0, 3});
  Owned metric3 = integers(3, 3, {2, 1, 0, 1, 2, 1, 0, 1, 2});
  struct Case {
    const char* what;
    charpoly::ShiftInput in;
    Values shifts;
    Values want;
  };
  // Coefficients run from the constant term upward. For {2, 1, 1, 2} that is (2 − λ)² − 1 = 3 − 4λ
  // + λ², the same for both sets of shifts, since the choice of distinct shifts must not affect
  // the answer. Order 0 still takes one shift, and its empty determinant is 1.
  const Case cases[] = {
      {"scalar without a metric", input(two), {q(0), q(1)}, {q(2), q(-1)}},
      {"scalar against a metric: leading −det M", input(minus_six, &metric_two), {q(0), q(1)}, {q(-6), q(-2)}},
      {"2 x 2 at 0, 1, 2", input(pair), {q(0), q(1), q(2)}, {q(3), q(-4), q(1)}},
      {"2 x 2 at 5, −1, 1/2", input(pair), {q(5), q(-1), q(1, 2)}, {q(3), q(-4), q(1)}},
      {"square but not symmetric", input(nilpotent), {q(0), q(1), q(2)}, {q(0), q(0), q(1)}},
      {"order 0", input(empty), {q(7)}, {q(1)}},
      // (1 − λ)(2 − λ)(3 − λ) = 6 − 11λ + 6λ² − λ³.
      {"diagonal at fractional shifts", input(diagonal), {q(1, 3), q(-2, 5), q(9), q(0)},
       {q(6), q(-11), q(6), q(-1)}},
      // det(D − λG) for G tridiagonal 2, 1: leading −det G = −4.
      {"3 x 3 against a tridiagonal metric", input(diagonal, &metric3), {q(0), q(1), q(2), q(3)},
       {q(6), q(-22), q(20), q(-4)}},
      // The transposed view of the form gives the same polynomial.
      {"transposed form", {nilpotent.view().transposed(), std::nullopt}, {q(0), q(1), q(2)}, {q(0), q(0), q(1)}},
  };
  for (const Case& c : cases) {
    auto answer = characteristic(c.in, c.shifts);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << debug_text(answer.error());
    EXPECT_EQ(*answer, c.want) << c.what;
  }
}

TEST(CharacteristicPolynomial, AnswersAViewOfTheOutputAndLeavesTheRestUntouched) {
  Owned pair = integers(2, 2, {2, 1, 1, 2});
  Buffers buffers(2);
  // Two entries more than the n + 1 = 3 coefficients, filled with 9 to show that the surplus is
  // left alone.
  Values wide_output(5, q(9));
  Values shifts{q(0), q(1), q(2)};
  auto answer = charpoly::characteristic_polynomial_into(input(pair), shifts, wide_output, buffers.workspace());
  ASSERT_TRUE(answer.ok()) << debug_text(answer.error());
  EXPECT_EQ(answer->data(), wide_output.data());
  EXPECT_EQ(answer->size(), 3u);
  // At shifts 0, 1 and 2 the polynomial 3 − 4λ + λ² takes the values 3, 0 and −1, the samples
  // expected in the scratch below.
  EXPECT_EQ(wide_output, (Values{q(3), q(-4), q(1), q(9), q(9)}));
  // The samples det(H − σ_k I) stay at the front of the interpolation scratch.
  EXPECT_EQ(Values(buffers.interpolation.begin(), buffers.interpolation.begin() + 3), (Values{q(3), q(0), q(-1)}));
}

TEST(CharpolyWorkspaceSize, LengthsAndOverflow) {
  // The fields are the lengths of shifted, determinant, multiplicities, interpolation and
  // coefficients, in that order. At orders 2 and 0, shifted has n² entries, coefficients n + 1 and
  // interpolation 3(n + 1).
  EXPECT_EQ(*charpoly::charpoly_workspace_size(2), (CharpolyWorkspaceSize{4, 6, 3, 9, 3}));
  EXPECT_EQ(*charpoly::charpoly_workspace_size(0), (CharpolyWorkspaceSize{0, 0, 1, 3, 1}));
  // With a 64-bit size_t, n² = 2^64 is one more than the largest value.
  EXPECT_EQ(charpoly::charpoly_workspace_size(std::size_t{1} << 32).error(), CharpolyError::size_overflow());
  EXPECT_EQ(charpoly::charpoly_workspace_size(SIZE_MAX).error(), CharpolyError::size_overflow());
}

// Which failure wins, before anything is written.
TEST(CharacteristicPolynomial, ValidatesInOrderWithoutWriting) {
  Owned pair = integers(2, 2, {2, 1, 1, 2});
  Owned wide = integers(2, 3, {1, 2, 3, 4, 5, 6});
  const Values three{q(0), q(1), q(2)};
  struct Case {
    const char* what;
    const Owned& form;
    Values shifts;
    CharpolyWorkspaceSize size;
    CharpolyError want;
  };
  const CharpolyWorkspaceSize full{4, 6, 3, 9, 3};
  // The order of checks is shape, number of shifts, repeated shifts, then storage. The first row
  // has a wrong shape and no shifts; the fifth has a repeated shift and no storage at all. Repeats
  // must be refused because interpolation divides by differences of shifts. Each of the last five
  // rows shortens a single buffer by one entry.
  const Case cases[] = {
      {"2 x 3 form before the shifts", wide, {}, full, CharpolyError::not_square()},
      {"two shifts for order 2", pair, {q(0), q(1)}, full, CharpolyError::shift_count()},
      {"four shifts for order 2", pair, {q(0), q(1), q(2), q(3)}, full, CharpolyError::shift_count()},
      {"a repeated shift", pair, {q(1), q(1), q(2)}, full, CharpolyError::duplicate_shift()},
      {"a repeated shift before short storage", pair, {q(1), q(2), q(1)}, {}, CharpolyError::duplicate_shift()},
      {"coefficient output of n entries", pair, three, {4, 6, 3, 9, 2}, CharpolyError::insufficient_workspace()},
      {"short shifted", pair, three, {3, 6, 3, 9, 3}, CharpolyError::insufficient_workspace()},
      {"short determinant", pair, three, {4, 5, 3, 9, 3}, CharpolyError::insufficient_workspace()},
      {"short multiplicities", pair, three, {4, 6, 2, 9, 3}, CharpolyError::insufficient_workspace()},
      {"short interpolation", pair, three, {4, 6, 3, 8, 3}, CharpolyError::insufficient_workspace()},
  };
  for (const Case& c : cases) {
    Buffers buffers(c.size);
    // The value 5 marks untouched storage: both the output and the interpolation scratch must
    // still hold it after a failure.
    std::fill(buffers.coefficients.begin(), buffers.coefficients.end(), q(5));
    std::fill(buffers.interpolation.begin(), buffers.interpolation.end(), q(5));
    auto answer =
        charpoly::characteristic_polynomial_into(input(c.form), c.shifts, buffers.coefficients, buffers.workspace());
    ASSERT_FALSE(answer.ok()) << c.what;
    EXPECT_EQ(answer.error(), c.want) << c.what;
    for (const Rational128& x : buffers.coefficients) EXPECT_EQ(x, q(5)) << c.what;
    for (const Rational128& x : buffers.interpolation) EXPECT_EQ(x, q(5)) << c.what;
  }
}

TEST(CharacteristicPolynomial, ArithmeticEliminationAndUnprovedFailures) {
  // H − σI overflows at the first shift.
  Owned lowest{1, 1, {q(I128_MIN)}};
  // The lowest i128 minus the shift 1 has no i128 value, so the failure comes before any
  // elimination.
  EXPECT_EQ(characteristic(input(lowest), {q(1), q(2)}).error(), CharpolyError::arithmetic(WideError::Overflow));

  // The samples fit, but the fraction-free products of a 2 x 2 do not.
  const i128 big = i128{1} << 100;
  Owned large{2, 2, {q(big), q(big), q(big), q(1)}};
  // At shift 0 the product of the off-diagonal entries is 2^200, far beyond 128 bits, although the
  // entries themselves fit.
  auto eliminated = characteristic(input(large), {q(0), q(1), q(2)});
  ASSERT_FALSE(eliminated.ok());
  // The kind is tested first because the payload accessors are valid only for their own kind;
  // CharpolyText shows one throwing on a mismatch.
  EXPECT_EQ(eliminated.error().kind(), CharpolyError::Kind::Elimination);
  EXPECT_EQ(eliminated.error().elimination_error().kind(), EliminationError::Kind::Capacity);

  // A singular metric drops the degree: det(1 − λ·0) = 1 has no λ term, so
  // the leading coefficient cannot be proved. The interpolant stays written.
  Owned one = integers(1, 1, {1});
  Owned zero = integers(1, 1, {0});
  Buffers buffers(1);
  Values shifts{q(0), q(1)};
  auto unproved =
      charpoly::characteristic_polynomial_into(input(one, &zero), shifts, buffers.coefficients, buffers.workspace());
  EXPECT_EQ(unproved.error(), CharpolyError::invariant());
  // Output can be written even though the call failed, so a caller must look at the result before
  // using the coefficients. Both samples are 1, which interpolates to 1 + 0·λ.
  EXPECT_EQ(buffers.coefficients, (Values{q(1), q(0)}));
}

TEST(CheckCharacteristicPolynomial, ProvesOnlyTheExactPolynomial) {
  Owned pair = integers(2, 2, {2, 1, 1, 2});
  Owned metric = integers(2, 2, {2, 1, 1, 1});
  const Values shifts{q(0), q(1), q(2)};
  Values matrix(4);
  std::vector<std::size_t> permutation(2);
  // The answer has two layers: an error for bad shapes, shifts or scratch, and an empty optional
  // for a claim that is not proved. Shifts and scratch are fixed here, so calls differ in the
  // input and the claim.
  auto check = [&](const charpoly::ShiftInput& in, const Values& coefficients) {
    return charpoly::check_characteristic_polynomial(in, shifts, coefficients, matrix, permutation);
  };
  const Values exact{q(3), q(-4), q(1)};
  auto proved = check(input(pair), exact);
  ASSERT_TRUE(proved.ok() && proved->has_value());
  // A proved answer is a view of the caller's own coefficients, not a copy, so they must stay
  // alive while it is used.
  EXPECT_EQ((*proved)->data(), exact.data());

  // det(H − λG) = (2 − 2λ)(2 − λ) − (1 − λ)² = 3 − 4λ + λ², here with det G = 1.
  EXPECT_TRUE(check(input(pair, &metric), exact)->has_value());

  // Each claim fails somewhere: 3 − 5λ + λ² gives −1 at shift 1, where the determinant is 0, and
  // for this pair the leading coefficient must be 1. A wrong number of coefficients is a refusal
  // too, not an error.
  const std::tuple<const char*, Values> refused[] = {
      {"one value changed", {q(3), q(-5), q(1)}},
      {"wrong leading coefficient", {q(3), q(-4), q(2)}},
      {"zero leading coefficient", {q(3), q(-4), q(0)}},
      {"n coefficients", {q(3), q(-4)}},
      {"n + 2 coefficients", {q(3), q(-4), q(1), q(0)}},
  };
  for (const auto& [what, coefficients] : refused) {
    auto answer = check(input(pair), coefficients);
    ASSERT_TRUE(answer.ok()) << what;
    EXPECT_FALSE(answer->has_value()) << what;
  }

  // With a metric of determinant 2 the same leading coefficient is wrong.
  Owned metric_det2 = integers(2, 2, {2, 0, 0, 1});
  // For even order the leading coefficient must equal det G = 2. The true polynomial is (2 − 2λ)(2
  // − λ) − 1 = 3 − 6λ + 2λ².
  EXPECT_FALSE(check(input(pair, &metric_det2), exact)->has_value());

  // Shapes and counts come before the coefficients; scratch after them.
  Owned wide = integers(1, 2, {1, 1});
  EXPECT_EQ(check(input(wide), exact).error(), CharpolyError::not_square());
  EXPECT_EQ(charpoly::check_characteristic_polynomial(input(pair), Values{q(0), q(1)}, exact, matrix, permutation)
                .error(),
            CharpolyError::shift_count());
  EXPECT_EQ(charpoly::check_characteristic_polynomial(input(pair), Values{q(0), q(1), q(0)}, exact, matrix,
                                                      permutation)
                .error(),
            CharpolyError::duplicate_shift());
  // Order 2 needs 4 matrix entries and 2 permutation entries; each buffer is one short in turn.
  // The claim is the exact one, since a refused claim might return before the scratch is looked
  // at.
  Values short_matrix(3);
  std::vector<std::size_t> short_permutation(1);
  EXPECT_EQ(
      charpoly::check_characteristic_polynomial(input(pair), shifts, exact, short_matrix, permutation).error(),
      CharpolyError::insufficient_workspace());
  EXPECT_EQ(
      charpoly::check_characteristic_polynomial(input(pair), shifts, exact, matrix, short_permutation).error(),
      CharpolyError::insufficient_workspace());
  // A refused claim needs no scratch at all.
  EXPECT_FALSE(charpoly::check_characteristic_polynomial(input(pair), shifts, Values{q(3), q(-4), q(0)}, {}, {})
                   ->has_value());
}

TEST(CharpolyText, MessagesAndDebugNames) {
  // An error that wraps another shows the inner one in both texts: as a sentence in the message
  // and nested in parentheses in the debug name.
  const std::tuple<CharpolyError, const char*, const char*> cases[] = {
      {CharpolyError::not_square(), "shift input must be square", "NotSquare"},
      {CharpolyError::shift_count(), "an order-n pencil requires n+1 sample shifts", "ShiftCount"},
      {CharpolyError::duplicate_shift(), "sample shifts must be distinct", "DuplicateShift"},
      {CharpolyError::size_overflow(), "shift workspace size overflow", "SizeOverflow"},
      {CharpolyError::insufficient_workspace(), "short shift workspace or output", "InsufficientWorkspace"},
      {CharpolyError::arithmetic(WideError::Overflow),
       "shift arithmetic failed: wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {CharpolyError::elimination(EliminationError::capacity(EliminationStep::EliminationProduct)),
       "shift elimination failed: exact arithmetic capacity exceeded during EliminationProduct",
       "Elimination(Capacity(EliminationProduct))"},
      {CharpolyError::invariant(), "verified shift identity or interpolation failed", "Invariant"},
  };
  for (const auto& [error, text, name] : cases) {
    EXPECT_EQ(error.message(), text);
    EXPECT_EQ(debug_text(error), name);
  }
  // Asking for a payload the error does not carry throws instead of returning a made-up value.
  EXPECT_THROW((void)CharpolyError::invariant().arithmetic_error(), InternalFault);
}

// det(A − tB) over GMP rationals by Gaussian elimination, B = I when absent.
mpq_class oracle_det(const Owned& a, const Owned* b, const mpq_class& t) {
  const std::size_t n = a.rows;
  std::vector<std::vector<mpq_class>> m(n, std::vector<mpq_class>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      mpq_class scale = b ? oracle::to_mpq(b->data[i * n + j]) : mpq_class(i == j ? 1 : 0);
      m[i][j] = oracle::to_mpq(a.data[i * n + j]) - t * scale;
    }
  }
  mpq_class det = 1;
  for (std::size_t k = 0; k < n; ++k) {
    // Rationals are exact, so the first nonzero entry will do as pivot; no search for the largest
    // is needed.
    std::size_t pivot = k;
    while (pivot < n && m[pivot][k] == 0) ++pivot;
    // The rest of this column is zero, so the matrix is singular.
    if (pivot == n) return 0;
    // Swapping two rows flips the sign of the determinant.
    if (pivot != k) {
      std::swap(m[pivot], m[k]);
      det = -det;
    }
    det *= m[k][k];
    for (std::size_t i = k + 1; i < n; ++i) {
      // The factor must be a stored value: the inner loop starts at column k and overwrites
      // m[i][k], which the factor was computed from.
      mpq_class factor = m[i][k] / m[k][k];
      for (std::size_t j = k; j < n; ++j) m[i][j] -= factor * m[k][j];
    }
  }
  return det;
}

mpq_class oracle_value(const Values& coefficients, const mpq_class& t) {
  mpq_class value = 0;
  // Horner's rule from the highest coefficient down. For 3 − 4t + t² at t = 5 the value goes 1,
  // then 1·5 − 4 = 1, then 1·5 + 3 = 8. The index is unsigned, so it is tested before the
  // decrement, and the loop stops after j = 0.
  for (std::size_t j = coefficients.size(); j-- > 0;) value = value * t + oracle::to_mpq(coefficients[j]);
  return value;
}

Rational128 small_rational(std::mt19937_64& engine, int magnitude, int denominator) {
  // The numerator lies in −magnitude to magnitude and the denominator in 1 to denominator. The
  // remainder is cast to i128 before the subtraction because an unsigned one would wrap below
  // zero. Drawing in two statements fixes the order of the engine calls, so a seed repeats the
  // same inputs.
  i128 n = static_cast<i128>(engine() % static_cast<std::uint64_t>(2 * magnitude + 1)) - magnitude;
  i128 d = 1 + static_cast<i128>(engine() % static_cast<std::uint64_t>(denominator));
  return q(n, d);
}

// On random forms, with and without metrics: every answer is det(A − tB) as
// a polynomial, checked at points other than the shifts.
TEST(CharacteristicPolynomial, AgreesWithAnIndependentDeterminantAtRandomPoints) {
  std::mt19937_64 engine(5103);
  int answered = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t n = 1 + engine() % 6;
    Owned form{n, n, Values(n * n)};
    for (auto& x : form.data) x = small_rational(engine, 3, 2);
    std::optional<Owned> metric;
    // Odd trials use a metric, even ones the identity. The forms themselves are general, not
    // symmetric.
    if (trial % 2 == 1) {
      // Symmetric, diagonally dominant: positive definite.
      metric = Owned{n, n, Values(n * n)};
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          metric->data[i * n + j] = metric->data[j * n + i] = small_rational(engine, 1, 2);
        }
        // Off-diagonal entries are at most 1 in size and a row has n − 1 of them, so a diagonal of
        // n or more dominates. The metric is then nonsingular and the degree cannot drop, so an
        // Invariant failure would be a real one.
        metric->data[i * n + i] = q(static_cast<i128>(n + engine() % 3));
      }
    }
    Values shifts;
    // Repeated draws are thrown away, since equal shifts are an error. The loop ends because there
    // are far more possible values than the 7 needed at order 6.
    while (shifts.size() < n + 1) {
      Rational128 s = small_rational(engine, 6, 3);
      if (std::find(shifts.begin(), shifts.end(), s) == shifts.end()) shifts.push_back(s);
    }
    const Owned* metric_ptr = metric ? &*metric : nullptr;
    auto answer = characteristic(input(form, metric_ptr), shifts);
    if (!answer) {
      // Only capacity may stop it.
      EXPECT_TRUE(answer.error().kind() == CharpolyError::Kind::Arithmetic ||
                  answer.error().kind() == CharpolyError::Kind::Elimination)
          << debug_text(answer.error());
      continue;
    }
    ++answered;
    ASSERT_EQ(answer->size(), n + 1);
    for (int point = 0; point < 3; ++point) {
      // The point lies between −20 and 20 with a denominator from 1 to 7. The two-argument
      // constructor does not reduce, so a draw such as 4/2 must be made canonical before
      // arithmetic and before the text comparison, which relies on each value having one spelling.
      mpq_class t(static_cast<long>(engine() % 41) - 20, 1 + static_cast<unsigned long>(engine() % 7));
      t.canonicalize();
      // Compared as texts: GMP's stream operators live in a library not linked here.
      EXPECT_EQ(oracle_value(*answer, t).get_str(), oracle_det(form, metric_ptr, t).get_str())
          << "trial " << trial << " at " << t.get_str();
    }
  }
  // At least 150 of the 200 trials must give an answer, so capacity failures cannot quietly empty
  // the test.
  EXPECT_GE(answered, 150);
}

}  // namespace
}  // namespace quorvatrine
