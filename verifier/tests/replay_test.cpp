// Proof graphs, inspection and replay: the order of the structural checks,
// the ticks they charge, and the evaluation of steps into facts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::rules {
namespace {

using namespace testing;

// The constants build on one another and are initialised in the order written, so MATRIX has to
// stay first. Together they form the smallest complete proof used here: step m reads the matrix,
// and step p proves it positive definite.
const Value MATRIX = rows({{"2", "1"}, {"1", "2"}});
const Value DEFINITE = wire::Object{{"type", "positiveDefinite"}, {"matrix", MATRIX}};
// The factors multiply back to MATRIX: the first pivot is 2, the entry beside it is 2 * 1/2 = 1,
// and the last one is 2 * 1/4 + 3/2 = 2.
const Value LDL = wire::Object{{"lower", rows({{"1", "0"}, {"1/2", "1"}})}, {"diagonal", texts({"2", "3/2"})}};
const Value MATRIX_STEP = step("m", "rationalSymmetricMatrix", {}, MATRIX);
const Value LDL_STEP = step("p", "positiveByLdl", {"m"}, LDL);

// "s" and a step number. Built by appending: GCC 12 warns falsely on a
// literal added to a temporary string.
std::string step_id(std::size_t number) {
  std::string id = "s";
  id += std::to_string(number);
  return id;
}

// A proof declaring DEFINITE.
Value proof(Value::Array steps, Value conclusion) {
  // The local two-argument function hides the helper of the same name, so the three-argument one
  // must be called with its namespace.
  return testing::proof(std::move(steps), std::move(conclusion), DEFINITE);
}

// Only the named rules are allowed. Limits other than the step count keep the values of a
// default-constructed policy.
wire::Policy policy_allowing(std::vector<std::string_view> rules, std::size_t steps = wire::MAX_STEPS) {
  wire::Policy policy;
  policy.rules.insert(rules.begin(), rules.end());
  policy.limits.steps = steps;
  return policy;
}

const wire::Policy& default_policy() {
  // Goes through the canonical bytes and the policy parser, so the tests run under a policy that
  // was read, not assembled. It is built at the first call and then shared.
  static const wire::Policy policy = *wire::Policy::parse(*canonical_bytes(wire::default_policy()));
  return policy;
}


// Each run gets a fresh meter under the policy's own limits, so the tick count in the outcome
// belongs to this call alone. The returned statement is dropped; tests that need it call replay
// directly.
Outcome run_replay(const Value& document, const wire::Policy& policy = default_policy()) {
  arithmetic::Arithmetic meter(policy.limits);
  return outcome(replay(document, policy, meter), meter);
}

Outcome run_inspect(const Value& document, const wire::Policy& policy = default_policy()) {
  arithmetic::Arithmetic meter(policy.limits);
  return outcome(inspect(document, policy, meter), meter);
}

// Malformed graphs fail in the same check, after the same ticks, whether
// they are inspected or replayed: a step's tick comes before its checks.
TEST(ProofGraph, StructuralChecksInOrder) {
  const Value scalar = step("s", "rationalScalar", {}, "1");
  const Value vector = step("u", "rationalVector", {}, texts({"1"}));
  // The number in each outcome is the ticks used. A fault in the proof object found before the
  // steps costs 0, a fault in the k-th step costs k, and a fault in the conclusion costs one tick
  // for every step. A case that holds two faults pins which check comes first, such as the
  // repeated ID that also names an unknown rule.
  const std::tuple<const char*, Value, Outcome> cases[] = {
      {"format as an integer",
       with(proof({MATRIX_STEP}, "m"), "format", Value(1)),
       {"unsupported: unknown proof format", 0}},
      {"format of another version",
       with(proof({MATRIX_STEP}, "m"), "format", Value("talvene-quorvatrine/proof-v2")),
       {"unsupported: unknown proof format", 0}},
      {"extra proof key",
       with(proof({MATRIX_STEP}, "m"), "extra", Value()),
       {"invalid_input: unexpected object fields", 0}},
      {"no statement",
       with(proof({MATRIX_STEP}, "m"), "statement", std::nullopt),
       {"invalid_input: unexpected object fields", 0}},
      {"steps not an array", with(proof({}, "m"), "steps", Value("m")), {"invalid_input: expected an array", 0}},
      {"no steps", proof({}, "m"), {"invalid_input: empty proof", 0}},
      {"step with an extra key",
       proof({with(MATRIX_STEP, "note", Value("x"))}, "m"),
       {"invalid_input: unexpected object fields", 1}},
      {"step without a witness",
       proof({with(MATRIX_STEP, "witness", std::nullopt)}, "m"),
       {"invalid_input: unexpected object fields", 1}},
      {"id not a text", proof({with(MATRIX_STEP, "id", Value(1))}, "m"), {"invalid_input: expected a string", 1}},
      {"repeated id before its unknown rule",
       proof({MATRIX_STEP, step("m", "noSuchRule", {}, Value())}, "m"),
       {"invalid_input: invalid or duplicate step ID", 2}},
      {"rule not a text",
       proof({with(MATRIX_STEP, "rule", Value::Array{})}, "m"),
       {"invalid_input: expected a string", 1}},
      {"rule outside the registry",
       proof({MATRIX_STEP, step("x", "positivebyLdl", {"m"}, LDL)}, "x"),
       {"unsupported: unknown proof rule", 2}},
      {"rule left out of the default policy",
       proof({MATRIX_STEP, scalar, step("x", "wholeComplementBudgetShift", {"m", "s"}, Value())}, "x"),
       {"rejected: proof rule is disabled by the supplied policy", 3}},
      {"premises not an array",
       proof({MATRIX_STEP, with(LDL_STEP, "premises", Value("m"))}, "p"),
       {"invalid_input: expected an array", 2}},
      {"too few premises",
       proof({MATRIX_STEP, with(LDL_STEP, "premises", Value::Array{})}, "p"),
       {"invalid_input: wrong number of premises", 2}},
      {"too many premises",
       proof({MATRIX_STEP, step("p", "positiveByLdl", {"m", "m"}, LDL)}, "p"),
       {"invalid_input: wrong number of premises", 2}},
      {"premise not a text",
       proof({MATRIX_STEP, with(LDL_STEP, "premises", Value::Array{Value(0)})}, "p"),
       {"invalid_input: expected a string", 2}},
      {"premise naming its own step",
       proof({MATRIX_STEP, step("p", "positiveByLdl", {"p"}, LDL)}, "p"),
       {"invalid_input: premise is missing or forward", 2}},
      {"premise naming a later step",
       proof({step("p", "positiveByLdl", {"m"}, LDL), MATRIX_STEP}, "m"),
       {"invalid_input: premise is missing or forward", 1}},
      {"premise naming no step",
       proof({MATRIX_STEP, step("p", "positiveByLdl", {"M"}, LDL)}, "p"),
       {"invalid_input: premise is missing or forward", 2}},
      {"scalar in a vector position",
       proof({vector, scalar, step("g", "signedGramBlock", {"u", "s", "s"}, Value())}, "g"),
       {"invalid_input: premise rule has the wrong type", 3}},
      {"conclusion not a text",
       with(proof({MATRIX_STEP}, "m"), "conclusion", Value()),
       {"invalid_input: expected a string", 1}},
      {"conclusion naming no step", proof({MATRIX_STEP}, "p"), {"invalid_input: conclusion does not name a step", 1}},
      {"conclusion naming an earlier step",
       proof({MATRIX_STEP, LDL_STEP}, "m"),
       {"rejected: proof contains steps outside the conclusion", 2}},
      {"last step not resting on every step",
       proof({MATRIX_STEP, scalar, LDL_STEP}, "p"),
       {"rejected: proof contains steps outside the conclusion", 3}},
  };
  // The replay evaluates the matrix step (four ticks) before the later
  // steps are read, so its counts differ only when the matrix step came
  // first and was evaluated.
  for (const auto& [name, document, expected] : cases) {
    EXPECT_EQ(run_inspect(document), expected) << name;
    Outcome replayed = run_replay(document);
    // Only the text is compared. With too few premises for p, the inspection uses 2 ticks, but the
    // replay uses 1 + 4 for the matrix step and 1 for p, which makes 6.
    EXPECT_EQ(replayed.text, expected.text) << name;
  }
}

TEST(ProofGraph, StepIdentifiers) {
  // The cases pin the rule from both sides: an ASCII letter first, then letters, digits, hyphens
  // or underscores, and 48 bytes at most. The third entry has 1 + 47 bytes and passes; the fourth
  // has 49 and fails.
  const std::pair<std::string, bool> cases[] = {
      {"a", true},
      {"Z9-_z", true},
      {"m" + std::string(47, '_'), true},
      {"m" + std::string(48, 'x'), false},
      {"", false},
      {"1a", false},
      {"-a", false},
      {"_a", false},
      {"a.b", false},
      {"a b", false},
      {"\xc3\xa9t", false},
      {"t\xc3\xa9", false},
  };
  for (const auto& [id, valid] : cases) {
    // A valid ID costs one tick for the step and four for the declared statement. A bad one stops
    // after the step's own tick.
    Outcome expected = valid ? Outcome{"ok", 5} : Outcome{"invalid_input: invalid or duplicate step ID", 1};
    // The conclusion takes the same ID as the step, so that a valid ID leaves nothing else to
    // fail.
    EXPECT_EQ(run_inspect(proof({with(MATRIX_STEP, "id", Value(id))}, id)), expected) << id;
  }
}

TEST(ProofGraph, StepCountIsBoundedBeforeAnyTick) {
  Value::Array steps;
  // No step uses another, so even a permitted number of them cannot form a connected proof.
  for (std::size_t i = 0; i < 65; ++i) steps.push_back(step(step_id(i), "rationalScalar", {}, "1"));
  // 64 steps pass the count test; these fail later, for lying outside the
  // conclusion.
  Value::Array allowed(steps.begin(), steps.begin() + 64);
  // The 64 ticks are those of the steps alone: the unreached steps are refused before the declared
  // statement is charged.
  EXPECT_EQ(run_inspect(proof(allowed, "s63")), (Outcome{"rejected: proof contains steps outside the conclusion", 64}));
  EXPECT_EQ(run_inspect(proof(steps, "s64")), (Outcome{"resource_limit: proof step budget exceeded", 0}));
  EXPECT_EQ(run_replay(proof(steps, "s64")), (Outcome{"resource_limit: proof step budget exceeded", 0}));

  // The count limit comes from the policy and can be lower than the built-in maximum. Two steps
  // are exactly enough for the small proof.
  const wire::Policy two_steps = policy_allowing({"rationalSymmetricMatrix", "positiveByLdl"}, 2);
  EXPECT_EQ(run_replay(proof({MATRIX_STEP, LDL_STEP}, "p"), two_steps), (Outcome{"ok", 24}));
  // The matrix step appears twice, so its ID is also a duplicate, but the count is tested first
  // and no tick is charged.
  EXPECT_EQ(run_replay(proof({MATRIX_STEP, MATRIX_STEP, LDL_STEP}, "p"), two_steps),
            (Outcome{"resource_limit: proof step budget exceeded", 0}));
}

TEST(ProofGraph, OnePremiseStepMayFillSeveralPositions) {
  // Step u serves as both vectors of the Gram block. The inspection asks only that each position
  // names an earlier step of the right rule, and the null witness is not read.
  const Value document = proof({step("u", "rationalVector", {}, texts({"1"})), step("c", "rationalScalar", {}, "1"),
                                step("g", "signedGramBlock", {"u", "u", "c"}, Value())},
                               "g");
  // Three ticks for the steps and four for the declared statement; naming u twice costs nothing
  // extra.
  EXPECT_EQ(run_inspect(document), (Outcome{"ok", 7}));
}

// Random graphs of the Gram rules against an independent reachability
// oracle (a boolean transitive closure): a graph is accepted exactly when its
// conclusion is the last step and reaches every step, and its summary lists
// the steps as generated. A premise moved forward is refused at its step.
TEST(ProofGraph, RandomGraphsAgainstAClosureOracle) {
  // A rule together with the rule that must stand at each of its premise positions, in order.
  struct Shape {
    const char* rule;
    std::vector<const char*> premises;
  };
  const Shape shapes[] = {{"rationalVector", {}},
                          {"rationalScalar", {}},
                          {"signedGramBlock", {"rationalVector", "rationalVector", "rationalScalar"}},
                          {"explicitGramWitness", {"signedGramBlock"}},
                          {"negativeQuadraticForm", {"signedGramBlock", "explicitGramWitness"}}};
  // The seed is fixed and the numbers are reduced with the remainder operator instead of a library
  // distribution, whose results may differ between standard libraries, so a failing round can be
  // repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    const std::size_t count = 1 + random() % 12;
    std::vector<std::string> rules;
    // For each step, the indices of its premises in position order. The same index may occur
    // twice.
    std::vector<std::vector<std::size_t>> parents;
    Value::Array steps;
    Value::Array summary;
    for (std::size_t i = 0; i < count; ++i) {
      // A shape whose premise rules all occur among the earlier steps.
      std::vector<const Shape*> possible;
      for (const Shape& shape : shapes) {
        bool available = true;
        for (const char* premise : shape.premises)
          available = available && std::find(rules.begin(), rules.end(), premise) != rules.end();
        if (available) possible.push_back(&shape);
      }
      // The list is not empty, because the vector and scalar shapes have no premises and are
      // available from the first step on.
      const Shape& shape = *possible[random() % possible.size()];
      std::vector<std::string> names;
      parents.emplace_back();
      for (const char* premise : shape.premises) {
        std::vector<std::size_t> candidates;
        for (std::size_t j = 0; j < i; ++j)
          if (rules[j] == premise) candidates.push_back(j);
        // There is at least one candidate, since the shape was chosen only after each of its
        // premise rules was found among the earlier steps.
        parents.back().push_back(candidates[random() % candidates.size()]);
        names.push_back(step_id(parents.back().back()));
      }
      rules.push_back(shape.rule);
      // The witnesses are null because these graphs are only inspected; a replay would fail on
      // them.
      steps.push_back(step(step_id(i), shape.rule, names, Value()));
      summary.push_back(wire::Object{
          {"id", step_id(i)}, {"premises", Value::Array(names.begin(), names.end())}, {"rule", shape.rule}});
    }
    // About one round in three picks any step as the conclusion, possibly still the last. An
    // earlier one cannot reach the last step, as premises point only backwards, so those graphs
    // must be refused.
    const std::size_t root = random() % 3 == 0 ? random() % count : count - 1;
    // reaches[i][j] says that step i is step j or rests on it, directly or through others. The
    // loop below enters each step itself and its direct premises.
    std::vector<std::vector<bool>> reaches(count, std::vector<bool>(count, false));
    for (std::size_t i = 0; i < count; ++i) {
      reaches[i][i] = true;
      for (std::size_t parent : parents[i]) reaches[i][parent] = true;
    }
    // The intermediate step k must be the outermost loop: after its round, all paths whose inner
    // steps are numbered up to k are known. With k inside, a long chain could be missed.
    for (std::size_t k = 0; k < count; ++k)
      for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < count; ++j)
          if (reaches[i][k] && reaches[k][j]) reaches[i][j] = true;
    // The row of the conclusion must be full. With two vector steps and the second as conclusion,
    // the first entry stays false and the graph is to be refused.
    const bool all_reached = std::all_of(reaches[root].begin(), reaches[root].end(), [](bool bit) { return bit; });

    const Value document = proof(steps, step_id(root));
    arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
    Result<Value> graph = inspect(document, default_policy(), meter);
    if (all_reached) {
      ASSERT_TRUE(graph.ok()) << *canonical_bytes(document);
      // The summary must keep the order of the steps and repeat each premise as listed, duplicates
      // included.
      EXPECT_EQ(*graph->as_object()->find("steps"), Value(summary));
      // The four extra ticks are for the declared statement, which is read only after the graph
      // itself has passed.
      EXPECT_EQ(meter.used(), count + 4);
    } else {
      EXPECT_EQ(status_and_message(graph), "rejected: proof contains steps outside the conclusion")
          << *canonical_bytes(document);
      // A refused graph has been charged for all its steps but not for the statement.
      EXPECT_EQ(meter.used(), count);
    }

    // One premise renamed to the step itself or to a later step.
    std::vector<std::size_t> with_premises;
    for (std::size_t i = 0; i < count; ++i)
      if (!parents[i].empty()) with_premises.push_back(i);
    // A graph of vectors and scalars only has no premise that could be redirected.
    if (with_premises.empty()) continue;
    const std::size_t at = with_premises[random() % with_premises.size()];
    // Ranges from the step itself to the last one. With at = 2 and count = 5 it is 2, 3 or 4, none
    // of which has been accepted when step 2 is checked.
    const std::size_t forward = at + random() % (count - at);
    const std::span<const Value> listed = *steps[at].as_object()->find("premises")->as_array();
    Value::Array premises(listed.begin(), listed.end());
    premises[random() % premises.size()] = Value(step_id(forward));
    // Works on a copy and changes a single step. The outcome does not depend on whether the
    // original graph was accepted, because the bad premise is met before reachability is judged.
    Value::Array moved = steps;
    moved[at] = with(steps[at], "premises", Value(premises));
    // The steps before it pass with one tick each, and the failing step pays its own tick first.
    EXPECT_EQ(run_inspect(proof(moved, step_id(root))),
              (Outcome{"invalid_input: premise is missing or forward", at + 1}));
  }
}

TEST(GraphInspection, SummarisesTheGraphWithoutEvaluatingWitnesses) {
  // The matrix witness is not symmetric, which only the replay finds.
  const Value broken = with(MATRIX_STEP, "witness", rows({{"2", "1"}, {"0", "2"}}));
  const Value document = proof({broken, LDL_STEP}, "p");
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  Result<Value> graph = inspect(document, default_policy(), meter);
  ASSERT_TRUE(graph.ok());
  const Value expected = wire::Object{
      {"conclusion", "p"},
      {"declaredStatement", DEFINITE},
      {"steps",
       Value::Array{wire::Object{{"id", "m"}, {"premises", Value::Array{}}, {"rule", "rationalSymmetricMatrix"}},
                    wire::Object{{"id", "p"}, {"premises", texts({"m"})}, {"rule", "positiveByLdl"}}}}};
  EXPECT_EQ(*graph, expected);
  // One tick per step, then four for the declared statement.
  EXPECT_EQ(meter.used(), 6u);
  // One tick for the step and four for the entries, all of which are read before the two halves
  // are compared.
  EXPECT_EQ(run_replay(document), (Outcome{"invalid_input: matrix is not symmetric", 5}));
}

TEST(GraphInspection, ChecksTheDeclaredStatementAsAGoal) {
  const Value document = testing::proof({MATRIX_STEP, LDL_STEP}, "p", with(DEFINITE, "extra", Value("1")));
  // Both steps pass, and the statement's fields are checked before its entries are charged, so the
  // four ticks of a good statement are missing.
  EXPECT_EQ(run_inspect(document), (Outcome{"invalid_input: unexpected object fields", 2}));
  EXPECT_EQ(run_inspect(with(document, "statement", Value::Array{})), (Outcome{"invalid_input: expected a string", 2}));
}

TEST(Replay, EvaluatesEveryStepAsItIsRead) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  Result<Value> statement = replay(proof({MATRIX_STEP, LDL_STEP}, "p"), default_policy(), meter);
  ASSERT_TRUE(statement.ok());
  // A successful replay returns the proved statement, whereas the inspection returns a summary of
  // the steps.
  EXPECT_EQ(*statement, DEFINITE);
  // 1 + 4 for the matrix step, 1 + 18 for its LDL check.
  EXPECT_EQ(meter.used(), 24u);
}

TEST(Replay, StopsAtTheFirstFailingStep) {
  const Value bad_scalar = step("s", "rationalScalar", {}, "2/4");
  const Value unknown = step("x", "noSuchRule", {"s"}, Value());
  // The replay fails in the first step's witness, the inspection only at
  // the unknown rule of the second.
  EXPECT_EQ(run_replay(proof({bad_scalar, unknown}, "x")), (Outcome{"invalid_input: rational is not reduced", 2}));
  // The counts agree by different routes: the replay pays for one step and the scalar it reads,
  // the inspection for two steps and no witness. The message tells which check failed.
  EXPECT_EQ(run_inspect(proof({bad_scalar, unknown}, "x")), (Outcome{"unsupported: unknown proof rule", 2}));

  // A disallowed rule after a valid step: that step was evaluated, nothing
  // after the refused one is.
  const Value disabled = step("b", "wholeComplementBudgetShift", {"m", "s"}, Value());
  // This witness cannot be read as a rational, so the error would change if the replay went on
  // beyond the refused step.
  const Value later = step("z", "rationalScalar", {}, "x");
  const Value document = proof({MATRIX_STEP, step("s", "rationalScalar", {}, "1"), disabled, later}, "z");
  // The sum is 1 + 4 for the matrix, 1 + 1 for the scalar and 1 for the refused step.
  EXPECT_EQ(run_replay(document), (Outcome{"rejected: proof rule is disabled by the supplied policy", 8}));

  // Work runs out in the middle of the LDL check.
  wire::Policy tight = default_policy();
  // The matrix step takes 5 ticks and the second step's own tick makes 6, so 14 of the 18 for the
  // LDL check fit. The meter stops at the limit and does not run past it.
  tight.limits.work = 20;
  EXPECT_EQ(run_replay(proof({MATRIX_STEP, LDL_STEP}, "p"), tight),
            (Outcome{"resource_limit: aggregate verification budget exceeded", 20}));
  // Exactly the work needed is enough: the limit is inclusive.
  tight.limits.work = 24;
  EXPECT_EQ(run_replay(proof({MATRIX_STEP, LDL_STEP}, "p"), tight), (Outcome{"ok", 24}));
}

TEST(Replay, ConclusionMustBeTheDeclaredCheckedStatement) {
  // A matrix step alone reads in full but proves no proposition.
  const Value lone = proof({MATRIX_STEP}, "m");
  // The 5 ticks here are the step and its four matrix entries. The inspection below also shows 5,
  // but there the four are for the declared statement.
  EXPECT_EQ(run_replay(lone), (Outcome{"rejected: conclusion is not a checked proposition", 5}));
  EXPECT_EQ(run_inspect(lone), (Outcome{"ok", 5}));

  // Well formed but different from MATRIX in its last entry. The mismatch is found only after both
  // steps were evaluated, and the comparison adds nothing to the 24 ticks.
  const Value other = wire::Object{{"type", "positiveDefinite"}, {"matrix", rows({{"2", "1"}, {"1", "3"}})}};
  EXPECT_EQ(run_replay(testing::proof({MATRIX_STEP, LDL_STEP}, "p", other)),
            (Outcome{"rejected: declared statement differs from the checked result", 24}));
}

// ---- evaluation of single steps ----

arithmetic::Scalar scalar(const char* text) {
  // Uses a meter of its own, so building test data does not disturb the counts under test. The
  // text must be a valid canonical rational, as the result is taken without a check.
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return *meter.parse_scalar(Value(text));
}

// Calls evaluate directly, without the graph checks or a policy. Premises are positions in facts,
// so a test can pass combinations that the structural checks would refuse.
Outcome run_evaluate(std::string_view rule, std::vector<Position> premises, const Value& witness,
                     const std::vector<Fact>& facts = {}) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome(evaluate(rule, premises, witness, facts, meter), meter);
}

TEST(Evaluate, RulesWithoutPremisesReadTheirWitness) {
  // One long enough to exceed the dimension limit. The length is tested before any entry is read,
  // so it costs no ticks.
  const Value long_vector = Value::Array(25, Value("1"));
  // Holds the four fields of a quadratic problem and one field too many.
  const Value quadratic_extra = wire::Object{{"hessian", rows({{"2"}})},
                                             {"linear", texts({"-2"})},
                                             {"constraints", Value::Array{}},
                                             {"rhs", Value::Array{}},
                                             {"objective", texts({"1"})}};
  // Each scalar read costs one tick, the failing one included, while tests of type, length and
  // field names cost none. Hence the vector with a bad second entry stops at 2, the asymmetric
  // matrix is read in full for 4, and the matrix whose second row is no array stops at 2, after
  // its first row.
  const std::tuple<const char*, Value, Outcome> cases[] = {
      {"rationalVector", texts({"1", "-1/2"}), {"ok", 2}},
      {"rationalVector", Value::Array{}, {"invalid_input: dimension below required minimum", 0}},
      {"rationalVector", long_vector, {"resource_limit: dimension budget exceeded", 0}},
      {"rationalVector", Value("1"), {"invalid_input: expected an array", 0}},
      {"rationalVector", texts({"1", "x", "1"}), {"invalid_input: expected a canonical integer component", 2}},
      {"rationalScalar", Value("-3/7"), {"ok", 1}},
      {"rationalScalar", Value("2/4"), {"invalid_input: rational is not reduced", 1}},
      {"rationalScalar", Value(2), {"invalid_input: expected a string", 0}},
      {"rationalSymmetricMatrix", rows({{"1", "2"}, {"3", "1"}}), {"invalid_input: matrix is not symmetric", 4}},
      {"rationalSymmetricMatrix", rows({{"1", "2"}}), {"invalid_input: vector dimension mismatch", 0}},
      {"rationalSymmetricMatrix", Value::Array{texts({"1", "0"}), Value("2")}, {"invalid_input: expected an array", 2}},
      {"quadraticProblem", quadratic_extra, {"invalid_input: unexpected object fields", 0}},
      {"linearProgramProblem", Value(), {"invalid_input: unexpected object fields", 0}},
  };
  for (const auto& [rule, witness, expected] : cases)
    EXPECT_EQ(run_evaluate(rule, {}, witness), expected) << rule << " " << *canonical_bytes(witness);
}

TEST(Evaluate, FactsKeepWhatTheStepProved) {
  // One meter serves all the calls of this test except the last, so the expected counts are
  // running totals: 2 for the quadratic problem, 3 more for the program, 2 for the vector and 18
  // for the LDL check, 25 in all.
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Value quadratic = wire::Object{
      {"hessian", rows({{"2"}})}, {"linear", texts({"-2"})}, {"constraints", Value::Array{}}, {"rhs", Value::Array{}}};
  Result<Fact> problem = evaluate("quadraticProblem", {}, quadratic, {}, meter);
  ASSERT_TRUE(problem.ok());
  const Fact::Quadratic* held = problem->as<Fact::Quadratic>();
  ASSERT_NE(held, nullptr);
  // The addresses are compared, not the values: the fact refers to the caller's problem object,
  // which therefore has to outlive the fact.
  EXPECT_EQ(&held->original, &quadratic);
  EXPECT_EQ(arithmetic::write_matrix(held->hessian), rows({{"2"}}));
  EXPECT_EQ(arithmetic::write_vector(held->linear.objective), texts({"-2"}));
  EXPECT_EQ(meter.used(), 2u);

  const Value program =
      wire::Object{{"objective", texts({"1"})}, {"constraints", rows({{"3"}})}, {"rhs", texts({"3"})}};
  Result<Fact> program_fact = evaluate("linearProgramProblem", {}, program, {}, meter);
  ASSERT_TRUE(program_fact.ok());
  ASSERT_NE(program_fact->as<Fact::Program>(), nullptr);
  EXPECT_EQ(&program_fact->as<Fact::Program>()->original, &program);
  EXPECT_EQ(meter.used(), 5u);

  Result<Fact> vector = evaluate("rationalVector", {}, texts({"1/3", "0"}), {}, meter);
  ASSERT_NE(vector->as<Fact::Vector>(), nullptr);
  EXPECT_EQ(arithmetic::write_vector(vector->as<Fact::Vector>()->vector), texts({"1/3", "0"}));

  std::vector<Fact> facts;
  // The matrix premise is placed by hand at position 0. Its scalars come from the helper with its
  // own meter and do not count here.
  facts.emplace_back(Fact::Matrix{{{scalar("2"), scalar("1")}, {scalar("1"), scalar("2")}}});
  const std::vector<Position> premises{0};
  Result<Fact> statement = evaluate("positiveByLdl", premises, LDL, facts, meter);
  ASSERT_TRUE(statement.ok());
  ASSERT_NE(statement->as<Fact::Statement>(), nullptr);
  EXPECT_EQ(statement->as<Fact::Statement>()->value, DEFINITE);
  EXPECT_EQ(meter.used(), 25u);
  // The null witness lacks the expected fields, which is found before any arithmetic.
  EXPECT_EQ(run_evaluate("positiveByLdl", {0}, Value(), facts),
            (Outcome{"invalid_input: unexpected object fields", 0}));
}

TEST(Evaluate, EveryRegistryRuleHasItsArm) {
  // The tables are matched by index, so a rule added to one must be added to the other at the same
  // place. The size is asserted first, because the loop would otherwise index past the end of a
  // shorter ARMS.
  ASSERT_EQ(ARMS.size(), RULES.size());
  for (std::size_t i = 0; i < RULES.size(); ++i) EXPECT_EQ(ARMS[i].rule, RULES[i].name);
}

// A fact list built by hand, with the variants at the positions that the
// rules read, so that the guards and position tests can be reached.
class HandBuiltFacts : public ::testing::Test {
 protected:
  // Static because a quadratic fact refers to its problem object instead of owning it; a local
  // object would be gone before the fact is used.
  static const Value& problem_object() {
    static const Value object = wire::Object{{"hessian", rows({{"2"}})}};
    return object;
  }
  // Each call gives an equal fact, which lets a test place the same problem at two positions.
  static Fact quadratic() { return Fact::Quadratic{{}, {{scalar("2")}}, problem_object()}; }

  Outcome run(std::string_view rule, std::vector<Position> premises, const Value& witness = Value()) const {
    return run_evaluate(rule, std::move(premises), witness, facts);
  }

  // Each test runs on a new fixture object, so the list starts empty and the numbers beside the
  // entries are their positions.
  std::vector<Fact> facts;
};

const char* const INVALID_FACT = "invalid_input: proof premise does not carry the required fact";

TEST_F(HandBuiltFacts, PremisesOfAnotherVariantAreRefused) {
  facts.emplace_back(Fact::Vector{{scalar("1")}});  // 0
  facts.emplace_back(Fact::Kernel{0, {}});          // 1: its problem position holds a vector
  facts.emplace_back(Fact::Scalar{scalar("1")});    // 2
  // The refusals here cover a wrong variant, a missing premise, a premise too many, a scalar in
  // the second vector position and an unknown rule. All give the same error without a tick.
  EXPECT_EQ(run("positiveByLdl", {0}, LDL), (Outcome{INVALID_FACT, 0}));
  EXPECT_EQ(run("positiveByLdl", {}, LDL), (Outcome{INVALID_FACT, 0}));
  EXPECT_EQ(run("rationalScalar", {0}, Value("1")), (Outcome{INVALID_FACT, 0}));
  EXPECT_EQ(run("signedGramBlock", {0, 2, 2}), (Outcome{INVALID_FACT, 0}));
  EXPECT_EQ(run("noSuchRule", {}), (Outcome{INVALID_FACT, 0}));
  // A position stored in a premise fact leads to the wrong variant.
  EXPECT_EQ(run("positiveOnKernel", {1}, wire::Object{{"lower", Value::Array{}}, {"diagonal", Value::Array{}}}),
            (Outcome{INVALID_FACT, 0}));
}

TEST_F(HandBuiltFacts, QuadraticPremisesMustRestOnTheSameSteps) {
  facts.push_back(quadratic());                             // 0
  facts.push_back(quadratic());                             // 1: an equal problem of another step
  // The first number of a feasibility or kernel fact is the position of its problem. A positive
  // kernel names its kernel, and a stationary fact names its point and then its kernel.
  facts.emplace_back(Fact::Feasibility{0, {scalar("1")}});  // 2
  facts.emplace_back(Fact::Kernel{1, {{scalar("1")}}});     // 3
  facts.emplace_back(Fact::Kernel{0, {{scalar("1")}}});     // 4
  facts.emplace_back(Fact::PositiveKernel{4});              // 5
  facts.emplace_back(Fact::Feasibility{0, {scalar("1")}});  // 6: an equal point of another step
  facts.emplace_back(Fact::Stationary{6, 4});               // 7
  facts.emplace_back(Fact::Stationary{2, 3});               // 8
  facts.emplace_back(Fact::PositiveKernel{3});              // 9

  // The null witness comes first, then the positions.
  EXPECT_EQ(run("stationaryOnKernel", {2, 3}, wire::Object{}),
            (Outcome{"invalid_input: this rule has no witness fields", 0}));
  // The point rests on problem 0 and the kernel on problem 1. The two are equal in value, so only
  // a comparison of positions can tell them apart.
  EXPECT_EQ(run("stationaryOnKernel", {2, 3}), (Outcome{"rejected: stationarity premises name different problems", 0}));
  EXPECT_EQ(run("uniqueGlobalMinimum", {2, 5, 7}, Value::Array{}),
            (Outcome{"invalid_input: this rule has no witness fields", 0}));
  // Facts 5 and 7 agree on kernel 4, but 7 was made for point 6 and not for point 2.
  EXPECT_EQ(run("uniqueGlobalMinimum", {2, 5, 7}),
            (Outcome{"rejected: minimum premises use different points or kernels", 0}));
  // Here the point agrees and the kernels differ: fact 8 uses kernel 3 and fact 5 uses kernel 4.
  EXPECT_EQ(run("uniqueGlobalMinimum", {2, 5, 8}),
            (Outcome{"rejected: minimum premises use different points or kernels", 0}));
  // Facts 9 and 8 share kernel 3, and 8 uses point 2, so this test must let them through. What
  // happens afterwards is left open.
  EXPECT_NE(run("uniqueGlobalMinimum", {2, 9, 8}).text, "rejected: minimum premises use different points or kernels");
}

TEST_F(HandBuiltFacts, GramPremisesMustRestOnTheSameBlock) {
  const arithmetic::Matrix block{{scalar("1"), scalar("0")}, {scalar("0"), scalar("-1")}};
  facts.emplace_back(Fact::Vector{{scalar("1"), scalar("0")}});  // 0
  facts.emplace_back(Fact::Scalar{scalar("1")});                 // 1
  // The numbers after the block are the positions of the two vectors and of the coefficient.
  facts.emplace_back(Fact::Gram{block, 0, 0, 1});                // 2
  facts.emplace_back(Fact::Gram{block, 0, 0, 1});                // 3: an equal block of another step
  facts.emplace_back(Fact::GramWitness{3, scalar("1"), {scalar("0"), scalar("1")}});  // 4
  facts.emplace_back(Fact::Gram{block, 0, 0, 0});  // 5: its coefficient position holds a vector
  facts.emplace_back(Fact::GramWitness{5, scalar("1"), {scalar("0"), scalar("1")}});  // 6
  EXPECT_EQ(run("negativeQuadraticForm", {2, 4}, wire::Object{}),
            (Outcome{"invalid_input: this rule has no witness fields", 0}));
  // The witness at 4 was made for block 3, which equals block 2 but comes from another step.
  EXPECT_EQ(run("negativeQuadraticForm", {2, 4}),
            (Outcome{"rejected: negative form premises name different Gram blocks", 0}));
  // The witness at 6 does name block 5, so the position test passes and the refusal comes from the
  // coefficient, where a vector stands.
  EXPECT_EQ(run("negativeQuadraticForm", {5, 6}), (Outcome{INVALID_FACT, 0}));
  // This rule must not fail on the coefficient's variant, although it is given the same faulty
  // block.
  EXPECT_NE(run("explicitGramWitness", {5}).text, INVALID_FACT);
}

TEST_F(HandBuiltFacts, CoreShiftPremisesMustRestOnTheSameSteps) {
  const arithmetic::Matrix m{{scalar("1"), scalar("0")}, {scalar("0"), scalar("-1")}};
  facts.emplace_back(Fact::Matrix{m});               // 0
  facts.emplace_back(Fact::Scalar{scalar("4")});     // 1
  facts.emplace_back(Fact::Scalar{scalar("4")});     // 2: an equal shift of another step
  // The first number of a core is the position of its matrix. A core check names its core and then
  // its shift.
  facts.emplace_back(Fact::Core{0, {}, {}, {}});     // 3
  facts.emplace_back(Fact::CoreCheck{3, 1});         // 4
  facts.emplace_back(Fact::CoreCheck{3, 2});         // 5
  facts.emplace_back(Fact::CoreCheck{3, 1});         // 6
  facts.emplace_back(Fact::Scalar{scalar("-1/2")});  // 7
  facts.emplace_back(Fact::Scalar{scalar("0")});     // 8
  facts.emplace_back(Fact::CoreCheck{3, 8});         // 9

  EXPECT_EQ(run("spectralCoreShift", {4, 6}, wire::Object{}),
            (Outcome{"invalid_input: this rule has no witness fields", 0}));
  // Both checks rest on core 3, but one uses the shift at 1 and the other the shift at 2. Both
  // shifts are 4, so again the positions decide.
  EXPECT_EQ(run("spectralCoreShift", {4, 5}),
            (Outcome{"rejected: spectral premises use different projectors or shifts", 0}));
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const auto lower_bound_of = [&](std::vector<Position> premises) {
    Result<Fact> shifted = evaluate("spectralCoreShift", premises, Value(), facts, meter);
    // A fatal assertion returns without a value and so cannot be used in a lambda that returns
    // one; hence the non-fatal forms.
    EXPECT_TRUE(shifted.ok());
    EXPECT_NE(shifted->as<Fact::Statement>(), nullptr);
    return shifted->as<Fact::Statement>()->value;
  };
  const Value matrix = rows({{"1", "0"}, {"0", "-1"}});
  // The bound is the negated shift: a shift of 4 gives -4, and the matrix is the one that the core
  // names.
  EXPECT_EQ(lower_bound_of({4, 6}),
            Value(wire::Object{{"type", "matrixLowerBound"}, {"matrix", matrix}, {"lowerBound", "-4"}}));
  // One check may fill both positions. A shift of zero must give "0" and not "-0".
  EXPECT_EQ(lower_bound_of({9, 9}),
            Value(wire::Object{{"type", "matrixLowerBound"}, {"matrix", matrix}, {"lowerBound", "0"}}));
  // Neither call charged a tick, as the rule only combines what the facts already hold.
  EXPECT_EQ(meter.used(), 0u);

  // A negative shift fails before anything of the witness is read.
  for (const char* rule : {"wholeComplementLeakage", "shiftedCorePsd"}) {
    // The witness is a number, which would be an error of its own, so the message shows that the
    // sign of the shift is tested first.
    EXPECT_EQ(run(rule, {3, 7}, Value(7)), (Outcome{"rejected: spectral shift must be nonnegative", 0})) << rule;
    // Position 0 holds a matrix where a shift is needed, and this too is refused before the
    // witness.
    EXPECT_EQ(run(rule, {3, 0}, Value(7)), (Outcome{INVALID_FACT, 0})) << rule;
  }
}

}  // namespace
}  // namespace quorvatrine::verifier::rules
