// Linear systems, sums of squares and singular Schur witnesses: the order of
// the checks, their messages and the ticks they charge; sums of squares
// against GMP rationals.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "builders.hpp"
#include "gmp_rational.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::extensions {
namespace {

using namespace testing;


// Checks three kinds of witness: a row combination that contradicts a linear system, squares that
// add up to a polynomial, and a direction of negative energy for a symmetric matrix. Each helper
// runs one check with a meter and returns an Outcome, which pairs "ok" or the error text with the
// ticks charged up to that point. The tick count therefore also shows how far a failing check got,
// and so fixes the order of its steps. Where a check needs parsed input, the helper reads it with
// a second meter to keep that cost out of the result. A last group of random polynomials is
// computed with GMP, apart from the verifier's own arithmetic.
Value system(Value variables, Value matrix, Value rhs) {
  return wire::Object{{"variables", std::move(variables)}, {"matrix", std::move(matrix)}, {"rhs", std::move(rhs)}};
}

// An empty array as an element: clang reads Value::Array{Value::Array{}} as
// a copy of the empty array.
const Value EMPTY = Value::Array{};

// n copies of an element.
Value repeated(std::size_t n, const Value& element) { return Value::Array(n, element); }

// The meter is passed to outcome after the parse, so a failed parse still reports the ticks it
// used.
Outcome parse_system(const Value& value) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome(System::parse(value, meter), meter);
}

// The ticks of the inconsistency check alone; the system parses.
Outcome inconsistency(const Value& value, const Value& witness) {
  arithmetic::Arithmetic reading(wire::Limits::DEFAULT);
  // The parsed system keeps a reference to value, so value has to live as long as parsed does.
  // Here the caller's argument outlives both.
  const System parsed = *System::parse(value, reading);
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome(parsed.check_inconsistency(witness, meter), meter);
}

Value left(Value entries) { return wire::Object{{"left", std::move(entries)}}; }

TEST(LinearSystem, ReadingOrderMessagesAndTicks) {
  // Reading charges one tick per matrix or right-hand side entry, so two equations in one unknown
  // cost 2 + 2 = 4. The number of unknowns is checked before the matrix, which is why "x" for the
  // matrix goes unnoticed at 25 unknowns. A row's length is checked before its entries: a long
  // second row stops at 1 tick, the cost of the first row. An unreduced entry such as 2/4 is
  // charged before it is refused.
  const std::tuple<const char*, Value, Outcome> cases[] = {
      {"two equations", system(1, rows({{"1"}, {"1"}}), texts({"1", "2"})), {"ok", 4}},
      {"no unknowns", system(0, Value::Array{EMPTY}, texts({"1"})), {"ok", 1}},
      {"no equations", system(3, Value::Array{}, Value::Array{}), {"ok", 0}},
      {"unknowns at the dimension limit", system(24, Value::Array{repeated(24, "0")}, texts({"1"})), {"ok", 25}},
      {"unknowns beyond the dimension limit", system(25, "x", "x"), {"resource_limit: dimension budget exceeded", 0}},
      {"unknowns negative",
       system(-1, Value::Array{}, Value::Array{}),
       {"invalid_input: expected a nonnegative index", 0}},
      {"unknowns as text",
       system("1", Value::Array{}, Value::Array{}),
       {"invalid_input: expected a nonnegative index", 0}},
      {"unknowns of 33 bits",
       system(std::int64_t{1} << 32, Value::Array{}, Value::Array{}),
       {"invalid_input: index exceeds 32 bits", 0}},
      {"matrix not an array", system(1, "x", Value::Array{}), {"invalid_input: expected an array", 0}},
      {"equations beyond the dimension limit",
       system(0, repeated(25, Value::Array{}), repeated(25, "0")),
       {"resource_limit: dimension budget exceeded", 0}},
      {"row not an array",
       system(1, Value::Array{texts({"1"}), "1"}, texts({"1", "2"})),
       {"invalid_input: expected an array", 1}},
      {"row longer than the unknowns",
       system(1, rows({{"1"}, {"1", "2"}}), texts({"1", "2"})),
       {"invalid_input: vector dimension mismatch", 1}},
      {"row shorter than the unknowns",
       system(2, rows({{"1"}}), texts({"1"})),
       {"invalid_input: vector dimension mismatch", 0}},
      {"right-hand side short",
       system(1, rows({{"1"}, {"1"}}), texts({"1"})),
       {"invalid_input: vector dimension mismatch", 2}},
      {"right-hand side not an array", system(1, rows({{"1"}}), "1"), {"invalid_input: expected an array", 1}},
      {"entry not reduced", system(1, rows({{"2/4"}}), texts({"1"})), {"invalid_input: rational is not reduced", 1}},
      {"no right-hand side",
       with(system(1, rows({{"1"}}), texts({"1"})), "rhs", std::nullopt),
       {"invalid_input: unexpected object fields", 0}},
      {"extra key",
       with(system(1, rows({{"1"}}), texts({"1"})), "name", Value("s")),
       {"invalid_input: unexpected object fields", 0}},
  };
  for (const auto& [name, value, expected] : cases) EXPECT_EQ(parse_system(value), expected) << name;
}

TEST(LinearSystem, LeftWitnessContradictsTheSystem) {
  // With y = (1, -1) the left side gives 1 - 1 = 0 and the right side 1 - 2 = -1, so the system
  // would imply 0 = -1.
  const Value twice = system(1, rows({{"1"}, {"1"}}), texts({"1", "2"}));
  const Value empty_row = system(0, Value::Array{EMPTY}, texts({"1"}));
  // A witness y has to make y A zero and y b nonzero. The three terms of a tick sum are reading y,
  // forming y A and forming y b. When y A is not zero the check stops before y b, so y = (1, 1)
  // costs 2 + 4 = 6 and not 10. Zeros are charged like other entries, so the cost of a completed
  // check follows from the shape alone: 3 equations in 1 unknown cost 3 + 6 + 6 = 15.
  const std::tuple<const char*, Value, Value, Outcome> cases[] = {
      // r + 2rv + 2r ticks.
      {"x = 1 and x = 2", twice, left(texts({"1", "-1"})), {"ok", 2 + 4 + 4}},
      {"a combination that leaves x",
       twice,
       left(texts({"1", "1"})),
       {"rejected: left witness does not contradict the original system", 2 + 4}},
      {"no unknowns, 0 = 1", empty_row, left(texts({"1"})), {"ok", 1 + 0 + 2}},
      {"no unknowns, 0 = 0",
       system(0, Value::Array{EMPTY}, texts({"0"})),
       left(texts({"1"})),
       {"rejected: left witness does not contradict the original system", 1 + 0 + 2}},
      {"no equations",
       system(2, Value::Array{}, Value::Array{}),
       left(Value::Array{}),
       {"rejected: left witness does not contradict the original system", 0}},
      {"zero entries in A still charge",
       system(2, rows({{"0", "1"}, {"0", "1"}}), texts({"1", "2"})),
       left(texts({"1", "-1"})),
       {"ok", 2 + 8 + 4}},
      {"zero entries in y still charge",
       system(1, rows({{"1"}, {"1"}, {"0"}}), texts({"1", "2", "5"})),
       left(texts({"1", "-1", "0"})),
       {"ok", 3 + 6 + 6}},
      {"witness of another key",
       twice,
       wire::Object{{"right", texts({"1", "-1"})}},
       {"invalid_input: unexpected object fields", 0}},
      {"witness with an extra key",
       twice,
       with(left(texts({"1", "-1"})), "note", Value()),
       {"invalid_input: unexpected object fields", 0}},
      {"left of the wrong length", twice, left(texts({"1"})), {"invalid_input: vector dimension mismatch", 0}},
      {"left not an array", twice, left("1"), {"invalid_input: expected an array", 0}},
      {"left entry not canonical",
       twice,
       left(texts({"1", "-01"})),
       {"invalid_input: expected a canonical integer component", 2}},
  };
  for (const auto& [name, value, witness, expected] : cases) EXPECT_EQ(inconsistency(value, witness), expected) << name;
}

TEST(LinearSystem, StatementCarriesTheSystemAsGiven) {
  const Value value = system(1, rows({{"1/2"}, {"-1"}}), texts({"1", "2"}));
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const System parsed = *System::parse(value, meter);
  // Comparing addresses shows that the system refers to the caller's value and holds no copy, so
  // the caller must keep that value alive.
  EXPECT_EQ(&parsed.original, &value);
  EXPECT_EQ(parsed.variables, 1u);
  EXPECT_EQ(arithmetic::write_matrix(parsed.matrix), rows({{"1/2"}, {"-1"}}));
  // The combination contradicts the system: 2 * 1/2 - 1 = 0 on the left, but 2 * 1 + 1 * 2 = 4 on
  // the right.
  const Result<Value> statement = parsed.check_inconsistency(left(texts({"2", "1"})), meter);
  ASSERT_TRUE(statement.ok()) << debug_text(statement.error());
  // The statement repeats the system and leaves the witness out, so another valid witness for the
  // same system would prove the same statement.
  EXPECT_EQ(*statement, Value(wire::Object{{"type", "linearSystemInconsistent"}, {"system", value}}));
}

// ---- polynomials and sums of squares ----

Outcome parse_polynomial(const Value& value) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome(polynomial(value, meter), meter);
}

// The ticks of the square check alone.
Outcome squares(const Value& target, const Value& factors) {
  arithmetic::Arithmetic reading(wire::Limits::DEFAULT);
  const arithmetic::Vector coefficients = *polynomial(target, reading);
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  // The factors are wrapped as they are, without parsing, so malformed ones reach the check and
  // produce its own messages.
  return outcome(sum_of_squares(coefficients, wire::Object{{"squares", factors}}, meter), meter);
}

TEST(Polynomial, ReadingMessagesAndTicks) {
  // Coefficients run from the constant term upwards, so the leading one is last and {1, 0} is
  // refused while {0} stands for the zero polynomial. The leading zero is found after all entries
  // are read, hence 2 ticks, whereas a length of 0 or 25 is refused before the first tick. An
  // entry that is not a string is refused without a charge.
  const std::tuple<const char*, Value, Outcome> cases[] = {
      {"zero constant", texts({"0"}), {"ok", 1}},
      {"quadratic", texts({"1", "-2", "1"}), {"ok", 3}},
      {"24 coefficients", repeated(24, "1"), {"ok", 24}},
      {"redundant leading zero",
       texts({"1", "0"}),
       {"invalid_input: target polynomial has a redundant leading zero", 2}},
      {"two zeros", texts({"0", "0"}), {"invalid_input: target polynomial has a redundant leading zero", 2}},
      {"no coefficients", Value::Array{}, {"invalid_input: dimension below required minimum", 0}},
      {"25 coefficients", repeated(25, "1"), {"resource_limit: dimension budget exceeded", 0}},
      {"not an array", "1", {"invalid_input: expected an array", 0}},
      {"coefficient not a text", Value::Array{Value(1)}, {"invalid_input: expected a string", 0}},
  };
  for (const auto& [name, value, expected] : cases) EXPECT_EQ(parse_polynomial(value), expected) << name;
}

TEST(SumOfSquares, ChecksMessagesAndTicks) {
  const Value square = texts({"1", "-2", "1"});  // (x - 1)^2
  // In the tick formula d is the degree once trailing zeros are dropped: {-1, 1, 0} costs 3 to
  // read and 2 * 2^2 = 8 to square, 11 in all. A factor of zeros costs its reading alone. The
  // degree is tested before squaring, so x against a line stops at 2 ticks. An empty list of
  // squares adds up to zero, and so proves the zero polynomial and not the constant 1.
  const std::tuple<const char*, Value, Value, Outcome> cases[] = {
      // Per factor: its length, then 2 (d + 1)^2.
      {"(x - 1)^2", square, Value::Array{texts({"-1", "1"})}, {"ok", 2 + 8}},
      {"trailing zero ignored", square, Value::Array{texts({"-1", "1", "0"})}, {"ok", 3 + 8}},
      {"zero factor skipped", square, Value::Array{texts({"0", "0", "0"}), texts({"1", "-1"})}, {"ok", 3 + 2 + 8}},
      {"(x + 1)^2 + 1", texts({"2", "2", "1"}), Value::Array{texts({"1", "1"}), texts({"1"})}, {"ok", 2 + 8 + 1 + 2}},
      {"rational factors",
       texts({"1/4", "0", "1/9"}),
       Value::Array{texts({"1/2"}), texts({"0", "1/3"})},
       {"ok", 1 + 2 + 2 + 8}},
      {"no squares for zero", texts({"0"}), Value::Array{}, {"ok", 0}},
      {"no squares for one",
       texts({"1"}),
       Value::Array{},
       {"rejected: squares do not reproduce the target polynomial", 0}},
      {"only zero factors for zero", texts({"0"}), Value::Array{texts({"0", "0"})}, {"ok", 2}},
      {"(x + 1)^2 for (x - 1)^2",
       square,
       Value::Array{texts({"1", "1"})},
       {"rejected: squares do not reproduce the target polynomial", 2 + 8}},
      {"square of degree 2 for a line",
       texts({"1", "1"}),
       Value::Array{texts({"0", "1"})},
       {"rejected: square exceeds the target polynomial degree", 2}},
      {"square of degree 4 for a quadratic",
       square,
       Value::Array{texts({"1", "0", "1"})},
       {"rejected: square exceeds the target polynomial degree", 3}},
      {"empty factor", square, Value::Array{EMPTY}, {"invalid_input: dimension below required minimum", 0}},
      {"factor not an array", square, Value::Array{"1"}, {"invalid_input: expected an array", 0}},
      {"25 factors", square, repeated(25, texts({"1"})), {"resource_limit: dimension budget exceeded", 0}},
      {"factor of 25 coefficients",
       square,
       Value::Array{repeated(25, "0")},
       {"resource_limit: dimension budget exceeded", 0}},
      {"squares not an array", square, "x", {"invalid_input: expected an array", 0}},
  };
  for (const auto& [name, target, factors, expected] : cases) EXPECT_EQ(squares(target, factors), expected) << name;

  // Ticks are not compared from here on, so one meter serves the remaining calls.
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const arithmetic::Vector target = *polynomial(square, meter);
  EXPECT_EQ(status_and_message(sum_of_squares(target, wire::Object{{"factors", Value::Array{}}}, meter)),
            "invalid_input: unexpected object fields");
  // This factor is 1 - x, the negative of the one used in the table; its square is the same
  // polynomial.
  const Result<Value> statement =
      sum_of_squares(target, wire::Object{{"squares", Value::Array{texts({"1", "-1"})}}}, meter);
  ASSERT_TRUE(statement.ok()) << debug_text(statement.error());
  EXPECT_EQ(*statement, Value(wire::Object{{"type", "polynomialNonnegative"}, {"coefficients", square}}));
}

// Small exact rationals through GMP, independent of the verifier's own
// arithmetic.
using Rational = quorvatrine::testing::GmpRational;

// Random factors; the target is their sum of squares computed with GMP. The
// check accepts it with the stated ticks and refuses it with one coefficient
// moved.
TEST(SumOfSquares, RandomFactorsAgainstGmp) {
  // The seed is fixed, so a failure can be repeated with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<long> numerator(-9, 9);
  std::uniform_int_distribution<long> nonzero(1, 9);
  std::uniform_int_distribution<unsigned long> denominator(1, 4);
  for (int round = 0; round < 200; ++round) {
    const std::size_t count = std::uniform_int_distribution<std::size_t>(1, 4)(random);
    // A factor degree of at most 5 gives a target of at most 2 * 5 + 1 = 11 coefficients, well
    // inside the limit of 24.
    const std::size_t degree = std::uniform_int_distribution<std::size_t>(0, 5)(random);
    Value::Array factors;
    std::vector<std::vector<Rational>> parsed;
    std::size_t expected_ticks = 0;
    for (std::size_t f = 0; f < count; ++f) {
      // The first factor has the full degree, so the target's leading
      // coefficient is positive; entries past the degree are zero.
      std::vector<Rational> factor;
      // The first factor needs at least degree + 1 entries so that its entry at degree exists. The
      // upper bound of degree + 2 lets a factor end in an extra zero, which the check has to
      // ignore.
      const std::size_t shortest = f == 0 ? degree + 1 : 1;
      const std::size_t length = std::uniform_int_distribution<std::size_t>(shortest, degree + 2)(random);
      for (std::size_t k = 0; k < length; ++k) {
        // The leading entry of the first factor is drawn from 1 to 9. Its square is positive and
        // other squares cannot cancel it, so the target has no redundant leading zero and
        // polynomial accepts it.
        const long top = f == 0 && k == degree ? nonzero(random) : numerator(random);
        factor.emplace_back(k <= degree ? top : 0, denominator(random));
      }
      Value::Array texts_of_factor;
      // Ends as the length without trailing zeros, which is d + 1, or as 0 for a factor of zeros.
      std::size_t terms = 0;
      for (std::size_t k = 0; k < factor.size(); ++k) {
        texts_of_factor.emplace_back(factor[k].text());
        if (!factor[k].is_zero()) terms = k + 1;
      }
      // For example, the factor {0, 3, 0} has terms = 2 and adds 3 + 2 * 2 * 2 = 11 ticks.
      expected_ticks += factor.size() + (terms == 0 ? 0 : 2 * terms * terms);
      factors.emplace_back(std::move(texts_of_factor));
      parsed.push_back(std::move(factor));
    }
    std::vector<Rational> total(2 * degree + 1);
    // A factor may have degree + 2 entries, so i + j can pass the end of total. Such a product
    // involves an entry beyond the degree, which is zero, so skipping it loses nothing.
    for (const auto& factor : parsed)
      for (std::size_t i = 0; i < factor.size(); ++i)
        for (std::size_t j = 0; j < factor.size(); ++j)
          if (i + j < total.size()) total[i + j] = total[i + j] + factor[i] * factor[j];
    Value::Array target;
    for (const Rational& coefficient : total) target.emplace_back(coefficient.text());
    const std::string inputs = *canonical_bytes(Value(factors));
    EXPECT_EQ(squares(target, factors), (Outcome{"ok", expected_ticks})) << inputs;
    // Adds 1 to the constant term. The leading coefficient stays positive, even at degree 0 where
    // it is the constant term itself, so the target still parses and the refusal comes from
    // comparing the squares with it.
    total[0] = total[0] + Rational(1, 1) * Rational(1, 1);
    target[0] = Value(total[0].text());
    EXPECT_EQ(squares(target, factors).text, "rejected: squares do not reproduce the target polynomial") << inputs;
  }
}

// ---- singular Schur witnesses ----

Value schur_witness(Value lower, Value diagonal, Value kernel, Value scale) {
  // The factors belong to the leading block without the last row and column, so for a matrix of
  // order n they have order n - 1, and the kernel has that length too.
  return wire::Object{{"predecessorLdl", wire::Object{{"lower", std::move(lower)}, {"diagonal", std::move(diagonal)}}},
                      {"kernel", std::move(kernel)},
                      {"scale", std::move(scale)}};
}

Outcome schur(const Value& matrix, const Value& witness) {
  // The matrix is read with a meter of its own, so the expected ticks cover the witness check
  // alone.
  arithmetic::Arithmetic reading(wire::Limits::DEFAULT);
  const arithmetic::Matrix parsed = *reading.symmetric(matrix);
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome(singular_schur(parsed, witness, meter), meter);
}

TEST(SingularSchur, ChecksInOrderWithTheirTicks) {
  // For swap the leading block is the single entry 0, with kernel 1 and coupling 1 to the last
  // row. For split that block is 1, whose kernel holds only zero, so no scale can help although
  // the matrix has a negative entry.
  const Value swap = rows({{"0", "1"}, {"1", "0"}});
  const Value split = rows({{"1", "0"}, {"0", "-1"}});
  // P = [[1, 0], [0, 0]] with kernel (0, 1), coupled to the last row.
  const Value shell = rows({{"1", "0", "0"}, {"0", "0", "1"}, {"0", "1", "0"}});
  const Value unit_lower = rows({{"1", "0"}, {"0", "1"}});
  // Here n is the order of the matrix and m = n - 1. In turn the terms pay for the LDL check of
  // the leading block P, reading the kernel vector k, reading the scale, P k, the coupling with
  // the last row, scaling k, and the energy in two parts. Order 2 adds up to 24. A failing case
  // lists the terms up to its stop: a k outside the kernel ends after P k at 18 + 2 + 1 + 8 = 29,
  // and a wrong energy sign after the full 24. Zero energy is refused too.
  const std::tuple<const char*, Value, Value, Outcome> cases[] = {
      // m^2 + m + m(m+1)(m+2)/2, m, 1, 2m^2, 2m, m, 2n^2, 2n.
      {"order 2",
       swap,
       schur_witness(rows({{"1"}}), texts({"0"}), texts({"1"}), "-1"),
       {"ok", 5 + 1 + 1 + 2 + 2 + 1 + 8 + 4}},
      {"order 3",
       shell,
       schur_witness(unit_lower, texts({"1", "0"}), texts({"0", "1"}), "-1"),
       {"ok", 18 + 2 + 1 + 8 + 4 + 2 + 18 + 6}},
      {"positive energy",
       swap,
       schur_witness(rows({{"1"}}), texts({"0"}), texts({"1"}), "1"),
       {"rejected: Schur witness has no strict negative energy", 24}},
      {"zero energy",
       swap,
       schur_witness(rows({{"1"}}), texts({"0"}), texts({"1"}), "0"),
       {"rejected: Schur witness has no strict negative energy", 24}},
      {"only the zero kernel",
       split,
       schur_witness(rows({{"1"}}), texts({"1"}), texts({"0"}), "1"),
       {"rejected: shell has zero coupling to the claimed kernel direction", 5 + 1 + 1 + 2 + 2}},
      {"direction outside the kernel",
       shell,
       schur_witness(unit_lower, texts({"1", "0"}), texts({"1", "0"}), "1"),
       {"rejected: direction is outside the predecessor kernel", 18 + 2 + 1 + 8}},
      {"negative pivot",
       swap,
       schur_witness(rows({{"1"}}), texts({"-1"}), texts({"1"}), "-1"),
       {"rejected: LDL pivot sign is invalid", 2}},
      {"factors of another block",
       swap,
       schur_witness(rows({{"1"}}), texts({"1"}), texts({"1"}), "-1"),
       {"rejected: LDL factors do not reconstruct the matrix", 5}},
      {"factor not unit lower",
       shell,
       schur_witness(rows({{"1", "1"}, {"0", "1"}}), texts({"1", "0"}), texts({"0", "1"}), "-1"),
       {"rejected: LDL factor is not unit lower triangular", 6}},
      {"kernel of the wrong length",
       swap,
       schur_witness(rows({{"1"}}), texts({"0"}), texts({"1", "0"}), "-1"),
       {"invalid_input: vector dimension mismatch", 5}},
      {"kernel not an array",
       swap,
       schur_witness(rows({{"1"}}), texts({"0"}), "1", "-1"),
       {"invalid_input: expected an array", 5}},
      {"scale not canonical",
       swap,
       schur_witness(rows({{"1"}}), texts({"0"}), texts({"1"}), "-1/1"),
       {"invalid_input: rational is not reduced", 7}},
      {"order 1",
       rows({{"-1"}}),
       schur_witness(Value::Array{}, Value::Array{}, Value::Array{}, "1"),
       {"invalid_input: the Schur shell needs a nonempty predecessor", 0}},
      {"order 1 with a malformed witness",
       rows({{"-1"}}),
       wire::Object{{"kernel", Value::Array{}}},
       {"invalid_input: unexpected object fields", 0}},
      {"LDL witness with an extra key",
       swap,
       with(schur_witness(rows({{"1"}}), texts({"0"}), texts({"1"}), "-1"), "predecessorLdl",
            wire::Object{{"lower", rows({{"1"}})}, {"diagonal", texts({"0"})}, {"pivots", Value::Array{}}}),
       {"invalid_input: unexpected object fields", 0}},
  };
  for (const auto& [name, matrix, witness, expected] : cases) EXPECT_EQ(schur(matrix, witness), expected) << name;
}

TEST(SingularSchur, StatementHoldsTheMatrixWitnessAndEnergy) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const arithmetic::Matrix matrix = *meter.symmetric(rows({{"0", "1"}, {"1", "0"}}));
  const Result<Value> statement =
      singular_schur(matrix, schur_witness(rows({{"1"}}), texts({"0"}), texts({"1"}), "-1"), meter);
  ASSERT_TRUE(statement.ok()) << debug_text(statement.error());
  // The direction is the kernel vector times the scale, followed by 1: (-1, 1). Its energy is 2 *
  // (-1) * 1 = -2, since both diagonal entries are zero.
  EXPECT_EQ(*statement, Value(wire::Object{{"type", "notPositiveSemidefinite"},
                                           {"matrix", rows({{"0", "1"}, {"1", "0"}})},
                                           {"witness", texts({"-1", "1"})},
                                           {"quadraticValue", "-2"}}));
  // With P k = 0 the energy is 2 s (c . k) + M[m][m]: here 2 (-9/2)(1/3) + 1/2.
  const arithmetic::Matrix shifted = *meter.symmetric(rows({{"0", "1"}, {"1", "1/2"}}));
  const Result<Value> scaled =
      singular_schur(shifted, schur_witness(rows({{"1"}}), texts({"0"}), texts({"1/3"}), "-9/2"), meter);
  ASSERT_TRUE(scaled.ok()) << debug_text(scaled.error());
  // The kernel entry is scaled as -9/2 * 1/3 = -3/2, and the final 1 is left unscaled.
  EXPECT_EQ(*scaled->as_object()->find("witness"), texts({"-3/2", "1"}));
  EXPECT_EQ(*scaled->as_object()->find("quadraticValue"), Value("-5/2"));
}

TEST(SingularSchur, PredecessorBlockIsTheLeadingBlock) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const arithmetic::Matrix matrix = *meter.symmetric(rows({{"1", "2", "3"}, {"2", "4", "5"}, {"3", "5", "6"}}));
  // The last row and column, 3, 5 and 6, are dropped and the rest keeps its place.
  EXPECT_EQ(arithmetic::write_matrix(predecessor_block(matrix)), rows({{"1", "2"}, {"2", "4"}}));
  // A matrix of order 1 leaves an empty block, the case that singular_schur refuses for lack of a
  // predecessor.
  EXPECT_TRUE(predecessor_block(*meter.symmetric(rows({{"7"}}))).empty());
}

}  // namespace
}  // namespace quorvatrine::verifier::extensions
