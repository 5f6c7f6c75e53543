// Closed proofs of the extension rules verified end to end through the
// library: goal check, replay and receipt, with the work they add up to.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier {
namespace {

using namespace testing;

// Runs whole proofs through verify as canonical bytes, together with a goal and the default
// policy, and checks what comes back. The problem values at the top feed both the proof steps and
// the goals, so the two agree unless a test changes one of them through with. One test expects
// success and compares the receipt's statement and work with a table. The other keeps one proof
// fixed, varies the goal and checks which phase reports the failure.
std::string document(const Value& value) { return *canonical_bytes(value); }

// The equations x = 1 and x = 2. The multipliers 1 and -1 used below cancel the left side (1 - 1 =
// 0) but leave 1 - 2 = -1 on the right, so the sum reads 0 = -1.
const Value SYSTEM = wire::Object{{"variables", 1}, {"matrix", rows({{"1"}, {"1"}})}, {"rhs", texts({"1", "2"})}};
// Coefficients from the constant term up: 1 - 2x + x^2, which is the single square (-1 + x)^2.
const Value SQUARE = texts({"1", "-2", "1"});
// At the vector (-1, 1) the quadratic form gives 2 * (-1) * 1 = -2, the value the goal states.
const Value SWAP = rows({{"0", "1"}, {"1", "0"}});
// The limit 5/2 lies between the two leaf costs, so only the leaf of cost 3 ends a high path. The
// delay of 1 exempts the root, whose cost of 0 would otherwise spoil that path.
const Value TREE =
    wire::Object{{"nodes", Value::Array{wire::Object{{"kind", "fork"}, {"cost", "0"}, {"left", 1}, {"right", 2}},
                                        wire::Object{{"kind", "leaf"}, {"cost", "2"}},
                                        wire::Object{{"kind", "leaf"}, {"cost", "3"}}}},
                 {"delay", 1},
                 {"limit", "5/2"}};

struct Example {
  const char* name;
  Value proof;
  Value goal;
  // Expected total in the receipt, written as goal + step + step so that a changed charge can be
  // traced to its source.
  std::size_t work;
};

TEST(ExtensionProofs, VerifiedWithTheirWork) {
  const Value inconsistent = wire::Object{{"type", "linearSystemInconsistent"}, {"system", SYSTEM}};
  const Value nonnegative = wire::Object{{"type", "polynomialNonnegative"}, {"coefficients", SQUARE}};
  const Value indefinite = wire::Object{
      {"type", "notPositiveSemidefinite"}, {"matrix", SWAP}, {"witness", texts({"-1", "1"})}, {"quadraticValue", "-2"}};
  const Value high = wire::Object{{"type", "strictHighPathExists"}, {"problem", TREE}};
  // At 5/2 the leaf of cost 3 would be above the limit and could not be in a cover, so the limit
  // is raised to 3. The proof's first step takes its problem out of this goal, which keeps the two
  // equal.
  const Value covered = wire::Object{{"type", "stoppingCoverExists"}, {"problem", with(TREE, "limit", Value("3"))}};
  // The leading 1 by 1 block of SWAP is 0, so its diagonal factor is 0 and the vector (1) lies in
  // its kernel. Scaled by -1 and extended with a 1 it becomes (-1, 1), the witness in the goal.
  const Value schur_witness =
      wire::Object{{"predecessorLdl", wire::Object{{"lower", rows({{"1"}})}, {"diagonal", texts({"0"})}}},
                   {"kernel", texts({"1"})},
                   {"scale", "-1"}};
  // Work: the goal's rationals, then one tick per step and each rule's own.
  const Example examples[] = {
      {"linear inconsistency",
       proof({step("s", "rationalLinearSystem", {}, SYSTEM),
              step("y", "linearInconsistency", {"s"}, wire::Object{{"left", texts({"1", "-1"})}})},
             "y", inconsistent),
       inconsistent, 4 + (1 + 4) + (1 + 10)},
      {"sum of squares",
       proof({step("p", "rationalPolynomial", {}, SQUARE),
              step("q", "sumOfSquares", {"p"}, wire::Object{{"squares", Value::Array{texts({"-1", "1"})}}})},
             "q", nonnegative),
       nonnegative, 3 + (1 + 3) + (1 + 10)},
      {"singular Schur witness",
       proof({step("m", "rationalSymmetricMatrix", {}, SWAP), step("w", "singularSchurWitness", {"m"}, schur_witness)},
             "w", indefinite),
       indefinite, 7 + (1 + 4) + (1 + 24)},
      {"strict high path",
       proof({step("t", "stoppingTreeProblem", {}, TREE),
              step("h", "strictHighPath", {"t"}, wire::Object{{"path", Value::Array{0, 2}}})},
             "h", high),
       high, 4 + (1 + 4) + (1 + 3)},
      {"stopping cover",
       proof({step("t", "stoppingTreeProblem", {}, *covered.as_object()->find("problem")),
              step("c", "stoppingCover", {"t"}, wire::Object{{"cover", Value::Array{1, 2}}})},
             "c", covered),
       covered, 4 + (1 + 4) + (1 + 5)},
  };
  const std::string policy = document(wire::default_policy());
  for (const Example& example : examples) {
    const Result<Value> receipt = verify(document(example.proof), document(example.goal), policy);
    // The receipt is dereferenced below, so a failure has to end the test here; the remaining
    // examples then do not run.
    ASSERT_TRUE(receipt.ok()) << example.name << ": " << debug_text(receipt.error());
    EXPECT_EQ(*receipt->as_object()->find("statement"), example.goal) << example.name;
    EXPECT_EQ(*receipt->as_object()->find("work"), Value(example.work)) << example.name;
  }
}

// The statement repeats the problem as given, so a goal with another
// problem does not match, and a malformed goal problem fails in the goal.
TEST(ExtensionProofs, GoalMustRepeatTheProblem) {
  const Value statement = wire::Object{{"type", "linearSystemInconsistent"}, {"system", SYSTEM}};
  const std::string proof_bytes =
      document(proof({step("s", "rationalLinearSystem", {}, SYSTEM),
                      step("y", "linearInconsistency", {"s"}, wire::Object{{"left", texts({"1", "-1"})}})},
                     "y", statement));
  const std::string policy = document(wire::default_policy());
  // Puts the phase before the message, because the cases differ in whether the goal itself is
  // refused or only its match with the proof.
  auto failure = [&](const Value& goal) {
    const Result<Value> result = verify(proof_bytes, document(goal), policy);
    return result.ok() ? std::string("ok") : std::string(result.error().phase()) + " " + status_and_message(result);
  };
  EXPECT_EQ(failure(statement), "ok");
  // x = 1 and x = 3 contradict each other too, and the goal is well formed, but it is not the
  // proved statement, so it gets past the goal check and fails at replay.
  EXPECT_EQ(failure(with(statement, "system", with(SYSTEM, "rhs", texts({"1", "3"})))),
            "replay rejected: independent target mismatch");
  // Two variables against matrix rows of one entry. This goal differs from the proved statement as
  // well, but its own defect is reported first.
  EXPECT_EQ(failure(with(statement, "system", with(SYSTEM, "variables", Value(2)))),
            "goal invalid_input: vector dimension mismatch");
  // The last coefficient is the leading one, so 1 + 0x is refused rather than shortened to 1.
  EXPECT_EQ(failure(wire::Object{{"type", "polynomialNonnegative"}, {"coefficients", texts({"1", "0"})}}),
            "goal invalid_input: target polynomial has a redundant leading zero");
  EXPECT_EQ(failure(wire::Object{{"type", "stoppingCoverExists"}, {"problem", with(TREE, "delay", Value(-1))}}),
            "goal invalid_input: expected a nonnegative index");
}

}  // namespace
}  // namespace quorvatrine::verifier
