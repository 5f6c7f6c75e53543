// Metered exact arithmetic: rational texts, the width guard, tick counts of
// every operation, and property tests against GMP's own rationals.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib.hpp"
#include "oracle.hpp"

namespace quorvatrine::verifier::arithmetic {
namespace {

using testing::Oracle;
using testing::Random;

using wire::Value;

// Pins down what metered exact arithmetic answers, which check fires first when several would
// fail, and how many ticks each operation costs. Operands start as rational texts and are parsed
// on a throwaway meter, so the meter under test counts only the operations a test applies to it.
// An answer is then compared as canonical text, or as a status and message when it failed. Tick
// counts add up on a meter, so the statements inside a test depend on their order. The property
// tests at the end draw random inputs from fixed seeds and compute the expected values, and the
// expected tick counts, independently through GMP.
wire::Limits limits_with(std::size_t digits, std::size_t bits, std::size_t work) {
  wire::Limits limits = wire::Limits::DEFAULT;
  limits.digits = digits;
  limits.bits = bits;
  limits.work = work;
  return limits;
}

// Flattens a result to "ok" or "status: message", so a table can hold successes and failures in
// one column. The phase is checked on the side with a non-fatal expectation, which means a wrong
// phase fails the test but the text is still returned and compared.
template <class T>
std::string outcome(const Result<T>& result) {
  if (result.ok()) return "ok";
  EXPECT_EQ(result.error().phase(), "replay");
  return std::string(as_str(result.error().status())) + ": " + std::string(result.error().message());
}

// Parses on its own default meter, which keeps the parse tick away from the caller's count:
// ScalarOperations reads ten operands this way and still ends at one tick per operation. The
// result is dereferenced without a check, so the text must be canonical and within the default
// limits.
Scalar read(const std::string& text) {
  Arithmetic meter(wire::Limits::DEFAULT);
  return *meter.parse_scalar(Value(text));
}

Vector read_vector(std::initializer_list<const char*> texts) {
  Vector vector;
  for (const char* text : texts) vector.push_back(read(text));
  return vector;
}

// Row lengths are not compared here, so a ragged literal is passed on as it is.
Matrix read_matrix(std::initializer_list<std::initializer_list<const char*>> rows) {
  Matrix matrix;
  for (auto row : rows) matrix.push_back(read_vector(row));
  return matrix;
}

// JSON rows of rational texts.
Value json_matrix(std::initializer_list<std::initializer_list<const char*>> rows) {
  Value::Array result;
  // The parentheses select the iterator-range constructor, giving one text per entry; braces could
  // take the two pointers as two elements instead.
  for (auto row : rows) result.emplace_back(Value::Array(row.begin(), row.end()));
  return result;
}

TEST(ParseScalar, CanonicalTexts) {
  // A denominator of 1 has to be left out, hence "3/1" and "0/1" count as unreduced. Each
  // component must be canonical before its value is judged: "1/-2" has a well-formed component and
  // fails on its sign, while "1/-0" already fails as a component.
  const std::pair<const char*, std::string> cases[] = {
      {"1/2", "ok"},
      {"-3", "ok"},
      {"0", "ok"},
      {"-7/4", "ok"},
      {"123456789012345678901234567890/11", "ok"},
      {"0/1", "invalid_input: rational is not reduced"},
      {"3/1", "invalid_input: rational is not reduced"},
      {"2/4", "invalid_input: rational is not reduced"},
      {"0/5", "invalid_input: rational is not reduced"},
      {"-6/4", "invalid_input: rational is not reduced"},
      {"1/-2", "invalid_input: rational denominator must be positive"},
      {"1/0", "invalid_input: rational denominator must be positive"},
      {"-0", "invalid_input: expected a canonical integer component"},
      {"00", "invalid_input: expected a canonical integer component"},
      {"01", "invalid_input: expected a canonical integer component"},
      {"007", "invalid_input: expected a canonical integer component"},
      {"+1", "invalid_input: expected a canonical integer component"},
      {"1.5", "invalid_input: expected a canonical integer component"},
      {"1.0", "invalid_input: expected a canonical integer component"},
      {" 1", "invalid_input: expected a canonical integer component"},
      {"1 ", "invalid_input: expected a canonical integer component"},
      {"-", "invalid_input: expected a canonical integer component"},
      {"", "invalid_input: expected a canonical integer component"},
      {"1/2/3", "invalid_input: expected a canonical integer component"},
      {"1/", "invalid_input: expected a canonical integer component"},
      {"/2", "invalid_input: expected a canonical integer component"},
      {"1/02", "invalid_input: expected a canonical integer component"},
      {"1/-0", "invalid_input: expected a canonical integer component"},
      {"--1", "invalid_input: expected a canonical integer component"},
      {"\xd9\xa1", "invalid_input: expected a canonical integer component"},
  };
  for (const auto& [text, expected] : cases) {
    Arithmetic meter(wire::Limits::DEFAULT);
    Result<Scalar> result = meter.parse_scalar(Value(text));
    EXPECT_EQ(outcome(result), expected) << text;
    // One tick per text, whether it parses or not and whether it has one component or two.
    EXPECT_EQ(meter.used(), 1u) << text;
    if (result.ok()) {
      // An accepted text must come back byte for byte, which shows that canonical input and
      // canonical output are the same form.
      EXPECT_EQ(result->text(), text);
    }
  }
}

TEST(ParseScalar, ANonTextChargesNothing) {
  Arithmetic meter(wire::Limits::DEFAULT);
  // A number, a null and an array. The type is checked before the tick is taken, so the shared
  // meter still reads 0 after six refusals.
  for (const Value& value : {Value(1), Value(), Value(Value::Array{"1"})}) {
    EXPECT_EQ(outcome(meter.parse_scalar(value)), "invalid_input: expected a string");
    EXPECT_EQ(outcome(meter.parse_result(value)), "invalid_input: expected a string");
  }
  EXPECT_EQ(meter.used(), 0u);
}

TEST(ParseScalar, DigitBudgetPerComponentBeforeTheCharacters) {
  // With a budget of 3, the sign does not count as a digit: "-999" fits and "-1000" does not.
  // Length is tested before content, so "abcd" exceeds the budget whereas "abc" gets as far as the
  // character check. The slash splits the count, which lets "-999/998" through with six digits in
  // total.
  const std::pair<const char*, std::string> cases[] = {
      {"999", "ok"},
      {"-999/998", "ok"},
      {"1000", "resource_limit: rational digit budget exceeded"},
      {"-1000", "resource_limit: rational digit budget exceeded"},
      {"abcd", "resource_limit: rational digit budget exceeded"},
      {"1/abcd", "resource_limit: rational digit budget exceeded"},
      {"0001", "resource_limit: rational digit budget exceeded"},
      {"abc", "invalid_input: expected a canonical integer component"},
      {"1000/3", "resource_limit: rational digit budget exceeded"},
      {"2/4", "invalid_input: rational is not reduced"},
  };
  for (const auto& [text, expected] : cases) {
    Arithmetic meter(limits_with(3, wire::MAX_BITS, wire::MAX_WORK));
    EXPECT_EQ(outcome(meter.parse_scalar(Value(text))), expected) << text;
  }
}

TEST(ParseScalar, ResultValuesHaveAFixedLargerBudget) {
  Arithmetic meter(limits_with(3, wire::MAX_BITS, wire::MAX_WORK));
  std::string widest(4933, '0');  // 10^4932: 4,933 digits, 16,384 bits
  widest.front() = '1';
  // The limit of 3 digits set on this meter does not reach parse_result, which accepts a component
  // of 4,933 digits.
  EXPECT_EQ(outcome(meter.parse_result(Value(widest))), "ok");
  EXPECT_EQ(outcome(meter.parse_result(Value("-1/" + widest))), "ok");
  // One more digit makes 4,934 and trips the digit budget. The next case keeps 4,933 digits but
  // uses nines, which need 16,388 bits, so it passes the digit budget and fails on width.
  EXPECT_EQ(outcome(meter.parse_result(Value(widest + "0"))), "resource_limit: rational digit budget exceeded");
  EXPECT_EQ(outcome(meter.parse_result(Value(std::string(4933, '9')))),
            "resource_limit: exact component bit budget exceeded");
  EXPECT_EQ(outcome(meter.parse_scalar(Value(std::string(300, '7')))), "resource_limit: rational digit budget exceeded");
  Arithmetic default_meter(wire::Limits::DEFAULT);
  // The same 300 digits pass as a result value and fail as an input scalar even under the default
  // limits, so the two budgets differ without any override.
  EXPECT_EQ(outcome(default_meter.parse_result(Value(std::string(300, '7')))), "ok");
  EXPECT_EQ(outcome(default_meter.parse_scalar(Value(std::string(300, '7')))),
            "resource_limit: rational digit budget exceeded");
}

TEST(WidthGuard, AppliesToUnreducedComponents) {
  Arithmetic meter(limits_with(wire::MAX_INPUT_DIGITS, 16, wire::MAX_WORK));
  Scalar quarter_byte = *meter.parse_scalar(Value("1/256"));
  // 1/256 + 1/256 = 512/65536 before reduction: 65,536 has 17 bits.
  EXPECT_EQ(outcome(meter.add(quarter_byte, quarter_byte)), "resource_limit: exact component bit budget exceeded");
  // 65,535 is 2^16 - 1 and fills 16 bits exactly; 65,536 needs 17. The guard looks at numerator
  // and denominator alike and ignores the sign.
  EXPECT_EQ(outcome(meter.parse_scalar(Value("65535"))), "ok");
  EXPECT_EQ(outcome(meter.parse_scalar(Value("1/65535"))), "ok");
  EXPECT_EQ(outcome(meter.parse_scalar(Value("65536"))), "resource_limit: exact component bit budget exceeded");
  EXPECT_EQ(outcome(meter.parse_scalar(Value("-65536/3"))), "resource_limit: exact component bit budget exceeded");
  // 255/256 * 256/255 = 65280/65280 before reduction fits; 1 after it.
  EXPECT_EQ(meter.mul(*meter.parse_scalar(Value("255/256")), *meter.parse_scalar(Value("256/255")))->text(), "1");
}

TEST(WidthGuard, ShortcutsStillGuardTheirOperand) {
  Arithmetic wide(wire::Limits::DEFAULT);
  // Parsed on the wide meter because the narrow one would refuse the text itself. This is how an
  // overwide operand can reach the narrow meter's operations.
  Scalar big = *wide.parse_scalar(Value("1/100000"));  // denominator of 17 bits
  Scalar one = integer(1);
  Scalar zero = integer(0);
  const std::string too_wide = "resource_limit: exact component bit budget exceeded";
  Arithmetic narrow(limits_with(wire::MAX_INPUT_DIGITS, 16, wire::MAX_WORK));
  // A zero factor settles the product at 0 without the other operand being refused. A factor of
  // one, or a zero in a sum or difference, hands the other operand through as the result, so there
  // its width still has to be checked.
  EXPECT_EQ(narrow.mul(zero, big)->text(), "0");
  EXPECT_EQ(narrow.mul(big, zero)->text(), "0");
  EXPECT_EQ(outcome(narrow.mul(one, big)), too_wide);
  EXPECT_EQ(outcome(narrow.mul(big, one)), too_wide);
  EXPECT_EQ(outcome(narrow.add(zero, big)), too_wide);
  EXPECT_EQ(outcome(narrow.add(big, zero)), too_wide);
  EXPECT_EQ(outcome(narrow.sub(zero, big)), too_wide);
  EXPECT_EQ(outcome(narrow.sub(big, zero)), too_wide);
  EXPECT_EQ(outcome(narrow.div(big, one)), too_wide);
  EXPECT_EQ(outcome(narrow.add(zero, integer(65'536))), too_wide);
  EXPECT_EQ(narrow.add(zero, integer(65'535))->text(), "65535");
  // Eleven operations ran on this meter and each cost one tick, including the ones answered by a
  // shortcut and the ones refused for width.
  EXPECT_EQ(narrow.used(), 11u);
}

TEST(ScalarOperations, ResultsAndTicks) {
  Arithmetic meter(wire::Limits::DEFAULT);
  EXPECT_EQ(meter.add(read("1/2"), read("1/3"))->text(), "5/6");
  EXPECT_EQ(meter.sub(read("1/2"), read("1/2"))->text(), "0");
  EXPECT_EQ(meter.sub(integer(0), read("3/4"))->text(), "-3/4");
  EXPECT_EQ(meter.mul(read("-2/3"), read("3/4"))->text(), "-1/2");
  EXPECT_EQ(meter.div(read("1/2"), read("-1/4"))->text(), "-2");
  EXPECT_EQ(meter.div(integer(0), read("-5"))->text(), "0");
  EXPECT_EQ(meter.used(), 6u);
  // Dividing by zero is a rejection and not invalid input, and the failed division still pays its
  // tick, which takes the count from 6 to 7.
  EXPECT_EQ(meter.div(read("1/2"), integer(0)).error(), VerificationError(Status::Rejected, "division by zero"));
  EXPECT_EQ(meter.used(), 7u);
}

TEST(Meter, WorkLimitAllowsExactlyItsTicks) {
  Arithmetic meter(limits_with(wire::MAX_INPUT_DIGITS, wire::MAX_BITS, 5));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(meter.tick().ok());
  EXPECT_EQ(meter.tick().error(), VerificationError(Status::ResourceLimit, "aggregate verification budget exceeded"));
  // The refused sixth tick leaves the count at the limit and does not push it past.
  EXPECT_EQ(meter.used(), 5u);

  Arithmetic skipping(limits_with(wire::MAX_INPUT_DIGITS, wire::MAX_BITS, 5));
  EXPECT_TRUE(skipping.charge_skipped(3).ok());
  EXPECT_TRUE(skipping.charge_skipped(0).ok());
  // Only 2 of the 5 ticks remain, so a charge of 3 fails. The count then stands at 5 and not at 3:
  // a bulk charge that does not fit uses up what was left.
  EXPECT_EQ(outcome(skipping.charge_skipped(3)), "resource_limit: aggregate verification budget exceeded");
  EXPECT_EQ(skipping.used(), 5u);

  // The tick comes before every other check of an operation.
  Arithmetic spent(limits_with(wire::MAX_INPUT_DIGITS, wire::MAX_BITS, 0));
  EXPECT_EQ(outcome(spent.div(integer(1), integer(0))), "resource_limit: aggregate verification budget exceeded");
  EXPECT_EQ(outcome(spent.parse_scalar(Value("2/4"))), "resource_limit: aggregate verification budget exceeded");
  // The type check is the exception, since it precedes the tick: a non-text is reported as such
  // even when no work is left.
  EXPECT_EQ(outcome(spent.parse_scalar(Value(3))), "invalid_input: expected a string");
}

TEST(Shapes, DimensionsVectorsMatrices) {
  Arithmetic meter(wire::Limits::DEFAULT);
  // One more than 24, the largest dimension accepted below.
  Value::Array twenty_five(25, Value("1"));
  EXPECT_EQ(*meter.dimension(Value::Array{}, 0), 0u);
  EXPECT_EQ(outcome(meter.dimension(Value::Array{}, 1)), "invalid_input: dimension below required minimum");
  EXPECT_EQ(outcome(meter.dimension(Value(twenty_five), 1)), "resource_limit: dimension budget exceeded");
  EXPECT_EQ(outcome(meter.dimension(Value("1"), 0)), "invalid_input: expected an array");
  EXPECT_EQ(*meter.explicit_dimension(Value(0)), 0u);
  EXPECT_EQ(*meter.explicit_dimension(Value(24)), 24u);
  EXPECT_EQ(outcome(meter.explicit_dimension(Value(25))), "resource_limit: dimension budget exceeded");
  EXPECT_EQ(outcome(meter.explicit_dimension(Value(-1))), "invalid_input: expected a nonnegative index");
  // Reading dimensions is free, whether it succeeds or fails; so are the length mismatches that
  // follow, because no entry has been parsed by then.
  EXPECT_EQ(meter.used(), 0u);

  EXPECT_EQ(outcome(meter.vector(Value::Array{"1", "2"}, 3)), "invalid_input: vector dimension mismatch");
  EXPECT_EQ(outcome(meter.vector(Value("1"), 1)), "invalid_input: expected an array");
  EXPECT_EQ(outcome(meter.matrix(json_matrix({{"1"}}), 2, 1)), "invalid_input: matrix row count mismatch");
  EXPECT_EQ(meter.used(), 0u);
  // The first bad entry ends the read after its own tick.
  EXPECT_EQ(outcome(meter.vector(Value::Array{"1", "2/4", "x"}, 3)), "invalid_input: rational is not reduced");
  // "1" and "2/4" were charged; "x" was not reached.
  EXPECT_EQ(meter.used(), 2u);
  EXPECT_EQ(write_matrix(*meter.matrix(json_matrix({{"1", "-1/2"}, {"0", "3"}}), 2, 2)),
            json_matrix({{"1", "-1/2"}, {"0", "3"}}));
  // Two ticks from before plus one for each of the four entries. Writing the matrix back adds
  // none.
  EXPECT_EQ(meter.used(), 6u);
}

TEST(Shapes, Symmetric) {
  // The second number is the ticks spent. Rows are read in order and symmetry is judged after the
  // entries are read: the asymmetric matrix costs all 4. In the ragged case the first row costs 2
  // and the short second row fails before its entry is parsed. A single row of two fails at once,
  // since one row fixes the dimension at 1.
  const std::pair<Value, std::pair<std::string, std::size_t>> cases[] = {
      {json_matrix({{"2", "-1"}, {"-1", "2"}}), {"ok", 4}},
      {Value::Array{}, {"invalid_input: dimension below required minimum", 0}},
      {Value(Value::Array(25, Value::Array(25, Value("1")))), {"resource_limit: dimension budget exceeded", 0}},
      {json_matrix({{"1", "2"}, {"3", "1"}}), {"invalid_input: matrix is not symmetric", 4}},
      {json_matrix({{"1", "2"}, {"2", "1/2/3"}}), {"invalid_input: expected a canonical integer component", 4}},
      {json_matrix({{"1", "2"}, {"2"}}), {"invalid_input: vector dimension mismatch", 2}},
      {json_matrix({{"1", "2"}}), {"invalid_input: vector dimension mismatch", 0}},
  };
  for (const auto& [value, expected] : cases) {
    Arithmetic meter(wire::Limits::DEFAULT);
    EXPECT_EQ(outcome(meter.symmetric(value)), expected.first) << *canonical_bytes(value);
    EXPECT_EQ(meter.used(), expected.second) << *canonical_bytes(value);
  }
}

TEST(LinearAlgebra, DotProductsChargeTwoTicksPerPair) {
  Arithmetic meter(wire::Limits::DEFAULT);
  EXPECT_EQ(meter.dot(read_vector({"1", "2", "3", "4"}), read_vector({"1/2", "0", "-1", "1"}))->text(), "3/2");
  EXPECT_EQ(meter.used(), 8u);
  // Zeros bring no discount: four pairs cost 8 ticks again, so the charge depends on the length
  // and not on the values.
  EXPECT_EQ(meter.dot(read_vector({"0", "0", "0", "0"}), read_vector({"0", "0", "0", "0"}))->text(), "0");
  EXPECT_EQ(meter.used(), 16u);
  EXPECT_EQ(meter.dot({}, {})->text(), "0");
  EXPECT_EQ(meter.used(), 16u);
  // Lengths are compared before any pair is charged, hence the unchanged count.
  EXPECT_EQ(outcome(meter.dot(read_vector({"1", "2"}), read_vector({"1", "2", "3"}))),
            "invalid_input: dot dimensions differ");
  EXPECT_EQ(meter.used(), 16u);
}

TEST(LinearAlgebra, MatrixProducts) {
  Arithmetic meter(wire::Limits::DEFAULT);
  Matrix a = read_matrix({{"1", "2", "0"}, {"0", "-1", "3"}});  // 2 x 3
  EXPECT_EQ(write_vector(*meter.apply(a, read_vector({"1", "1", "1"}))), (Value::Array{"3", "2"}));
  EXPECT_EQ(meter.used(), 12u);  // 2rk
  EXPECT_EQ(write_vector(*meter.transpose_apply(a, read_vector({"1", "2"}), 3)), (Value::Array{"1", "0", "6"}));
  EXPECT_EQ(meter.used(), 24u);  // 2mw
  // The width argument sets how many columns are used and may be smaller than the matrix. Two of
  // the three columns give the first two entries for 2 * 2 * 2 = 8 ticks.
  EXPECT_EQ(write_vector(*meter.transpose_apply(a, read_vector({"1", "2"}), 2)), (Value::Array{"1", "0"}));
  EXPECT_EQ(meter.used(), 32u);
  EXPECT_EQ(outcome(meter.apply(a, read_vector({"1", "1"}))), "invalid_input: dot dimensions differ");
  EXPECT_EQ(outcome(meter.transpose_apply(a, read_vector({"1"}), 3)), "invalid_input: dot dimensions differ");
  EXPECT_EQ(meter.used(), 32u);

  Matrix h = read_matrix({{"2", "1"}, {"1", "3"}});
  Matrix vectors = read_matrix({{"1", "0"}, {"1", "-1"}, {"0", "1"}});  // k = 3, n = 2
  EXPECT_EQ(write_matrix(*meter.restriction(h, vectors)),
            json_matrix({{"2", "1", "1"}, {"1", "3", "-2"}, {"1", "-2", "3"}}));
  // The formula is 2kn(n + k). It equals k products of the n x n matrix with a vector, 2n^2 each,
  // plus k^2 dot products of length n, 2n each: 24 + 36 = 60.
  EXPECT_EQ(meter.used(), 32u + 2 * 3 * 2 * (2 + 3));
  EXPECT_TRUE(meter.restriction(h, {})->empty());
  EXPECT_EQ(meter.used(), 32u + 60);
}

TEST(LinearAlgebra, NonsingularMinorTicks) {
  // The leading minors are 2, 5, 18 and -60, so each size from 1 to 4 is nonsingular and runs its
  // elimination to the end.
  Matrix m = read_matrix({{"2", "1", "0", "1"}, {"1", "3", "1", "0"}, {"0", "1", "4", "1"}, {"5", "0", "0", "0"}});
  // A pivot with r rows below it costs r(1 + 2r): 3 for r = 1, 10 for r = 2 and 21 for r = 3. The
  // sums are 0, 3, 13 and 34; a 1 x 1 minor has nothing to eliminate.
  const std::size_t expected_ticks[] = {0, 3, 13, 34};
  for (std::size_t s = 1; s <= 4; ++s) {
    std::vector<std::size_t> rows, columns;
    for (std::size_t i = 0; i < s; ++i) rows.push_back(i), columns.push_back(i);
    Arithmetic meter(wire::Limits::DEFAULT);
    EXPECT_TRUE(*meter.nonsingular_minor(m, rows, columns)) << s;
    EXPECT_EQ(meter.used(), expected_ticks[s - 1]) << s;
  }
  Arithmetic meter(wire::Limits::DEFAULT);
  std::vector<std::size_t> rows{0, 1, 2}, first_column_zero{2, 0, 1};
  // Column 0 has no pivot, so the answer is known before any elimination and costs nothing.
  Matrix zero_column = read_matrix({{"0", "1", "2"}, {"0", "3", "4"}, {"0", "5", "6"}});
  EXPECT_FALSE(*meter.nonsingular_minor(zero_column, rows, rows));
  EXPECT_EQ(meter.used(), 0u);
  // Column 1 of [[1, 2], [2, 4]] has no pivot once column 0 is eliminated.
  std::vector<std::size_t> pair{0, 1};
  EXPECT_FALSE(*meter.nonsingular_minor(read_matrix({{"1", "2"}, {"2", "4"}}), pair, pair));
  EXPECT_EQ(meter.used(), 3u);
  // Rows and columns are taken in the order given; a zero entry below the
  // pivot charges the same ticks as an elimination.
  Arithmetic ordered(wire::Limits::DEFAULT);
  std::vector<std::size_t> reversed{3, 2, 1, 0};
  EXPECT_TRUE(*ordered.nonsingular_minor(m, reversed, std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(ordered.used(), 34u);
}

Value ldl_witness(std::initializer_list<std::initializer_list<const char*>> lower,
                  std::initializer_list<const char*> diagonal) {
  return wire::Object{{"lower", json_matrix(lower)}, {"diagonal", Value::Array(diagonal.begin(), diagonal.end())}};
}

TEST(LinearAlgebra, LdlWitness) {
  // [[4, 2, 2], [2, 5, 3], [2, 3, 6]] = L D L^T.
  Matrix m = read_matrix({{"4", "2", "2"}, {"2", "5", "3"}, {"2", "3", "6"}});
  // Each entry is the sum of L[i][k] * D[k] * L[j][k]. The last diagonal entry, for example, is
  // 1/4 * 4 + 1/4 * 4 + 4 = 6.
  Value witness = ldl_witness({{"1", "0", "0"}, {"1/2", "1", "0"}, {"1/2", "1/2", "1"}}, {"4", "4", "4"});
  Arithmetic meter(wire::Limits::DEFAULT);
  EXPECT_TRUE(meter.ldl(m, witness, false).ok());
  // Reading the witness takes 9 + 3 ticks and the product check 30, three for each of the ten
  // triples k <= j <= i.
  EXPECT_EQ(meter.used(), 42u);

  struct Case {
    const char* name;
    Matrix matrix;
    Value witness;
    bool semidefinite;
    std::string expected;
  };
  Matrix singular = read_matrix({{"1", "1"}, {"1", "1"}});
  Value singular_witness = ldl_witness({{"1", "0"}, {"1", "1"}}, {"1", "0"});
  // The semidefinite flag admits a zero pivot but not a negative one. In the extra-key case the
  // members are not even arrays, yet the field set is what gets reported, so the keys are checked
  // before the values are read. The last pivot of 5 in the wrong product turns the bottom right
  // entry into 7 where the matrix has 6.
  const Case cases[] = {
      {"zero pivot, definite", singular, singular_witness, false, "rejected: LDL pivot sign is invalid"},
      {"zero pivot, semidefinite", singular, singular_witness, true, "ok"},
      {"negative pivot", singular, ldl_witness({{"1", "0"}, {"1", "1"}}, {"-1", "0"}), true,
       "rejected: LDL pivot sign is invalid"},
      {"two on the diagonal", m, ldl_witness({{"2", "0", "0"}, {"1/2", "1", "0"}, {"1/2", "1/2", "1"}}, {"1", "4", "4"}),
       false, "rejected: LDL factor is not unit lower triangular"},
      {"entry above the diagonal", m,
       ldl_witness({{"1", "1", "0"}, {"1/2", "1", "0"}, {"1/2", "1/2", "1"}}, {"4", "4", "4"}), false,
       "rejected: LDL factor is not unit lower triangular"},
      {"wrong product", m, ldl_witness({{"1", "0", "0"}, {"1/2", "1", "0"}, {"1/2", "1/2", "1"}}, {"4", "4", "5"}),
       false, "rejected: LDL factors do not reconstruct the matrix"},
      {"extra key", m, wire::Object{{"lower", 1}, {"diagonal", 2}, {"x", 3}}, false,
       "invalid_input: unexpected object fields"},
      {"null witness", m, Value(), false, "invalid_input: unexpected object fields"},
      {"short diagonal", m, ldl_witness({{"1", "0", "0"}, {"1/2", "1", "0"}, {"1/2", "1/2", "1"}}, {"4", "4"}), false,
       "invalid_input: vector dimension mismatch"},
      {"empty matrix", {}, ldl_witness({}, {}), false, "ok"},
  };
  for (const Case& c : cases) {
    Arithmetic case_meter(wire::Limits::DEFAULT);
    EXPECT_EQ(outcome(case_meter.ldl(c.matrix, c.witness, c.semidefinite)), c.expected) << c.name;
  }
  Arithmetic empty(wire::Limits::DEFAULT);
  EXPECT_TRUE(empty.ldl({}, ldl_witness({}, {}), false).ok());
  EXPECT_EQ(empty.used(), 0u);
}

TEST(Indices, ReadInOrderThenChecked) {
  // All the entries are read before any is compared with the bound: in {9, "1"} the 9 is out of
  // range for 3, but the text after it is what gets reported. 4,294,967,296 is 2^32, one past 32
  // bits, and fails while being read.
  const std::tuple<Value, std::size_t, std::size_t, std::string> cases[] = {
      {Value::Array{2, 0}, 2, 3, "ok"},
      {Value::Array{}, 0, 0, "ok"},
      {Value::Array{1, 1}, 2, 3, "rejected: minor indices are duplicated or out of range"},
      {Value::Array{0, 3}, 2, 3, "rejected: minor indices are duplicated or out of range"},
      {Value::Array{0}, 2, 3, "invalid_input: minor index count is wrong"},
      {Value("0"), 1, 3, "invalid_input: expected an array"},
      {Value::Array{9, "1"}, 2, 3, "invalid_input: expected a nonnegative index"},
      {Value::Array{4'294'967'296LL, 0}, 2, 3, "invalid_input: index exceeds 32 bits"},
  };
  for (const auto& [value, count, bound, expected] : cases)
    EXPECT_EQ(outcome(indices(value, count, bound)), expected) << *canonical_bytes(value);
  // The given order is kept and not sorted, which matters because minors take their rows and
  // columns in that order.
  EXPECT_EQ(*indices(Value::Array{2, 0}, 2, 3), (std::vector<std::size_t>{2, 0}));
}

TEST(ScalarOrder, ComparesExactly) {
  EXPECT_LT(read("-1/2"), read("-1/3"));
  EXPECT_LT(read("1/3"), read("1/2"));
  EXPECT_EQ(read("4/7"), read("4/7"));
  EXPECT_EQ(read("0"), integer(0));
  EXPECT_GT(integer(2), read("199/100"));
  EXPECT_EQ((-read("3/4")).text(), "-3/4");
}

// The first argument must equal the negated second, and the second must be strictly positive. The
// pair -1, -1 fails on the sign, and 0, 0 fails although the two are each other's negation.
TEST(GramEnergy, AcceptsExactlyMinusAPositiveMagnitude) {
  EXPECT_TRUE(gram_energy::accepts(read("-3/4"), read("3/4")));
  EXPECT_TRUE(gram_energy::accepts(read("-5"), read("5")));
  EXPECT_FALSE(gram_energy::accepts(read("0"), read("0")));
  EXPECT_FALSE(gram_energy::accepts(read("-1"), read("-1")));
  EXPECT_FALSE(gram_energy::accepts(read("-1/2"), read("1/3")));
  EXPECT_FALSE(gram_energy::accepts(read("3/4"), read("-3/4")));
  EXPECT_FALSE(gram_energy::accepts(read("-3/4"), read("3/5")));
}

// ---- property tests against GMP's rationals ----

TEST(Properties, ScalarOperationsAgreeWithGmp) {
  Random random(20240611);
  // One meter serves all the rounds. A round costs two parses, three operations and at most one
  // division, so the default work limit has to cover up to 12,000 ticks.
  Arithmetic meter(wire::Limits::DEFAULT);
  using OracleOperation = void (*)(mpq_ptr, mpq_srcptr, mpq_srcptr);
  for (int round = 0; round < 2000; ++round) {
    std::string a_text = random.rational(200), b_text = random.rational(200);
    Scalar a = *meter.parse_scalar(Value(a_text)), b = *meter.parse_scalar(Value(b_text));
    ASSERT_EQ(a.text(), a_text);
    Oracle qa(a_text), qb(b_text);
    const std::tuple<const char*, Result<Scalar>, OracleOperation> operations[] = {
        {"add", meter.add(a, b), mpq_add},
        {"sub", meter.sub(a, b), mpq_sub},
        {"mul", meter.mul(a, b), mpq_mul},
    };
    for (const auto& [name, result, oracle_operation] : operations) {
      Oracle expected;
      oracle_operation(expected.value, qa.value, qb.value);
      ASSERT_EQ(result->text(), expected.text()) << a_text << " " << name << " " << b_text;
    }
    // GMP raises a division error on a zero divisor, so the oracle must not be asked; the metered
    // answer for that case is tested in ScalarOperations.
    if (!qb.is_zero()) {
      Oracle expected;
      mpq_div(expected.value, qa.value, qb.value);
      ASSERT_EQ(meter.div(a, b)->text(), expected.text()) << a_text << " / " << b_text;
    }
    ASSERT_EQ(a < b, mpq_cmp(qa.value, qb.value) < 0) << a_text << " < " << b_text;
  }
}

// The rank of the leading `columns` columns of an s x s matrix, by the
// oracle's own elimination.
std::size_t oracle_rank(std::vector<std::vector<Oracle>> m, std::size_t columns) {
  std::size_t rank = 0;
  for (std::size_t c = 0; c < columns && rank < m.size(); ++c) {
    std::size_t pivot = rank;
    while (pivot < m.size() && m[pivot][c].is_zero()) ++pivot;
    // A column without a pivot adds nothing to the rank, and the same row is tried again with the
    // next column.
    if (pivot == m.size()) continue;
    std::swap(m[pivot], m[rank]);
    for (std::size_t i = rank + 1; i < m.size(); ++i) {
      // The factor is computed before the row update, because the first step of that loop, at j =
      // c, overwrites the entry it is derived from.
      Oracle factor;
      mpq_div(factor.value, m[i][c].value, m[rank][c].value);
      for (std::size_t j = c; j < columns; ++j) {
        Oracle product;
        mpq_mul(product.value, factor.value, m[rank][j].value);
        mpq_sub(m[i][j].value, m[i][j].value, product.value);
      }
    }
    ++rank;
  }
  return rank;
}

TEST(Properties, NonsingularMinorAgreesWithGmpAndChargesByShape) {
  Random random(7);
  for (int round = 0; round < 300; ++round) {
    std::size_t s = 1 + random.below(5);
    std::vector<std::vector<std::string>> texts(s, std::vector<std::string>(s));
    for (auto& row : texts)
      for (auto& entry : row) entry = random.below(3) == 0 ? "0" : random.rational(6);
    // The two indices may coincide, which leaves the matrix as it was. That does no harm, since
    // the expected answer comes from the oracle's rank and not from the assumption of a
    // dependency.
    if (s > 1 && random.below(3) == 0) {  // force a dependent column
      std::size_t from = random.below(s), to = random.below(s);
      for (auto& row : texts) row[to] = row[from];
    }
    Matrix m;
    std::vector<std::vector<Oracle>> q;
    for (const auto& row : texts) {
      Vector scalars;
      std::vector<Oracle> oracles;
      for (const std::string& entry : row) scalars.push_back(read(entry)), oracles.emplace_back(entry);
      m.push_back(scalars);
      q.push_back(oracles);
    }
    // The elimination stops at the first column that does not raise the rank
    // of the leading columns; each completed column c charges
    // (s - c - 1)(1 + 2(s - c - 1)) ticks.
    std::size_t stop = s;
    for (std::size_t c = 0; c < s && stop == s; ++c)
      if (oracle_rank(q, c + 1) < c + 1) stop = c;
    std::size_t ticks = 0;
    for (std::size_t c = 0; c < stop; ++c) ticks += (s - c - 1) * (1 + 2 * (s - c - 1));
    std::vector<std::size_t> all(s);
    for (std::size_t i = 0; i < s; ++i) all[i] = i;
    Arithmetic meter(wire::Limits::DEFAULT);
    ASSERT_EQ(*meter.nonsingular_minor(m, all, all), stop == s) << round;
    ASSERT_EQ(meter.used(), ticks) << round;
  }
}

TEST(Properties, LdlAcceptsExactFactorisationsAndRefusesPerturbations) {
  Random random(99);
  for (int round = 0; round < 100; ++round) {
    std::size_t n = 1 + random.below(5);
    std::vector<std::vector<Oracle>> lower(n, std::vector<Oracle>(n));
    std::vector<Oracle> diagonal(n);
    Value::Array lower_json, diagonal_json;
    for (std::size_t i = 0; i < n; ++i) {
      Value::Array row;
      for (std::size_t j = 0; j < n; ++j) {
        // Ones on the diagonal and zeros above it make the factor unit lower triangular, as ldl
        // demands. Below the diagonal, zeros are mixed in with random values.
        std::string text = j == i ? "1" : j < i && random.below(4) != 0 ? random.rational(8) : "0";
        lower[i][j] = Oracle(text);
        row.emplace_back(text);
      }
      lower_json.emplace_back(std::move(row));
      std::string pivot;
      // Redrawn until positive, because the witness is checked in the definite mode, where a zero
      // or negative pivot is rejected.
      do pivot = random.rational(8);
      while (pivot[0] == '-' || pivot == "0");
      diagonal[i] = Oracle(pivot);
      diagonal_json.emplace_back(pivot);
    }
    // M = L D L^T by the oracle.
    Matrix m(n, Vector(n));
    std::vector<std::vector<std::string>> m_texts(n, std::vector<std::string>(n));
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        Oracle sum, term;
        // The sum runs over all k; terms past the smaller of i and j vanish because the factor is
        // zero there. GMP allows the output to be one of the inputs, which the in-place product
        // and sum rely on.
        for (std::size_t k = 0; k < n; ++k) {
          mpq_mul(term.value, lower[i][k].value, lower[j][k].value);
          mpq_mul(term.value, term.value, diagonal[k].value);
          mpq_add(sum.value, sum.value, term.value);
        }
        m_texts[i][j] = sum.text();
        m[i][j] = read(m_texts[i][j]);
      }
    Value witness = wire::Object{{"lower", lower_json}, {"diagonal", diagonal_json}};
    Arithmetic meter(wire::Limits::DEFAULT);
    ASSERT_TRUE(meter.ldl(m, witness, false).ok()) << round;
    // n^2 + n ticks read the witness and n(n + 1)(n + 2) / 2 check the product. For n = 1 that is
    // 2 + 3 = 5. Zeros in the factor do not lower it.
    ASSERT_EQ(meter.used(), n * n + n + n * (n + 1) * (n + 2) / 2) << round;

    // Since j is at most i, the changed entry lies on or below the diagonal, the half whose
    // triples k <= j <= i the tick formula counts.
    std::size_t i = random.below(n), j = random.below(i + 1);
    Oracle changed(m_texts[i][j]), one("1/3");
    // Adding 1/3 changes the exact value whatever the entry was, so the untouched witness can no
    // longer reproduce the matrix.
    mpq_add(changed.value, changed.value, one.value);
    m[i][j] = read(changed.text());
    Arithmetic perturbed(wire::Limits::DEFAULT);
    ASSERT_EQ(outcome(perturbed.ldl(m, witness, false)), "rejected: LDL factors do not reconstruct the matrix");
  }
}

}  // namespace
}  // namespace quorvatrine::verifier::arithmetic
