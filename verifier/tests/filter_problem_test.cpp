// The filter problem, its signs and the two filter goals: the order of the
// checks, which one wins, and the ticks they charge.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "filter_builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::filter {
namespace {

using namespace testing;

// A problem of `rows` x `columns` ones allowing the given signs.
Value ones(std::size_t rows, std::size_t columns, Value signs = texts({"1"})) {
  // The entry count is computed from the shape, so the two agree until a case replaces one of
  // them. With zero rows or zero columns the array is empty, which lets ones(5000, 0) carry 5000
  // rows without building any entry.
  return filter_problem(rows, columns, Value::Array(rows * columns, Value("1")), std::move(signs));
}

// Each call starts a meter at zero, so the ticks in the outcome are those of this one parse.
Outcome parse(const Value& problem, const wire::Limits& limits = wire::Limits::DEFAULT) {
  arithmetic::Arithmetic meter(limits);
  return outcome(Problem::parse(problem, meter), meter);
}

// The order shown is: key set, kind, rows, columns, dimension ceiling, emptiness, row limit, entry
// array and count, then signs. Cases with two faults pin it down. For example, ones(0, 1) with
// columns set to 25 is both empty and too wide, and the dimension error is the one reported;
// ones(5000, 0) is both empty and too tall, and emptiness is reported.
TEST(FilterProblem, ChecksInOrder) {
  // Five keys, and 2 x 3 = 6 entries. The short case supplies five texts against those six, while
  // the case of unread entries supplies six, so the shape test passes there.
  const Value valid = ones(2, 3, texts({"-1", "1"}));
  // Even a successful parse charges nothing, because the entries are counted but not read as
  // rationals. That is why a null, "2/4" or "x" among them still gives ok here.
  const Outcome ok{"ok", 0};
  const std::tuple<const char*, Value, Outcome> cases[] = {
      {"valid", valid, ok},
      {"a sixth key", with(valid, "extra", Value(1)), {"invalid_input: unexpected object fields", 0}},
      {"kind missing", with(valid, "kind", std::nullopt), {"invalid_input: unexpected object fields", 0}},
      {"kind not a string", with(valid, "kind", Value(1)), {"invalid_input: expected a string", 0}},
      {"another kind",
       with(valid, "kind", Value("positiveRealHingeV2")),
       {"invalid_input: invalid filter problem kind", 0}},
      {"rows negative", with(valid, "rows", Value(-1)), {"invalid_input: expected a nonnegative index", 0}},
      {"rows a text", with(valid, "rows", Value("2")), {"invalid_input: expected a nonnegative index", 0}},
      {"rows of 33 bits",
       with(valid, "rows", Value(std::int64_t{1} << 32)),
       {"invalid_input: index exceeds 32 bits", 0}},
      {"rows checked before columns",
       with(with(valid, "rows", Value(-1)), "columns", Value(99)),
       {"invalid_input: expected a nonnegative index", 0}},
      {"columns above the dimension ceiling with no rows",
       with(ones(0, 1), "columns", Value(25)),
       {"resource_limit: dimension budget exceeded", 0}},
      {"no rows", ones(0, 3), {"invalid_input: filter needs a nonempty matrix", 0}},
      {"no columns", ones(2, 0), {"invalid_input: filter needs a nonempty matrix", 0}},
      {"emptiness before the row limit", ones(5000, 0), {"invalid_input: filter needs a nonempty matrix", 0}},
      {"4096 rows", ones(4096, 1), ok},
      {"4097 rows", ones(4097, 1), {"resource_limit: filter row limit exceeded", 0}},
      {"row limit before the entries",
       with(ones(4097, 1), "rowMajor", Value(1)),
       {"resource_limit: filter row limit exceeded", 0}},
      {"entries not an array", with(valid, "rowMajor", Value("1")), {"invalid_input: expected an array", 0}},
      {"one entry short",
       with(valid, "rowMajor", texts({"1", "1", "1", "1", "1"})),
       {"invalid_input: filter matrix shape mismatch", 0}},
      {"entries not yet read", with(valid, "rowMajor", Value::Array{1, "01", "1/2/3", "2/4", Value(), "x"}), ok},
      {"signs not an array", with(valid, "signs", Value("1")), {"invalid_input: expected an array", 0}},
      {"no sign", with(valid, "signs", Value::Array{}), {"invalid_input: empty or oversized sign set", 0}},
      {"three signs", with(valid, "signs", texts({"-1", "1", "1"})), {"invalid_input: empty or oversized sign set", 0}},
      {"a sign as a number", with(valid, "signs", Value::Array{1}), {"invalid_input: expected a string", 0}},
      {"a sign with a plus", with(valid, "signs", texts({"+1"})), {"invalid_input: invalid sign", 0}},
      {"signs read before their order", with(valid, "signs", texts({"1", "0"})), {"invalid_input: invalid sign", 0}},
      {"signs decreasing",
       with(valid, "signs", texts({"1", "-1"})),
       {"invalid_input: expected unique increasing signs", 0}},
      {"signs repeated",
       with(valid, "signs", texts({"1", "1"})),
       {"invalid_input: expected unique increasing signs", 0}},
      {"minus alone", with(valid, "signs", texts({"-1"})), ok},
  };
  // The outcome includes the ticks, so a check that charged before failing would break the
  // comparison even with the right message.
  for (const auto& [name, problem, expected] : cases) EXPECT_EQ(parse(problem), expected) << name;
}

// The column ceiling comes from the limits passed in and is inclusive: with a dimension of 3,
// three columns pass and four are refused. One row keeps the separate row limit out of play.
TEST(FilterProblem, ColumnsBoundedByThePolicyDimension) {
  wire::Limits limits = wire::Limits::DEFAULT;
  limits.dimension = 3;
  EXPECT_EQ(parse(ones(1, 3), limits), (Outcome{"ok", 0}));
  EXPECT_EQ(parse(ones(1, 4), limits), (Outcome{"resource_limit: dimension budget exceeded", 0}));
}

TEST(FilterProblem, KeepsTheShapeTheEntriesAndTheSigns) {
  const Value problem = filter_problem(2, 2, texts({"1", "2", "3", "4"}), texts({"-1", "1"}));
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Problem parsed = *Problem::parse(problem, meter);
  // The addresses are compared, not the contents: the parsed problem refers to the caller's
  // object, so that object must outlive it.
  EXPECT_EQ(&parsed.original, &problem);
  EXPECT_EQ(parsed.rows, 2u);
  EXPECT_EQ(parsed.columns, 2u);
  // The entries are likewise a view into the document's own array. Destroying or reallocating that
  // array would leave the view dangling.
  EXPECT_EQ(parsed.entries.data(), problem.as_object()->find("rowMajor")->as_array()->data());
  EXPECT_EQ(parsed.entries.size(), 4u);
  EXPECT_EQ(parsed.signs, (std::vector<Sign>{Sign::Minus, Sign::Plus}));
}

// The digest covers the problem written as a top-level document, not as it would be indented
// inside a proof. A goal can therefore name a problem by its digest without regard to where the
// problem was embedded.
TEST(FilterProblem, DigestOfTheObjectAsADocumentOfItsOwn) {
  const Value problem = filter_problem(1, 1, texts({"1"}), texts({"1"}));
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Problem parsed = *Problem::parse(problem, meter);
  // The canonical form has its keys sorted, two spaces per level, each array element on a line of
  // its own and a final newline. A change to any of these bytes changes the digest and breaks
  // goals that already name it.
  const std::string bytes =
      "{\n  \"columns\": 1,\n  \"kind\": \"positiveRealHingeV1\",\n  \"rowMajor\": [\n    \"1\"\n  ],\n"
      "  \"rows\": 1,\n  \"signs\": [\n    \"1\"\n  ]\n}\n";
  EXPECT_EQ(*parsed.digest(), digest(bytes));
  // The literal fixes the value itself, so a change made alike to both sides of the comparison
  // above would still be caught here.
  EXPECT_EQ(*parsed.digest(), "f6317252e490d882a8dd43401318dd91eba6e559f07838bb238e57840f6b21b0");
}

TEST(FilterSign, TextsAndOrder) {
  // A sign is matched as an exact text, not by its numeric value: "+1" and " 1" are refused
  // although they could be read as one. Values that are not strings fail earlier, with a different
  // message.
  const std::tuple<Value, std::string> cases[] = {
      {"-1", "ok"},
      {"1", "ok"},
      {"+1", "invalid_input: invalid sign"},
      {" 1", "invalid_input: invalid sign"},
      {"-0", "invalid_input: invalid sign"},
      {"0", "invalid_input: invalid sign"},
      {"", "invalid_input: invalid sign"},
      {1, "invalid_input: expected a string"},
      {Value(), "invalid_input: expected a string"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(status_and_message(Sign::parse(text)), expected);
  EXPECT_EQ(*Sign::parse("-1"), Sign::Minus);
  EXPECT_EQ(*Sign::parse("1"), Sign::Plus);
  // The increasing-order rule for a problem's signs rests on this: "-1", "1" is accepted and the
  // reverse refused.
  EXPECT_LT(Sign(Sign::Minus), Sign(Sign::Plus));
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const arithmetic::Scalar half = *meter.parse_scalar("1/2");
  EXPECT_EQ(Sign(Sign::Minus).apply(half).text(), "-1/2");
  EXPECT_EQ(Sign(Sign::Plus).apply(half).text(), "1/2");
  // The one tick is for parsing 1/2. Applying a sign twice adds nothing, so negation is free of
  // charge.
  EXPECT_EQ(meter.used(), 1u);
}

TEST(FilterSign, ParseSignsStopsAtTheFirstFailure) {
  // The number 7 fails as a non-string before "x" is reached, which would have given the invalid
  // sign message instead.
  const Value::Array values{"-1", 7, "x"};
  EXPECT_EQ(status_and_message(parse_signs(values)), "invalid_input: expected a string");
  // This function keeps the given order and accepts a decreasing list. The order and the size of
  // the set are for the problem parse to check.
  EXPECT_EQ(*parse_signs(Value::Array{"1", "-1"}), (std::vector<Sign>{Sign::Plus, Sign::Minus}));
}

TEST(FilterRules, ExactlyTheThreeNames) {
  for (const char* name : {"positiveRealFilterProblem", "positiveRealFilterOptimum", "positiveRealFilterBoundsV1"})
    EXPECT_TRUE(is_rule(name)) << name;
  // The match covers the whole name and its case: a prefix, a missing V1, a capital P, a trailing
  // space and the empty string all fail.
  for (const char* name : {"positiveRealFilter", "positiveRealFilterBounds", "PositiveRealFilterProblem",
                           "positiveRealFilterOptimum ", ""})
    EXPECT_FALSE(is_rule(name)) << name;
}

TEST(FilterToeplitz, RowsRunBackToTheFirstMoment) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Value entries = texts({"1", "2", "3"});
  const arithmetic::Vector moments = *arithmetic::parse_entries(meter, *entries.as_array());
  // Row i lists moments i down to 0, so just the lower triangle is stored and the rows grow in
  // length. For moments 1, 2, 3 the last row is 3, 2, 1, with the first moment on the diagonal.
  EXPECT_EQ(arithmetic::write_matrix(toeplitz_rows(moments)),
            (Value::Array{texts({"1"}), texts({"2", "1"}), texts({"3", "2", "1"})}));
}

// ---- goals ----

const std::string DIGEST(64, 'a');
// The digest belongs to no problem. The goal check is given no problem to compare it with, so it
// can test just the length and the alphabet.
const Value OPTIMUM_GOAL =
    wire::Object{{"type", "positiveRealFilterOptimum"}, {"problemSha256", DIGEST}, {"value", "1"}};
const Value BOUNDS_GOAL =
    wire::Object{{"type", "positiveRealFilterBoundsV1"}, {"problemSha256", DIGEST}, {"lower", "1/2"}, {"upper", "2"}};

// Goals go through the general goal check, which hands filter types on.
Outcome goal(const Value& value) {
  // The meter is new for each goal, so the expected ticks are 1 for an optimum's value and 2 for
  // the two ends of a bounds goal.
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome(rules::check_goal(value, meter), meter);
}

TEST(FilterGoal, ChecksInOrder) {
  // Keys come first, then the digest, then the rationals, then the interval. A rational is charged
  // before its text is judged, so "2/4" costs 1 and a bad upper end costs 2, the lower having been
  // read first; a non-string costs nothing. The interval needs 0 <= lower <= upper, and equality
  // is allowed, as 0 and 0 show. Breaking it gives rejected rather than invalid_input, because
  // both ends are well formed. An optimum has no such sign rule and may be -3/2.
  const std::tuple<const char*, Value, Outcome> cases[] = {
      {"optimum", OPTIMUM_GOAL, {"ok", 1}},
      {"negative optimum", with(OPTIMUM_GOAL, "value", Value("-3/2")), {"ok", 1}},
      {"bounds", BOUNDS_GOAL, {"ok", 2}},
      {"zero interval", with(with(BOUNDS_GOAL, "lower", Value("0")), "upper", Value("0")), {"ok", 2}},
      {"optimum with a fourth key",
       with(OPTIMUM_GOAL, "upper", Value("1")),
       {"invalid_input: unexpected object fields", 0}},
      {"optimum without a value",
       with(OPTIMUM_GOAL, "value", std::nullopt),
       {"invalid_input: unexpected object fields", 0}},
      {"bounds with a value instead of its ends",
       with(with(with(BOUNDS_GOAL, "lower", std::nullopt), "upper", std::nullopt), "value", Value("1")),
       {"invalid_input: unexpected object fields", 0}},
      {"digest not a string", with(OPTIMUM_GOAL, "problemSha256", Value(1)), {"invalid_input: expected a string", 0}},
      {"digest of 63 characters",
       with(OPTIMUM_GOAL, "problemSha256", Value(std::string(63, 'a'))),
       {"invalid_input: expected lowercase SHA-256 digest", 0}},
      {"digest of 65 characters",
       with(BOUNDS_GOAL, "problemSha256", Value(std::string(65, '0'))),
       {"invalid_input: expected lowercase SHA-256 digest", 0}},
      {"upper-case digest",
       with(OPTIMUM_GOAL, "problemSha256", Value(std::string(63, 'a') + "A")),
       {"invalid_input: expected lowercase SHA-256 digest", 0}},
      {"digest before the value",
       with(with(OPTIMUM_GOAL, "problemSha256", Value("")), "value", Value(1)),
       {"invalid_input: expected lowercase SHA-256 digest", 0}},
      {"value not a string", with(OPTIMUM_GOAL, "value", Value(1)), {"invalid_input: expected a string", 0}},
      {"value not reduced", with(OPTIMUM_GOAL, "value", Value("2/4")), {"invalid_input: rational is not reduced", 1}},
      {"upper not canonical",
       with(BOUNDS_GOAL, "upper", Value("02")),
       {"invalid_input: expected a canonical integer component", 2}},
      {"lower negative", with(BOUNDS_GOAL, "lower", Value("-1/2")), {"rejected: invalid target interval", 2}},
      {"lower above upper",
       with(with(BOUNDS_GOAL, "lower", Value("3")), "upper", Value("2")),
       {"rejected: invalid target interval", 2}},
  };
  for (const auto& [name, value, expected] : cases) EXPECT_EQ(goal(value), expected) << name;
}

}  // namespace
}  // namespace quorvatrine::verifier::filter
