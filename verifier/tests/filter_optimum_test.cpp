// The optimum certificate: the witness checks in order with their ticks, the
// boundary proofs, the box duals, and the row pass and the Toeplitz test
// against GMP.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "filter_builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::filter {
namespace {

using namespace testing;

// Tests the optimum certificate as a whole and then its stages one by one. The first group runs
// Problem::verify on small witnesses and compares result text and ticks, so the count shows how
// far a check got. The later groups call check_boundary, Dual::parse, Problem::hinge and check_psd
// directly. The row pass and the Toeplitz test are compared with GMP on random input from constant
// seeds, so a failing round can be repeated. A Dual carries state between stages: parsing sets its
// weights and leaves its moments at zero, and the row pass fills the moments.
const Value SINGLE = filter_problem(1, 1, texts({"1"}), texts({"1"}));

// Unlike an entry of the bounds certificate, a dual here has exactly two keys: no bound of its own
// and no contacts. A third key is refused.
Value dual(const char* sign, Value::Array box) { return wire::Object{{"sign", sign}, {"box", std::move(box)}}; }

// The boundary is the name of a proof method, not a proof object, and one value stands for both
// ends, so there is no upper key.
Value witness(const char* sign, Value a, const char* boundary, const char* value, Value::Array lower) {
  return wire::Object{
      {"sign", sign}, {"a", std::move(a)}, {"boundary", boundary}, {"value", value}, {"lower", std::move(lower)}};
}

// The row gives the cost 1 * 1 = 1, equal to the value. The dual's moment is also 1, and less the
// value it leaves the pivot 0, which the Toeplitz test accepts.
const Value SINGLE_WITNESS = witness("1", texts({"1"}), "l1", "1", {dual("1", {pair(0, "1")})});

Outcome optimum(const Value& problem, const Value& witness) {
  return on_problem(
      problem, [&](const Problem& parsed, arithmetic::Arithmetic& meter) { return parsed.verify(witness, meter); });
}

TEST(FilterOptimum, SingleRowStatementAndTicks) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  // The problem is parsed on the meter that is read at the end, and the total still equals the
  // ticks of the witness alone.
  const Problem problem = *Problem::parse(SINGLE, meter);
  const Result<Value> statement = problem.verify(SINGLE_WITNESS, meter);
  ASSERT_TRUE(statement.ok()) << debug_text(statement.error());
  EXPECT_EQ(*statement,
            (Value(wire::Object{{"type", "positiveRealFilterOptimum"},
                                {"problemSha256", "f6317252e490d882a8dd43401318dd91eba6e559f07838bb238e57840f6b21b0"},
                                {"value", "1"}})));
  // Ticks: 1 for the value, 1 for a, 2 for the box, 7 for the row and 2 for
  // the dual check.
  EXPECT_EQ(meter.used(), 13u);
}

TEST(FilterOptimum, ChecksInOrder) {
  // Rows 1 and 2 are zero and carry no weight, so each costs 2 + 3 = 5 ticks instead of 7. The
  // total is the 13 of the single row plus 10.
  const Value three_rows = filter_problem(3, 1, texts({"1", "0", "0"}), texts({"1"}));
  const Value both_signs = filter_problem(2, 2, texts({"1", "0", "-1", "0"}), texts({"-1", "1"}));
  // Under the sign -1 the rows give -1 and 1 in column 0, and the negative one counts as zero, so
  // the cost is 1. The duals weight row 1 by -1 and row 0 by 1, and both reach the moments (1, 0).
  // Their order follows the order of the problem's signs.
  const Value both_witness =
      witness("-1", texts({"1", "0"}), "l1", "1", {dual("-1", {pair(1, "1")}), dual("1", {pair(0, "1")})});
  const Value half = filter_problem(1, 1, texts({"1/2"}), texts({"1"}));
  // The text "01" does not stop the parsing of the problem. It is refused when the row pass
  // reaches row 1, after the 11 ticks of the value, a, the box and row 0.
  const Value bad_second_row = filter_problem(2, 1, texts({"1", "01"}), texts({"1"}));
  auto single = [](const char* key, Value value) { return with(SINGLE_WITNESS, key, std::move(value)); };
  // For the single problem the totals are 1 after the value, 2 after a, 4 after the box, 11 after
  // the row and 13 after the dual check. A wrong value thus stops at 11, before the dual check. An
  // empty box saves 4 ticks but leaves the moment 0, and 0 - 1 is a negative pivot.
  const std::tuple<const char*, Value, Value, Outcome> cases[] = {
      {"established", SINGLE, SINGLE_WITNESS, {"ok", 13}},
      {"by subdivision", SINGLE, single("boundary", "chebyshev"), {"ok", 19}},
      {"a sixth key", SINGLE, single("upper", "1"), {"invalid_input: unexpected object fields", 0}},
      {"global sign not allowed, before the value",
       SINGLE,
       with(single("sign", "-1"), "value", Value(7)),
       {"rejected: infeasible global sign", 0}},
      {"global sign not a string", SINGLE, single("sign", Value(1)), {"invalid_input: expected a string", 0}},
      {"value not reduced", SINGLE, single("value", "2/4"), {"invalid_input: rational is not reduced", 1}},
      {"a too long", SINGLE, single("a", texts({"1", "0"})), {"invalid_input: vector dimension mismatch", 1}},
      {"a not an array", SINGLE, single("a", "1"), {"invalid_input: expected an array", 1}},
      {"boundary not a string", SINGLE, single("boundary", Value::Array{}), {"invalid_input: expected a string", 2}},
      {"constant coefficient before the method",
       SINGLE,
       with(single("a", texts({"2"})), "boundary", "sturm"),
       {"rejected: constant coefficient must equal one", 2}},
      {"unknown method", SINGLE, single("boundary", "sturm"), {"unsupported: unknown boundary proof", 2}},
      {"lower not an array", SINGLE, single("lower", Value()), {"invalid_input: expected an array", 2}},
      {"two duals for one sign",
       SINGLE,
       single("lower", Value::Array{dual("1", {pair(0, "1")}), dual("1", {pair(0, "1")})}),
       {"rejected: one dual per allowed sign required", 2}},
      {"dual with a third key",
       SINGLE,
       single("lower", Value::Array{with(dual("1", {pair(0, "1")}), "value", "1")}),
       {"invalid_input: unexpected object fields", 2}},
      {"dual of the other sign",
       SINGLE,
       single("lower", Value::Array{dual("-1", {pair(0, "1")})}),
       {"rejected: dual signs differ from the ordered problem signs", 2}},
      {"box not an array",
       SINGLE,
       single("lower", Value::Array{with(dual("1", {}), "box", "0")}),
       {"invalid_input: expected an array", 2}},
      {"value missed", SINGLE, single("value", "2"), {"rejected: incorrect hinge objective", 11}},
      {"empty box",
       SINGLE,
       single("lower", Value::Array{dual("1", {})}),
       {"rejected: negative shifted Toeplitz pivot", 9}},
      {"statement of a fraction",
       half,
       witness("1", texts({"1"}), "l1", "1/2", {dual("1", {pair(0, "1")})}),
       {"ok", 13}},
      {"both signs", both_signs, both_witness, {"ok", 38}},
      {"both signs with the duals swapped",
       both_signs,
       with(both_witness, "lower", Value::Array{dual("1", {pair(0, "1")}), dual("-1", {pair(1, "1")})}),
       {"rejected: dual signs differ from the ordered problem signs", 4}},
      {"a row entry is read in the row pass",
       bad_second_row,
       witness("1", texts({"1"}), "l1", "1", {dual("1", {pair(0, "1")})}),
       {"invalid_input: expected a canonical integer component", 13}},
      {"three rows, one weighted",
       three_rows,
       witness("1", texts({"1"}), "l1", "1", {dual("1", {pair(0, "1")})}),
       {"ok", 23}},
  };
  for (const auto& [name, problem, given, expected] : cases) EXPECT_EQ(optimum(problem, given), expected) << name;
}

// A value other than 1 shows that the statement repeats the witness's value, and the digest must
// be that of this problem.
TEST(FilterOptimum, StatementKeepsTheValueText) {
  const Value half = filter_problem(1, 1, texts({"1/2"}), texts({"1"}));
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Problem problem = *Problem::parse(half, meter);
  const Value statement = *problem.verify(witness("1", texts({"1"}), "l1", "1/2", {dual("1", {pair(0, "1")})}), meter);
  EXPECT_EQ(*statement.as_object()->find("value"), Value("1/2"));
  EXPECT_EQ(*statement.as_object()->find("problemSha256"), Value(*problem.digest()));
}

TEST(FilterOptimum, WorkBudgetStopsAtItsTick) {
  wire::Limits limits = wire::Limits::DEFAULT;
  // The budgets run out at different stages of the 13 ticks: 1 just after the value, 5 inside the
  // row pass and 12 inside the dual check. Each time the meter must report exactly the budget,
  // with no tick charged beyond it.
  for (std::size_t work : {1u, 5u, 12u}) {
    limits.work = work;
    EXPECT_EQ(
        on_problem(
            SINGLE, [](const Problem& p, arithmetic::Arithmetic& m) { return p.verify(SINGLE_WITNESS, m); }, limits),
        (Outcome{"resource_limit: aggregate verification budget exceeded", work}));
  }
  // The limit is inclusive: a check that needs 13 ticks passes on a budget of 13.
  limits.work = 13;
  EXPECT_EQ(
      on_problem(
          SINGLE, [](const Problem& p, arithmetic::Arithmetic& m) { return p.verify(SINGLE_WITNESS, m); }, limits),
      (Outcome{"ok", 13}));
}

// ---- boundary proofs ----

Outcome boundary(const std::vector<const char*>& coefficients, std::string_view method) {
  // Reading the coefficients uses this meter and the proof uses a second one, so the ticks
  // returned are those of check_boundary alone.
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Value entries = Value::Array(coefficients.begin(), coefficients.end());
  const arithmetic::Vector a = *arithmetic::parse_entries(meter, *entries.as_array());
  arithmetic::Arithmetic check_meter(wire::Limits::DEFAULT);
  return outcome(check_boundary(a, method, check_meter), check_meter);
}

TEST(FilterBoundary, MethodsAndTheirTicks) {
  // The coefficients stand for P = a_0 + a_1 T_1 + a_2 T_2 and so on. The l1 method adds the
  // absolute values after the constant: 1/2 + 1/2 = 1 still passes, while 2/3 + 1/2 = 7/6 fails.
  // The constant must be one before the method name is looked at, so {"2"} with an empty name
  // reports the coefficient.
  const std::tuple<const char*, std::vector<const char*>, std::string_view, Outcome> cases[] = {
      {"l1 norm exactly one", {"1", "1/2", "-1/2"}, "l1", {"ok", 2}},
      {"l1 norm above one", {"1", "2/3", "1/2"}, "l1", {"rejected: l1 bound failed", 2}},
      {"l1 of a constant", {"1"}, "l1", {"ok", 0}},
      {"constant coefficient not one", {"1/2", "0"}, "l1", {"rejected: constant coefficient must equal one", 0}},
      {"constant coefficient before the method", {"2"}, "", {"rejected: constant coefficient must equal one", 0}},
      {"method in capitals", {"1"}, "L1", {"unsupported: unknown boundary proof", 0}},
      // P = 1 + x is zero at -1: value 1 equals slope 1 times radius 1, no split.
      {"equality does not split", {"1", "1"}, "chebyshev", {"ok", 13}},
      // [-1, 1] and [0, 1] split, [-1, 0] and [0, 1/2] are proven, 1 - 2(3/4) < 0.
      {"negative at a cell center", {"1", "-2"}, "chebyshev", {"rejected: negative real part on the unit circle", 56}},
      // P = 2x^2 has a double root at 0: the cells beside it never close.
      {"double root", {"1", "0", "1"}, "chebyshev", {"resource_limit: Chebyshev subdivision depth exhausted", 16468}},
      // P = 2^-16 + (2 - 2^-15) x^2 needs cells of depth 18 and no deeper.
      {"deepest cells proven", {"1", "0", "65535/65536"}, "chebyshev", {"ok", 48756}},
      {"one level too deep",
       {"1", "0", "131071/131072"},
       "chebyshev",
       {"resource_limit: Chebyshev subdivision depth exhausted", 18212}},
  };
  for (const auto& [name, coefficients, method, expected] : cases)
    EXPECT_EQ(boundary(coefficients, method), expected) << name;
}

// ---- box duals ----

TEST(FilterDual, BoxPairsInOrder) {
  // The entries take no part in reading a box; the problem supplies the number of rows, here 3,
  // which limits both the indices and the count of pairs.
  const Value problem = filter_problem(3, 2, Value::Array(6, Value("1")), texts({"-1", "1"}));
  auto box = [&](Value::Array pairs) {
    return on_problem(problem, [&](const Problem& parsed, arithmetic::Arithmetic& meter) {
      // The sign is passed in by the caller, because the box itself holds positive coefficients
      // without one.
      return Dual::parse(Sign::Plus, pairs, parsed, meter);
    });
  };
  // A pair costs one tick for the index and one for the coefficient. A bad index therefore stops
  // at 1 and a bad coefficient at 2, while a second pair with a wrong index stops at 2 + 1 = 3.
  // The shape of a pair is checked before its first tick. A zero coefficient is refused, since a
  // row without weight is simply left out.
  const std::tuple<const char*, Value::Array, Outcome> cases[] = {
      {"empty", {}, {"ok", 0}},
      {"every row", {pair(0, "1"), pair(1, "1/3"), pair(2, "1")}, {"ok", 6}},
      {"more pairs than rows, before any is read",
       {Value(), Value(), Value(), Value()},
       {"invalid_input: too many box coefficients", 0}},
      {"pair not an array", {Value("0")}, {"invalid_input: expected an array", 0}},
      {"pair of one value", {Value(Value::Array{0})}, {"invalid_input: expected an index and a box coefficient", 0}},
      {"pair of three values",
       {Value(Value::Array{0, "1", "1"})},
       {"invalid_input: expected an index and a box coefficient", 0}},
      {"index negative", {Value(Value::Array{-1, "1"})}, {"invalid_input: expected a nonnegative index", 1}},
      {"index a text", {Value(Value::Array{"0", "1"})}, {"invalid_input: expected a nonnegative index", 1}},
      {"repeated index",
       {pair(1, "1"), pair(1, "1/2")},
       {"invalid_input: box indices must be distinct, increasing and in range", 3}},
      {"decreasing index",
       {pair(2, "1"), pair(1, "1")},
       {"invalid_input: box indices must be distinct, increasing and in range", 3}},
      {"index out of range",
       {pair(3, "1")},
       {"invalid_input: box indices must be distinct, increasing and in range", 1}},
      {"zero coefficient", {pair(0, "0")}, {"rejected: sparse box coefficients must be in (0,1]", 2}},
      {"coefficient above one", {pair(0, "3/2")}, {"rejected: sparse box coefficients must be in (0,1]", 2}},
      {"negative coefficient", {pair(0, "-1")}, {"rejected: sparse box coefficients must be in (0,1]", 2}},
      {"coefficient not reduced", {pair(0, "2/2")}, {"invalid_input: rational is not reduced", 2}},
  };
  for (const auto& [name, pairs, expected] : cases) EXPECT_EQ(box(pairs), expected) << name;
}

TEST(FilterDual, WeightsCarryTheSign) {
  const Value problem = filter_problem(3, 1, texts({"1", "1", "1"}), texts({"-1"}));
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Problem parsed = *Problem::parse(problem, meter);
  // The pairs skip row 1, to show that a row left out stays distinct from a row with a weight.
  const Dual minus = *Dual::parse(Sign::Minus, Value::Array{pair(0, "1/2"), pair(2, "1")}, parsed, meter);
  // There is one slot per row of the problem, not per pair, so the weights can be looked up by row
  // number.
  ASSERT_EQ(minus.weights.size(), 3u);
  EXPECT_EQ(minus.weights[0]->text(), "-1/2");
  EXPECT_FALSE(minus.weights[1].has_value());
  EXPECT_EQ(minus.weights[2]->text(), "-1");
  // Parsing sizes the moments to the columns and leaves them at zero; the rows have not been read
  // at this point.
  EXPECT_EQ(arithmetic::write_vector(minus.moments), texts({"0"}));
}

// ---- against GMP ----

mpq_class to_mpq(const arithmetic::Scalar& value) { return mpq_class(value.text()); }

std::string text(const mpq_class& value) { return value.get_str(); }

// A random rational text a/b with |a| <= 6 and 1 <= b <= 4.
std::string random_text(std::mt19937& random) {
  // The remainder is cast to long before 6 is taken away, because the subtraction in an unsigned
  // type would wrap around for remainders below 6.
  mpq_class value(static_cast<long>(random() % 13) - 6, static_cast<unsigned long>(random() % 4 + 1));
  // GMP does not reduce a fraction built from two integers, and its arithmetic expects reduced
  // ones. The meter also refuses unreduced text, so -6/4 has to become -3/2 here.
  value.canonicalize();
  return text(value);
}

// The row pass against sums computed with GMP: the hinge cost under the sign,
// each dual's moments, and 2 + 3c ticks a row plus 2c per dual on it.
TEST(FilterHinge, RowPassAgreesWithGmp) {
  std::mt19937 random(1101);
  for (int round = 0; round < 200; ++round) {
    // Sizes start at 1 and stay small, at most 6 rows and 5 columns. Entries are stored row by
    // row, so row i and column j are found at i * columns + j.
    const std::size_t rows = random() % 6 + 1;
    const std::size_t columns = random() % 5 + 1;
    Value::Array entries;
    for (std::size_t k = 0; k < rows * columns; ++k) entries.emplace_back(random_text(random));
    Value::Array coefficients;
    for (std::size_t j = 0; j < columns; ++j) coefficients.emplace_back(random_text(random));
    const Value problem_value = filter_problem(rows, columns, entries, texts({"-1", "1"}));
    const Sign sign = random() % 2 == 0 ? Sign::Minus : Sign::Plus;

    arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
    const Problem problem = *Problem::parse(problem_value, meter);
    const arithmetic::Vector a = *meter.vector(Value(coefficients), columns);
    std::vector<Dual> duals;
    std::vector<std::vector<mpq_class>> expected_moments;
    std::size_t weighted_rows = 0;
    for (Sign dual_sign : {Sign::Minus, Sign::Plus}) {
      Value::Array pairs;
      std::vector<mpq_class> moments(columns);
      for (std::size_t i = 0; i < rows; ++i) {
        // About half of the rows get no pair, so the pass meets rows weighted by neither dual, by
        // one or by both.
        if (random() % 2 == 0) continue;
        // The weight is 1/3, 2/3 or 3/3, which lies within the range (0,1] a box allows. The last
        // must be reduced to 1 before it is written.
        mpq_class weight(static_cast<unsigned long>(random() % 3 + 1), 3);
        weight.canonicalize();
        pairs.push_back(pair(i, text(weight).c_str()));
        // The sign is applied after the pair is written: the box keeps the positive coefficient,
        // and Dual::parse turns it into a signed weight as the expected moments do here.
        if (dual_sign == Sign::Minus) weight = -weight;
        for (std::size_t j = 0; j < columns; ++j)
          moments[j] += weight * mpq_class(std::string(*entries[i * columns + j].as_string()));
        // Counts pairs over both duals, so a row weighted by both counts twice, as it does in the
        // ticks.
        ++weighted_rows;
      }
      duals.push_back(*Dual::parse(dual_sign, pairs, problem, meter));
      expected_moments.push_back(moments);
    }
    mpq_class cost = 0;
    for (std::size_t i = 0; i < rows; ++i) {
      mpq_class product = 0;
      for (std::size_t j = 0; j < columns; ++j)
        product += mpq_class(std::string(*entries[i * columns + j].as_string())) * to_mpq(a[j]);
      // The hinge cost adds max(0, s * product) over the rows, with s the global sign. A product
      // of -2 thus costs 2 under the sign -1 and nothing under 1.
      if (sign == Sign::Minus) product = -product;
      if (product > 0) cost += product;
    }

    const std::size_t before = meter.used();
    const arithmetic::Scalar target = *meter.parse_scalar(Value(text(cost)));
    // Taken after the target is parsed, since that charges the same meter and is no part of the
    // row pass.
    const std::size_t start = meter.used();
    ASSERT_TRUE(problem.hinge(sign, a, target, duals, meter).ok()) << round;
    // Two rows of one column with one weight each make 2 * 5 + 2 * 2 = 14 ticks.
    EXPECT_EQ(meter.used() - start, rows * (2 + 3 * columns) + weighted_rows * 2 * columns) << round;
    for (std::size_t k = 0; k < duals.size(); ++k)
      for (std::size_t j = 0; j < columns; ++j) EXPECT_EQ(duals[k].moments[j].text(), text(expected_moments[k][j]));
    EXPECT_GT(start, before);

    // A target off by any amount fails after the same pass.
    std::vector<Dual> fresh = duals;
    // The pass above has filled the moments, so the copies are set back to the zeros a freshly
    // parsed dual has; their weights stay.
    for (Dual& dual : fresh) std::fill(dual.moments.begin(), dual.moments.end(), arithmetic::Scalar());
    const arithmetic::Scalar off = *meter.parse_scalar(Value(text(cost + mpq_class(1, 7))));
    EXPECT_EQ(status_and_message(problem.hinge(sign, a, off, fresh, meter)), "rejected: incorrect hinge objective");
  }
}

// The determinant of the principal submatrix on the rows and columns of a
// bit mask, by GMP elimination.
mpq_class principal_minor(const std::vector<std::vector<mpq_class>>& matrix, unsigned mask) {
  // Bit i of the mask selects row and column i together: mask 5 keeps 0 and 2. The chosen part is
  // copied, so the elimination leaves the caller's matrix as it was.
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < matrix.size(); ++i)
    if (mask & (1u << i)) chosen.push_back(i);
  const std::size_t s = chosen.size();
  std::vector<std::vector<mpq_class>> m(s, std::vector<mpq_class>(s));
  for (std::size_t p = 0; p < s; ++p)
    for (std::size_t q = 0; q < s; ++q) m[p][q] = matrix[chosen[p]][chosen[q]];
  mpq_class determinant = 1;
  for (std::size_t c = 0; c < s; ++c) {
    // The arithmetic is exact, so a nonzero pivot of whatever size will do. A column without one
    // makes the determinant zero, and swapping two rows changes its sign.
    std::size_t pivot = c;
    while (pivot < s && m[pivot][c] == 0) ++pivot;
    if (pivot == s) return 0;
    if (pivot != c) {
      std::swap(m[pivot], m[c]);
      determinant = -determinant;
    }
    determinant *= m[c][c];
    for (std::size_t r = c + 1; r < s; ++r) {
      // The factor is stored before the inner loop, because that loop starts at column c and
      // overwrites the entry the factor comes from.
      const mpq_class factor = m[r][c] / m[c][c];
      for (std::size_t q = c; q < s; ++q) m[r][q] -= factor * m[c][q];
    }
  }
  return determinant;
}

// The Toeplitz test accepts exactly the positive semidefinite matrices: every
// principal minor nonnegative. Half the cases are Gram matrices B B^T of
// random rank, so both answers occur.
TEST(FilterPsd, AcceptsExactlyThePositiveSemidefinite) {
  std::mt19937 random(1102);
  int accepted = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = random() % 4 + 1;
    std::vector<std::vector<mpq_class>> matrix(n, std::vector<mpq_class>(n));
    if (round % 2 == 0) {
      // The rank runs from 0 to n. Rank 0 leaves the zero matrix, and a rank below n gives a
      // singular one, so the test also meets zero pivots that it has to accept.
      const std::size_t rank = random() % (n + 1);
      std::vector<std::vector<mpq_class>> factor(n, std::vector<mpq_class>(rank));
      for (auto& row : factor)
        for (auto& entry : row) entry = mpq_class(random_text(random));
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
          for (std::size_t k = 0; k < rank; ++k) matrix[i][j] += factor[i][k] * factor[j][k];
      // Lowering one entry by 1/8 in about a third of these rounds can push a semidefinite matrix
      // just past the border.
      if (random() % 3 == 0) matrix[random() % n][random() % n] -= mpq_class(1, 8);
    } else {
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) matrix[i][j] = matrix[j][i] = mpq_class(random_text(random));
    }
    // Copies the lower triangle over the upper one to restore symmetry, as the change above
    // touches a single entry. A change that fell above the diagonal is undone by this.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < i; ++j) matrix[j][i] = matrix[i][j];

    bool semidefinite = true;
    // Leading minors alone would not do: the diagonal matrix with 0 and -1 has leading minors 0
    // and 0 but is not semidefinite. With n at most 4 there are at most 15 masks, and mask 0, the
    // empty choice, is left out.
    for (unsigned mask = 1; mask < (1u << n); ++mask) semidefinite = semidefinite && principal_minor(matrix, mask) >= 0;
    arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
    arithmetic::Matrix lower(n);
    // Row i gets i + 1 entries: check_psd takes the lower triangle, with the diagonal entry last
    // in each row.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j <= i; ++j) lower[i].push_back(*meter.parse_scalar(Value(text(matrix[i][j]))));
    const Result<void> result = check_psd(lower, meter);
    EXPECT_EQ(result.ok(), semidefinite) << round << " " << status_and_message(result);
    accepted += result.ok();
  }
  // Guards the test itself: if nearly all of the 400 matrices were accepted or refused, the
  // agreement above would say little.
  EXPECT_GT(accepted, 50);
  EXPECT_LT(accepted, 350);
}

// With every pivot positive the test charges n ticks for the pivots and
// 1 + 2(n - j) for each row j below each pivot.
TEST(FilterPsd, TicksOfPositivePivots) {
  for (std::size_t n = 1; n <= 6; ++n) {
    arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
    arithmetic::Matrix lower(n);
    // Twos on the diagonal and ones elsewhere make the identity plus a matrix of ones, which is
    // positive definite, so each pivot is positive for every n.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j <= i; ++j) lower[i].push_back(arithmetic::integer(i == j ? 2 : 1));
    ASSERT_TRUE(check_psd(lower, meter).ok());
    std::size_t expected = n;
    // For n = 3 the pairs (0,1), (0,2) and (1,2) add 5 + 3 + 3 to the 3 pivots, which makes 14
    // ticks.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) expected += 1 + 2 * (n - j);
    EXPECT_EQ(meter.used(), expected) << n;
  }
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  // A zero on the diagonal of a semidefinite matrix needs zeros in its whole row and column. Here
  // the entry below it is 1 and the determinant 0 * 1 - 1 * 1 = -1, so the test stops after the
  // tick of the first pivot.
  const arithmetic::Matrix zero_pivot{{arithmetic::integer(0)}, {arithmetic::integer(1), arithmetic::integer(1)}};
  EXPECT_EQ(status_and_message(check_psd(zero_pivot, meter)), "rejected: nonzero entry at zero Toeplitz pivot");
  EXPECT_EQ(meter.used(), 1u);
}

}  // namespace
}  // namespace quorvatrine::verifier::filter
