// Goal propositions: the form of each type, the order of its checks, the
// ticks it charges, and the two problem forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::rules {
namespace {

using namespace testing;

// The outcome of a goal check and the ticks it charged.
std::pair<std::string, std::size_t> check(const Value& goal, const wire::Limits& limits = wire::Limits::DEFAULT) {
  // A meter of its own for each call makes the count returned the cost of this goal alone.
  arithmetic::Arithmetic meter(limits);
  Result<void> result = check_goal(goal, meter);
  if (result.ok()) return {"ok", meter.used()};
  // Called directly, the goal check leaves its failures in the replay phase. The whole
  // verification reports a malformed goal under the goal phase instead.
  EXPECT_EQ(result.error().phase(), "replay");
  // The ticks are returned on failure too; they show how far the check got before it stopped.
  return {std::string(as_str(result.error().status())) + ": " + std::string(result.error().message()), meter.used()};
}

// Symmetric but indefinite: the witness (0, 1) gives the quadratic value -1 stated in NEGATIVE.
const Value MATRIX = rows({{"1", "0"}, {"0", "-1"}});
// At the point 1 this gives 1/2 * 2 * 1 - 2 * 1 = -1, the value MINIMUM states. Empty constraints
// with an empty right-hand side are a legal problem.
const Value QUADRATIC = wire::Object{
    {"hessian", rows({{"2"}})}, {"linear", texts({"-2"})}, {"constraints", Value::Array{}}, {"rhs", Value::Array{}}};
const Value PROGRAM =
    wire::Object{{"objective", texts({"1", "1"})}, {"constraints", rows({{"1", "1"}})}, {"rhs", texts({"1"})}};

const Value NEGATIVE = wire::Object{
    {"type", "notPositiveSemidefinite"}, {"matrix", MATRIX}, {"witness", texts({"0", "1"})}, {"quadraticValue", "-1"}};
// This claim is false for the matrix, yet it passes below: the goal check tests the form of a
// proposition, and its truth is left to the proof.
const Value DEFINITE = wire::Object{{"type", "positiveDefinite"}, {"matrix", MATRIX}};
const Value LOWER_BOUND = wire::Object{{"type", "matrixLowerBound"}, {"matrix", MATRIX}, {"lowerBound", "-4"}};
const Value MINIMUM =
    wire::Object{{"type", "uniqueGlobalMinimum"}, {"problem", QUADRATIC}, {"point", texts({"1"})}, {"value", "-1"}};
const Value OPTIMAL =
    wire::Object{{"type", "linearProgramOptimal"}, {"problem", PROGRAM}, {"point", texts({"1", "0"})}, {"value", "1"}};
// This goal, the next one and OPTIMAL share one program and cannot all hold, but each is well
// formed.
const Value INFEASIBLE = wire::Object{{"type", "linearProgramInfeasible"}, {"problem", PROGRAM}};
const Value UNBOUNDED = wire::Object{{"type", "linearProgramUnbounded"}, {"problem", PROGRAM}};

TEST(CheckGoal, WellFormedGoalsChargeOneTickPerRational) {
  // The counts add up entry by entry, zeros included. NEGATIVE costs 4 for the matrix, 2 for the
  // witness and 1 for the value, which is 7. OPTIMAL costs 2 + 2 + 1 for the program, 2 for the
  // point and 1 for the value, which is 8.
  const std::pair<Value, std::size_t> cases[] = {
      {NEGATIVE, 7}, {DEFINITE, 4}, {LOWER_BOUND, 5}, {MINIMUM, 4}, {OPTIMAL, 8}, {INFEASIBLE, 5}, {UNBOUNDED, 5},
  };
  for (const auto& [goal, ticks] : cases) EXPECT_EQ(check(goal), std::make_pair(std::string("ok"), ticks));
}

TEST(CheckGoal, TypeIsATextOfAKnownForm) {
  // The type is looked up before the key set is tested, so a missing type, or a goal that is no
  // object at all, gives the string error rather than the fields error. An unknown name is
  // unsupported, not invalid, and names are case-sensitive.
  const std::pair<Value, std::string> cases[] = {
      {Value::Array{}, "invalid_input: expected a string"},
      {Value("positiveDefinite"), "invalid_input: expected a string"},
      {wire::Object{{"matrix", MATRIX}}, "invalid_input: expected a string"},
      {with(DEFINITE, "type", Value(7)), "invalid_input: expected a string"},
      {with(DEFINITE, "type", Value("positivedefinite")), "unsupported: unknown goal proposition"},
      {with(DEFINITE, "type", Value("positiveSemidefinite")), "unsupported: unknown goal proposition"},
  };
  for (const auto& [goal, expected] : cases) EXPECT_EQ(check(goal), std::make_pair(expected, std::size_t{0}));
}

TEST(CheckGoal, KeysAreExactlyThoseOfTheForm) {
  const Value goals[] = {NEGATIVE, DEFINITE, LOWER_BOUND, MINIMUM, OPTIMAL, INFEASIBLE, UNBOUNDED};
  for (const Value& goal : goals) {
    EXPECT_EQ(check(with(goal, "extra", Value("1"))).first, "invalid_input: unexpected object fields");
    for (const wire::Member& member : *goal.as_object()) {
      // Removing the type would fail on the type lookup, with another message.
      if (member.key == "type") continue;
      // Zero ticks show that the key set is tested before a single rational is read.
      EXPECT_EQ(check(with(goal, member.key, std::nullopt)),
                std::make_pair(std::string("invalid_input: unexpected object fields"), std::size_t{0}))
          << member.key;
    }
  }
  // The problem objects have exact keys of their own.
  EXPECT_EQ(check(with(MINIMUM, "problem", with(QUADRATIC, "objective", texts({"1"})))).first,
            "invalid_input: unexpected object fields");
  EXPECT_EQ(check(with(OPTIMAL, "problem", QUADRATIC)).first, "invalid_input: unexpected object fields");
  EXPECT_EQ(check(with(INFEASIBLE, "problem", with(PROGRAM, "rhs", std::nullopt))).first,
            "invalid_input: unexpected object fields");
}

TEST(CheckGoal, ChecksRunInOrderAndStopAtTheFirstFailure) {
  // The 2 x 2 Hessian costs 4 ticks, which shows it was read in full before the three linear terms
  // were refused.
  const Value wide_hessian = with(QUADRATIC, "hessian", rows({{"1", "0"}, {"0", "1"}}));
  // The default policy allows 256 input digits, so 300 of them exceed it as a bound but not as a
  // result value.
  const std::string digits300(300, '7');
  // One more than the default dimension of 24. The size is refused at 0 ticks, before any entry is
  // parsed.
  Value big_matrix = Value::Array(25, Value::Array(25, Value("0")));
  // The tick count locates each failure. The witness "0", "2/4" costs 4 for the matrix plus 2,
  // since the failing text is charged as well. A point of the wrong length stops at 5, the cost of
  // the program, so its length is compared before its entries are read.
  const std::tuple<Value, std::string, std::size_t> cases[] = {
      // The witness count is tested after the matrix is read.
      {with(NEGATIVE, "witness", texts({"0", "1", "0"})), "invalid_input: negative witness dimension mismatch", 4},
      {with(NEGATIVE, "witness", Value("0")), "invalid_input: expected an array", 4},
      {with(NEGATIVE, "witness", texts({"0", "2/4"})), "invalid_input: rational is not reduced", 6},
      {with(NEGATIVE, "matrix", rows({{"1", "2"}, {"3", "1"}})), "invalid_input: matrix is not symmetric", 4},
      // The Hessian is read before the linear term's length is compared.
      {with(MINIMUM, "problem", with(wide_hessian, "linear", texts({"1", "2", "3"}))),
       "invalid_input: quadratic linear term has the wrong dimension", 4},
      {with(MINIMUM, "problem", with(QUADRATIC, "rhs", texts({"1"}))), "invalid_input: vector dimension mismatch", 2},
      {with(MINIMUM, "problem", with(QUADRATIC, "linear", Value::Array{})),
       "invalid_input: dimension below required minimum", 1},
      // A constraint row of the wrong width is found before the objective is read past its length.
      {with(OPTIMAL, "problem", with(PROGRAM, "constraints", rows({{"1"}}))),
       "invalid_input: vector dimension mismatch", 2},
      {with(OPTIMAL, "problem", with(PROGRAM, "objective", texts({"1", "01"}))),
       "invalid_input: expected a canonical integer component", 2},
      {with(OPTIMAL, "point", texts({"1"})), "invalid_input: vector dimension mismatch", 5},
      {with(OPTIMAL, "point", texts({"1", "0", "0"})), "invalid_input: vector dimension mismatch", 5},
      // Results are read with the fixed result budget, bounds with the policy's digits.
      {with(OPTIMAL, "value", Value(digits300)), "ok", 8},
      {with(NEGATIVE, "quadraticValue", Value("-" + digits300)), "ok", 7},
      {with(LOWER_BOUND, "lowerBound", Value(digits300)), "resource_limit: rational digit budget exceeded", 5},
      {with(DEFINITE, "matrix", big_matrix), "resource_limit: dimension budget exceeded", 0},
      {with(DEFINITE, "matrix", Value::Array{}), "invalid_input: dimension below required minimum", 0},
  };
  for (const auto& [goal, expected, ticks] : cases)
    EXPECT_EQ(check(goal), std::make_pair(expected, ticks)) << *canonical_bytes(goal);
}

TEST(CheckGoal, ChargesTheSharedMeterUpToItsLimit) {
  wire::Limits limits = wire::Limits::DEFAULT;
  // NEGATIVE costs exactly 7, so the work limit is inclusive. At 6 the seventh charge is refused
  // and not counted, which leaves the meter at 6.
  limits.work = 7;
  EXPECT_EQ(check(NEGATIVE, limits), std::make_pair(std::string("ok"), std::size_t{7}));
  limits.work = 6;
  EXPECT_EQ(check(NEGATIVE, limits),
            std::make_pair(std::string("resource_limit: aggregate verification budget exceeded"), std::size_t{6}));
  // The limits are restored so that the small work budget cannot be what fails the dimension case.
  limits = wire::Limits::DEFAULT;
  limits.dimension = 1;
  EXPECT_EQ(check(DEFINITE, limits).first, "resource_limit: dimension budget exceeded");
}

TEST(LinearParse, ReadsBothFormsWithTheirShapes) {
  // Both parses share this meter, so the counts below are running totals: 2 after the quadratic
  // problem, then 2 + 5 = 7.
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  Result<Linear::Parsed> quadratic = Linear::parse(QUADRATIC, Linear::Form::Quadratic, meter);
  ASSERT_TRUE(quadratic.ok());
  ASSERT_TRUE(quadratic->hessian.has_value());
  EXPECT_EQ(arithmetic::write_matrix(*quadratic->hessian), rows({{"2"}}));
  // The quadratic form's linear term is stored in the same objective field that the program form
  // uses.
  EXPECT_EQ(arithmetic::write_vector(quadratic->linear.objective), texts({"-2"}));
  EXPECT_TRUE(quadratic->linear.constraints.empty());
  EXPECT_TRUE(quadratic->linear.rhs.empty());
  EXPECT_EQ(meter.used(), 2u);

  Result<Linear::Parsed> program = Linear::parse(PROGRAM, Linear::Form::Program, meter);
  ASSERT_TRUE(program.ok());
  // An absent Hessian is how a parsed program differs from a parsed quadratic problem.
  EXPECT_FALSE(program->hessian.has_value());
  EXPECT_EQ(arithmetic::write_vector(program->linear.objective), texts({"1", "1"}));
  EXPECT_EQ(arithmetic::write_matrix(program->linear.constraints), rows({{"1", "1"}}));
  EXPECT_EQ(arithmetic::write_vector(program->linear.rhs), texts({"1"}));
  EXPECT_EQ(meter.used(), 7u);

  // Each form refuses the other's keys.
  EXPECT_FALSE(Linear::parse(PROGRAM, Linear::Form::Quadratic, meter).ok());
  // Both refusals happen at the key test, so the total stays at 7.
  EXPECT_FALSE(Linear::parse(QUADRATIC, Linear::Form::Program, meter).ok());
  EXPECT_EQ(meter.used(), 7u);
}

}  // namespace
}  // namespace quorvatrine::verifier::rules
