// Conditional derivations: the default policy and the registry byte for byte,
// the worked receipts, the phases and messages of every check in order, the
// ticks of each rule and the budgets of steps and retained atoms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::conditional {
namespace {

using namespace testing;

// Policies, sequents and proofs are built as JSON values, encoded canonically and sent through the
// whole conditional verifier, whose receipt or failure is then compared as one text. Failure texts
// carry the phase, so the tables also pin which document is blamed and which of several errors is
// met first. The constants A, B and SMALL serve as hypotheses throughout, and LDL_PROOF is the
// closed proof that gets embedded in a step. A few tests go below the full run and call the atom
// set, the replay or the index helpers directly, in order to count ticks or reach limits
// precisely.
std::string fixture(const std::string& name) { return read_file("fixtures/" + name); }

// A receipt fixture holds a placeholder for the verifier source digest,
// which changes with every edit of the verifier.
std::string expected_receipt(const std::string& name) {
  std::string text = fixture("conditional/" + name + "-receipt.json");
  const std::string placeholder = "@VERIFIER_SOURCE_SHA256@";
  const std::size_t at = text.find(placeholder);
  EXPECT_NE(at, std::string::npos);
  // Only the first placeholder is filled in. If there is none, the expectation above has recorded
  // the failure and replace throws, because npos lies beyond the end of the text.
  return text.replace(at, placeholder.size(), verifier_digest());
}

// The value must be encodable. The canonical text ends in a newline, so an empty array prints as
// "[]" and a line break, and the expected texts below include it.
std::string document(const Value& value) { return *canonical_bytes(value); }

// ---- documents ----

Value lower(Value matrix, const char* bound) {
  return wire::Object{{"type", "matrixLowerBound"}, {"matrix", std::move(matrix)}, {"lowerBound", bound}};
}
Value definite(Value matrix) { return wire::Object{{"type", "positiveDefinite"}, {"matrix", std::move(matrix)}}; }

// The antecedents keep their order here. Steps refer to them by position, and the receipt reports
// those same positions.
Value sequent(Value::Array antecedents, Value consequent) {
  return wire::Object{{"format", GOAL}, {"antecedents", std::move(antecedents)}, {"consequent", std::move(consequent)}};
}

Value conditional_proof(Value::Array steps) { return wire::Object{{"format", PROOF}, {"steps", std::move(steps)}}; }

// The hypothesis is a position in the sequent's antecedents, not in the policy's assumptions. It
// is a Value rather than a number so that the tests can pass negative, oversized or missing-type
// references.
Value assume(Value hypothesis) { return wire::Object{{"rule", "assume"}, {"hypothesis", std::move(hypothesis)}}; }
// Left and right are positions of earlier steps and may be equal, in which case a bound is added
// to itself.
Value add(Value left, Value right) {
  return wire::Object{{"rule", "addLowerBounds"}, {"left", std::move(left)}, {"right", std::move(right)}};
}
Value weaken(Value premise, const char* bound) {
  return wire::Object{{"rule", "weakenLowerBound"}, {"premise", std::move(premise)}, {"lowerBound", bound}};
}
Value positive(Value premise) {
  return wire::Object{{"rule", "positiveFromLowerBound"}, {"premise", std::move(premise)}};
}
// The embedded proof travels as a string holding its canonical bytes, not as a nested object; a
// nested object is refused with "expected a string".
Value closed_replay(Value text) { return wire::Object{{"rule", "closedReplay"}, {"proof", std::move(text)}}; }

// The default closed policy with some limits changed.
Value closed_policy(std::initializer_list<std::pair<std::string_view, std::size_t>> changes = {}) {
  // The limits are rebuilt from the default's own members, so their order and number stay as they
  // were. A key in changes that matches no member has no effect, so a misspelt name would leave
  // the default limit in force.
  const Value policy = wire::default_policy();
  wire::Object limits;
  for (const wire::Member& member : *policy.as_object()->find("limits")->as_object()) {
    Value value = member.value;
    for (const auto& [key, limit] : changes)
      if (member.key == key) value = Value(limit);
    limits.insert(member.key, std::move(value));
  }
  return with(policy, "limits", Value(std::move(limits)));
}

Value all_rules() {
  Value::Array names;
  // Names are taken from the registry's table, so the tests' usual policy allows a newly added
  // rule without an edit here.
  for (const RuleRow& row : RULES) names.emplace_back(row.name);
  return names;
}

// The default arguments give an otherwise permissive policy, so a test changes just the part it is
// about. The closed policy governs the embedded proofs and also supplies the limits for the whole
// conditional run.
Value policy(Value::Array assumptions, Value closed = closed_policy(), Value allowed = all_rules()) {
  return wire::Object{{"format", POLICY},
                      {"allowedAssumptions", std::move(assumptions)},
                      {"allowedRules", std::move(allowed)},
                      {"closedPolicy", std::move(closed)}};
}

// MATRIX is L D L^T for L with rows 1, 0 and 1/2, 1 and D = diag(2, 3/2): the last entry is 2 *
// 1/4 + 3/2 = 2. LDL_PROOF states exactly this factorisation. The constants below are initialised
// in the order written, so each must stand after those it uses.
const Value MATRIX = rows({{"2", "1"}, {"1", "2"}});
const Value IDENTITY = rows({{"1", "0"}, {"0", "1"}});
const Value A = lower(MATRIX, "1");
const Value B = lower(IDENTITY, "1/2");
// Order one, unlike A and B, so adding it to either of them fails on dimensions.
const Value SMALL = lower(rows({{"1"}}), "1");

// The closed proof of positiveDefinite(MATRIX) by an LDL witness, 24 ticks.
const Value LDL_PROOF =
    proof({step("m", "rationalSymmetricMatrix", {}, MATRIX),
           step("p", "positiveByLdl", {"m"},
                wire::Object{{"lower", rows({{"1", "0"}, {"1/2", "1"}})}, {"diagonal", texts({"2", "3/2"})}})},
          "p", definite(MATRIX));

// "phase status: message", or "ok".
std::string failure(const Result<Value>& result) {
  if (result.ok()) return "ok";
  // The phase comes first because the same message can arise in several documents; "duplicate
  // typed hypothesis", for one, occurs in both policy and goal.
  return std::string(result.error().phase()) + " " + status_and_message(result);
}

// The proof comes first, then the sequent, then the policy. All three are passed as values, so a
// test of non-canonical bytes has to call verify_conditional itself.
Result<Value> run(const Value& proof_document, const Value& sequent_document, const Value& policy_document) {
  return verify_conditional(document(proof_document), document(sequent_document), document(policy_document));
}

std::string bytes_of(const Result<Value>& receipt) {
  // The message is evaluated only when the expectation fails, so error() is not called on a good
  // receipt. A failed one yields an empty string, which lets the caller's comparison fail as well
  // instead of dereferencing an error.
  EXPECT_TRUE(receipt.ok()) << debug_text(receipt.error());
  return receipt.ok() ? document(*receipt) : std::string();
}

// ---- the printed documents ----

TEST(ConditionalPolicy, DefaultByteForByte) {
  EXPECT_EQ(document(default_conditional_policy()), fixture("conditional/policy.json"));
  const Value parsed = *wire::parse(fixture("conditional/policy.json"), wire::Limits::DEFAULT);
  const Result<Settings> settings = Settings::parse(parsed);
  // An assertion and not an expectation, because the lines below dereference the settings.
  ASSERT_TRUE(settings.ok()) << debug_text(settings.error());
  EXPECT_EQ(settings->closed.limits, wire::Limits::DEFAULT);
  // Five rules are allowed but no assumption is, so under the default policy a sequent with any
  // antecedent is refused.
  EXPECT_EQ(settings->allowed.size(), 5u);
  EXPECT_TRUE(settings->assumptions.empty());
}

TEST(ConditionalRegistry, DocumentAndDigestByteForByte) {
  const std::string bytes = fixture("conditional/registry.json");
  EXPECT_EQ(document(registry()), bytes);
  // The registry is pinned three ways: its text, the digest of that text and the digest as a
  // literal. A change to the registry therefore needs both the fixture and the literal updated,
  // and receipts carrying the old digest no longer match.
  EXPECT_EQ(*registry_digest(), digest(bytes));
  EXPECT_EQ(*registry_digest(), "f85c4aa2914e94f8c6b8a2a6d2bb701bc77bcdfffcc35f6a1b9798e7c6e450ab");
}

// ---- worked examples ----

TEST(ConditionalWorkedExamples, EstablishedAndConditionalReceiptsByteForByte) {
  // The first example runs under the default policy, which allows no hypotheses. The second has
  // hypotheses and so needs a policy file that authorises them.
  const std::pair<const char*, const char*> examples[] = {{"established", "policy"},
                                                          {"conditional", "authorising-policy"}};
  for (const auto& [name, policy_file] : examples) {
    const std::string prefix = std::string("conditional/") + name;
    const Result<Value> receipt = verify_conditional(fixture(prefix + "-proof.json"), fixture(prefix + "-sequent.json"),
                                                     fixture(std::string("conditional/") + policy_file + ".json"));
    EXPECT_EQ(bytes_of(receipt), expected_receipt(name)) << name;
  }
}

// The established example: 4 ticks for the consequent, 1 for the step, 24
// for the embedded closed replay and 4 for its statement's atom check.
TEST(ConditionalWorkedExamples, EstablishedWorkIsTheSumOfItsChecks) {
  // Neither the sequent nor the policy holds a hypothesis, so nothing is charged for atom sets.
  // That leaves the four parts of the sum, 33 ticks in all.
  const Value goal = sequent({}, definite(MATRIX));
  const Result<Value> receipt = run(conditional_proof({closed_replay(document(LDL_PROOF))}), goal, policy({}));
  ASSERT_TRUE(receipt.ok()) << debug_text(receipt.error());
  EXPECT_EQ(*receipt->as_object()->find("work"), Value(4 + 1 + 24 + 4));
  // With no hypothesis used the status is "established"; a receipt that rests on antecedents says
  // "conditional" instead.
  EXPECT_EQ(*receipt->as_object()->find("status"), Value("established"));
  // A second verification reads the same registry digest.
  const Result<Value> again = run(conditional_proof({closed_replay(document(LDL_PROOF))}), goal, policy({}));
  EXPECT_EQ(*again->as_object()->find("registrySha256"), *receipt->as_object()->find("registrySha256"));
}

// ---- policy and sequent ----

TEST(ConditionalPolicy, ChecksInOrder) {
  // The proof and sequent are valid whenever the policy authorises A, so any failure in the table
  // is due to the policy.
  const Value proof_document = conditional_proof({assume(0)});
  const Value goal = sequent({A}, A);
  // The list mixes one ordinary rule with two filter rules, so it shows that a filter rule is
  // refused even beside rules that are permitted.
  const Value with_filter =
      with(closed_policy(), "allowedRules",
           Value::Array{"positiveByLdl", "positiveRealFilterOptimum", "positiveRealFilterProblem"});
  // The order pinned here is fields, format, closed policy, rules, assumptions. Several cases
  // carry two errors at once to show it: with an unknown format and a closed policy that is a
  // number, the format is reported.
  const std::tuple<const char*, Value, std::string> cases[] = {
      {"accepted", policy({A}), "ok"},
      {"extra key", with(policy({A}), "limits", Value()), "policy invalid_input: unexpected object fields"},
      {"no closed policy", with(policy({A}), "closedPolicy", std::nullopt),
       "policy invalid_input: unexpected object fields"},
      {"format not a text", with(policy({A}), "format", Value(1)), "policy invalid_input: expected a string"},
      {"format of the closed policy", with(policy({A}), "format", Value(wire::POLICY_FORMAT)),
       "policy unsupported: unknown conditional wire format"},
      {"format before closed policy", with(with(policy({A}), "format", Value("x")), "closedPolicy", Value(1)),
       "policy unsupported: unknown conditional wire format"},
      {"closed policy not an object", policy({A}, "x"), "policy invalid_input: unexpected object fields"},
      {"closed policy with assumptions", policy({A}, with(closed_policy(), "allowedAssumptions", Value::Array{A})),
       "policy unsupported: this registry admits closed proofs only"},
      {"closed policy limit zero", policy({A}, closed_policy({{"maxWork", 0}})),
       "policy invalid_input: policy limit outside the supported range"},
      {"closed policy allowing a filter rule", policy({A}, with_filter),
       "policy unsupported: filter rules require standalone closed replay"},
      {"closed policy before rules", policy({A}, with_filter, "x"),
       "policy unsupported: filter rules require standalone closed replay"},
      {"rules not an array", policy({A}, closed_policy(), "assume"), "policy invalid_input: expected an array"},
      {"rule not a text", policy({A}, closed_policy(), Value::Array{Value(1)}),
       "policy invalid_input: expected a string"},
      {"unknown rule", policy({A}, closed_policy(), Value::Array{"Assume"}),
       "policy unsupported: unknown conditional rule"},
      {"repeated rule", policy({A}, closed_policy(), Value::Array{"assume", "closedReplay", "assume"}),
       "policy invalid_input: duplicate conditional rule in policy"},
      {"rules before assumptions",
       wire::Object{{"format", POLICY},
                    {"allowedAssumptions", "x"},
                    {"allowedRules", Value::Array{"x"}},
                    {"closedPolicy", closed_policy()}},
       "policy unsupported: unknown conditional rule"},
      {"assumptions not an array", with(policy({A}), "allowedAssumptions", Value("x")),
       "policy invalid_input: expected an array"},
      {"assumption repeated", policy({A, B, A}), "policy invalid_input: duplicate typed hypothesis"},
      {"assumption a filter goal",
       policy({wire::Object{{"type", "positiveRealFilterOptimum"}, {"problemSha256", "x"}, {"value", "1"}}}),
       "policy unsupported: filter goals are not conditional atoms"},
      {"assumption of no known type", policy({with(A, "type", Value("lowerBound"))}),
       "policy unsupported: unknown goal proposition"},
      {"assumption malformed", policy({with(A, "matrix", rows({{"1", "2"}, {"3", "4"}}))}),
       "policy invalid_input: matrix is not symmetric"},
      {"assumption not an object", policy({Value(1)}), "policy invalid_input: expected a string"},
  };
  for (const auto& [name, policy_document, expected] : cases)
    EXPECT_EQ(failure(run(proof_document, goal, policy_document)), expected) << name;
  // The encoded policy already ends in one newline. A second one leaves the JSON unchanged in
  // meaning but not in bytes, and the bytes are what the receipt's digest covers.
  EXPECT_EQ(failure(verify_conditional(document(proof_document), document(goal), document(policy({A})) + "\n")),
            "policy invalid_input: wire input is not canonical JSON");
}

TEST(ConditionalPolicy, AtMost64HypothesesCountedBeforeAnyIsChecked) {
  Value::Array atoms;
  // The atoms are one-by-one matrices with the entries 1 to 65. They are all different, so the
  // duplicate check cannot fire before the count does.
  for (int k = 1; k <= 65; ++k) atoms.push_back(definite(Value::Array{texts({std::to_string(k).c_str()})}));
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Result<AtomSet> full = atom_set(std::span<const Value>(atoms).first(64), meter);
  ASSERT_TRUE(full.ok()) << debug_text(full.error());
  EXPECT_EQ(full->size(), 64u);
  // An atom of order one costs one tick, as its single entry is checked.
  EXPECT_EQ(meter.used(), 64u);
  arithmetic::Arithmetic fresh(wire::Limits::DEFAULT);
  EXPECT_EQ(status_and_message(atom_set(atoms, fresh)), "resource_limit: hypothesis count exceeds limit");
  // Zero ticks prove that the 65th atom was noticed from the length of the array, before work was
  // spent on the first.
  EXPECT_EQ(fresh.used(), 0u);
  EXPECT_EQ(failure(run(conditional_proof({assume(0)}), sequent({}, A), policy(atoms))),
            "policy resource_limit: hypothesis count exceeds limit");
}

TEST(Sequent, ChecksInOrder) {
  // One step that assumes antecedent 0 serves all cases. In the first, antecedent 0 is B, so the
  // consequent has to be B as well.
  const Value proof_document = conditional_proof({assume(0)});
  const Value authorising = policy({A, B});
  // A sequent may list a subset of the authorised hypotheses in any order. With no antecedents the
  // goal phase passes and the replay fails on the missing hypothesis. The last case shows that the
  // byte budget of the supplied policy applies to the sequent: the policy text is itself longer
  // than 100 bytes and is still accepted.
  const std::tuple<const char*, Value, Value, std::string> cases[] = {
      {"antecedents in another order", sequent({B, A}, B), authorising, "ok"},
      {"no antecedent under the default policy", sequent({}, A), policy({}),
       "replay rejected: hypothesis is absent from external sequent"},
      {"an antecedent under the default policy", sequent({A}, A), policy({}),
       "goal rejected: sequent contains unauthorized hypotheses"},
      {"an antecedent not authorised", sequent({A, SMALL}, A), authorising,
       "goal rejected: sequent contains unauthorized hypotheses"},
      {"antecedent repeated", sequent({A, A}, A), authorising, "goal invalid_input: duplicate typed hypothesis"},
      {"antecedent a filter goal", sequent({wire::Object{{"type", "positiveRealFilterBoundsV1"}}}, A), authorising,
       "goal unsupported: filter goals are not conditional atoms"},
      {"65 antecedents", sequent(Value::Array(65, A), A), authorising,
       "goal resource_limit: hypothesis count exceeds limit"},
      {"consequent a filter goal", sequent({A}, wire::Object{{"type", "positiveRealFilterOptimum"}}), authorising,
       "goal unsupported: filter goals are not conditional atoms"},
      {"consequent of no known type", sequent({A}, with(A, "type", Value("matrixUpperBound"))), authorising,
       "goal unsupported: unknown goal proposition"},
      {"antecedents before consequent", sequent({A, SMALL}, Value()), authorising,
       "goal rejected: sequent contains unauthorized hypotheses"},
      {"antecedents not an array", with(sequent({A}, A), "antecedents", Value(A)), authorising,
       "goal invalid_input: expected an array"},
      {"format of a closed goal", with(sequent({A}, A), "format", Value("talvene-quorvatrine/proof-v1")), authorising,
       "goal unsupported: unknown conditional wire format"},
      {"extra key", with(sequent({A}, A), "statement", Value(A)), authorising,
       "goal invalid_input: unexpected object fields"},
      {"sequent over the closed policy's byte budget", sequent({A}, A),
       policy({A}, closed_policy({{"maxWireBytes", 100}})), "goal resource_limit: wire byte budget exceeded"},
  };
  for (const auto& [name, sequent_document, policy_document, expected] : cases)
    EXPECT_EQ(failure(run(proof_document, sequent_document, policy_document)), expected) << name;
}

// ---- replay ----

// Antecedents A, B (order 2) and SMALL (order 1), all authorised.
Result<Value> derive(Value::Array steps, const Value& consequent, const Value& closed = closed_policy()) {
  // SMALL is an antecedent in each of these runs although most proofs leave it out. An unused
  // antecedent is no error; it is just absent from the reported indices.
  return run(conditional_proof(std::move(steps)), sequent({A, B, SMALL}, consequent), policy({A, B, SMALL}, closed));
}

// Success and failure are folded into one text, so a single column of the table can expect either
// a list of indices or a message.
std::string indices_of(const Result<Value>& receipt) {
  if (!receipt.ok()) return failure(receipt);
  return document(*receipt->as_object()->find("usedAntecedentIndices"));
}

TEST(ConditionalReplay, RulesAndTheirFailures) {
  // MATRIX added to itself, with the bound 1 + 1 = 2.
  const Value doubled = lower(rows({{"4", "2"}, {"2", "4"}}), "2");
  // MATRIX plus IDENTITY, with the bound 1 + 1/2 = 3/2. Adding in either order must give this same
  // atom.
  const Value summed = lower(rows({{"3", "1"}, {"1", "3"}}), "3/2");
  const std::string ldl = document(LDL_PROOF);
  const std::string none = "[]\n";
  // Canonical JSON puts each array element on its own line, indented by two spaces.
  const std::string first = "[\n  0\n]\n";
  // The last step is the root, and its atom must equal the consequent exactly, even where a
  // smaller bound would follow from it. Each earlier step must be reachable from the root, and a
  // reference must point to a strictly earlier step. Indices come out in antecedent order, not
  // step order: assuming 1 and then 0 still reports 0, 1. A closed replay contributes none.
  const std::tuple<const char*, Value::Array, Value, std::string> cases[] = {
      {"assume", {assume(0)}, A, first},
      {"assume another antecedent", {assume(2)}, SMALL, "[\n  2\n]\n"},
      {"add a step to itself", {assume(0), add(0, 0)}, doubled, first},
      {"add two antecedents", {assume(0), assume(1), add(0, 1)}, summed, "[\n  0,\n  1\n]\n"},
      {"add in the other order", {assume(1), assume(0), add(0, 1)}, summed, "[\n  0,\n  1\n]\n"},
      {"weaken to the same bound", {assume(0), weaken(0, "1")}, A, first},
      {"weaken to a smaller bound", {assume(0), weaken(0, "-3/2")}, lower(MATRIX, "-3/2"), first},
      {"positive from a bound", {assume(1), positive(0)}, definite(IDENTITY), "[\n  1\n]\n"},
      {"closed replay", {closed_replay(ldl)}, definite(MATRIX), none},
      {"closed replay of a polynomial",
       {closed_replay(document(
           proof({step("p", "rationalPolynomial", {}, texts({"1", "-2", "1"})),
                  step("s", "sumOfSquares", {"p"}, wire::Object{{"squares", Value::Array{texts({"-1", "1"})}}})},
                 "s", wire::Object{{"type", "polynomialNonnegative"}, {"coefficients", texts({"1", "-2", "1"})}})))},
       wire::Object{{"type", "polynomialNonnegative"}, {"coefficients", texts({"1", "-2", "1"})}},
       none},
      {"two unreachable antecedents",
       {assume(0), assume(1)},
       B,
       "replay rejected: conditional proof contains unreachable steps"},
      {"weaken to a larger bound",
       {assume(0), weaken(0, "3/2")},
       lower(MATRIX, "3/2"),
       "replay rejected: cannot strengthen a lower bound"},
      {"positive from a zero bound",
       {assume(0), weaken(0, "0"), positive(1)},
       definite(MATRIX),
       "replay rejected: strictly positive lower bound required"},
      {"positive from a negative bound",
       {assume(0), weaken(0, "-1"), positive(1)},
       definite(MATRIX),
       "replay rejected: strictly positive lower bound required"},
      {"add of different orders",
       {assume(0), assume(2), add(0, 1)},
       A,
       "replay rejected: lower bounds have different dimensions"},
      {"inference on a definiteness atom",
       {closed_replay(ldl), positive(0)},
       definite(MATRIX),
       "replay rejected: inference requires a matrix lower bound"},
      {"reference to the step itself",
       {assume(0), add(0, 1)},
       A,
       "replay invalid_input: premise is missing or forward"},
      {"reference to a later step",
       {weaken(1, "1"), assume(0)},
       A,
       "replay invalid_input: premise is missing or forward"},
      {"reference as text", {assume(0), positive("0")}, A, "replay invalid_input: expected a nonnegative index"},
      {"hypothesis beyond the antecedents",
       {assume(3)},
       A,
       "replay rejected: hypothesis is absent from external sequent"},
      {"hypothesis negative", {assume(-1)}, A, "replay invalid_input: expected a nonnegative index"},
      {"hypothesis of 33 bits", {assume(std::int64_t{1} << 32)}, A, "replay invalid_input: index exceeds 32 bits"},
      {"root differs in one entry",
       {assume(0), add(0, 0)},
       lower(rows({{"4", "2"}, {"2", "5"}}), "2"),
       "replay rejected: independent consequent mismatch"},
      {"root differs in its bound",
       {assume(0)},
       lower(MATRIX, "1/2"),
       "replay rejected: independent consequent mismatch"},
      {"unknown rule",
       {wire::Object{{"rule", "assumes"}, {"hypothesis", 0}}},
       A,
       "replay unsupported: unknown conditional rule"},
      {"rule not a text", {wire::Object{{"rule", 0}, {"hypothesis", 0}}}, A, "replay invalid_input: expected a string"},
      {"step without a rule", {wire::Object{{"hypothesis", 0}}}, A, "replay invalid_input: expected a string"},
      {"step not an object", {Value("assume")}, A, "replay invalid_input: expected a string"},
      {"step with an extra key",
       {with(assume(0), "premise", Value(0))},
       A,
       "replay invalid_input: unexpected object fields"},
      {"step with the keys of another rule",
       {wire::Object{{"rule", "assume"}, {"premise", 0}}},
       A,
       "replay invalid_input: unexpected object fields"},
      {"embedded proof not a text",
       {closed_replay(LDL_PROOF)},
       definite(MATRIX),
       "replay invalid_input: expected a string"},
      {"embedded proof not canonical",
       {closed_replay(ldl + "\n")},
       definite(MATRIX),
       "replay invalid_input: wire input is not canonical JSON"},
      {"embedded proof without steps",
       {closed_replay("{}\n")},
       definite(MATRIX),
       "replay invalid_input: expected an array"},
      {"embedded proof with its own failure",
       {closed_replay(document(with(LDL_PROOF, "statement", definite(IDENTITY))))},
       definite(MATRIX),
       "replay rejected: declared statement differs from the checked result"},
      {"embedded proof of another format",
       {closed_replay(document(with(LDL_PROOF, "format", Value("x"))))},
       definite(MATRIX),
       "replay unsupported: unknown proof format"},
  };
  for (const auto& [name, steps, consequent, expected] : cases)
    EXPECT_EQ(indices_of(derive(steps, consequent)), expected) << name;

  // The embedded replay runs under the embedded closed policy.
  const Value only_matrices = with(closed_policy(), "allowedRules", Value::Array{"rationalSymmetricMatrix"});
  // Two policies are in play: the conditional one still allows closedReplay, while the closed one
  // lacks positiveByLdl. The failure is therefore raised inside the embedded proof and reported
  // under the phase "replay".
  EXPECT_EQ(failure(derive({closed_replay(ldl)}, definite(MATRIX), only_matrices)),
            "replay rejected: proof rule is disabled by the supplied policy");
}

TEST(ConditionalReplay, ProofDocumentChecksInOrder) {
  // Errors in the structure of a proof document belong to the phase "replay". An empty list of
  // steps is refused outright, since it would have no root.
  const std::tuple<const char*, Value, std::string> cases[] = {
      {"format not a text", with(conditional_proof({assume(0)}), "format", Value(1)),
       "replay invalid_input: expected a string"},
      {"format of a closed proof", with(conditional_proof({assume(0)}), "format", Value(rules::PROOF_FORMAT)),
       "replay unsupported: unknown conditional wire format"},
      {"extra key", with(conditional_proof({assume(0)}), "conclusion", Value(0)),
       "replay invalid_input: unexpected object fields"},
      {"steps not an array", with(conditional_proof({}), "steps", Value(A)), "replay invalid_input: expected an array"},
      {"no steps", conditional_proof({}), "replay invalid_input: empty conditional proof"},
  };
  for (const auto& [name, proof_document, expected] : cases)
    EXPECT_EQ(failure(run(proof_document, sequent({A}, A), policy({A}))), expected) << name;
  // A proof whose bytes are not canonical fails in the phase "proof", before any replay. The
  // sequent and the policy make no such distinction: their byte errors and structural errors share
  // one phase each.
  EXPECT_EQ(failure(verify_conditional(document(conditional_proof({assume(0)})) + " ", document(sequent({A}, A)),
                                       document(policy({A})))),
            "proof invalid_input: wire input is not canonical JSON");
}

TEST(ConditionalReplay, DisabledRuleRefusedBeforeItsKeys) {
  // Three questions are asked of a step in turn: whether the rule is known, whether the policy
  // allows it, and whether its keys are right. The first case has a wrong key and a disabled rule
  // and reports the rule; "weaken" is in no list and is reported as unknown, not as disabled.
  const Value only_assume = policy({A}, closed_policy(), Value::Array{"assume"});
  const std::tuple<Value, std::string> cases[] = {
      {wire::Object{{"rule", "weakenLowerBound"}, {"bogus", Value()}},
       "replay rejected: conditional rule disabled by policy"},
      {wire::Object{{"rule", "closedReplay"}}, "replay rejected: conditional rule disabled by policy"},
      {wire::Object{{"rule", "weaken"}}, "replay unsupported: unknown conditional rule"},
  };
  for (const auto& [step_value, expected] : cases)
    EXPECT_EQ(failure(run(conditional_proof({assume(0), step_value}), sequent({A}, A), only_assume)), expected);
  // A policy with an empty rule list is itself valid. It fails no earlier than the first step of
  // the replay.
  EXPECT_EQ(failure(run(conditional_proof({assume(0)}), sequent({A}, A), policy({A}, closed_policy(), Value::Array{}))),
            "replay rejected: conditional rule disabled by policy");
}

// The ticks of a replay alone, the sequent antecedents A, B and SMALL.
std::pair<std::string, std::size_t> replay_ticks(Value::Array steps, const Value& closed = closed_policy()) {
  const Value policy_value = policy({A, B, SMALL}, closed);
  // The policy is parsed before the meter below exists, and the antecedents are passed in without
  // being checked, so neither adds to the ticks returned.
  const Settings settings = *Settings::parse(policy_value);
  arithmetic::Arithmetic meter(settings.closed.limits);
  const Value antecedents = Value::Array{A, B, SMALL};
  const Value proof_document = conditional_proof(std::move(steps));
  // Calls the replay directly, so no consequent is compared and a proof may end in any atom.
  const Result<Node> root = replay(proof_document, *antecedents.as_array(), settings, meter);
  return {status_and_message(root), meter.used()};
}

TEST(ConditionalReplay, TicksOfEachRule) {
  using Ticks = std::pair<std::string, std::size_t>;
  // Per step: 1, the rule's own ticks, then its atom check (order n = 2).
  EXPECT_EQ(replay_ticks({assume(0)}), (Ticks{"ok", 1 + 0 + 5}));
  // The rule's 15 ticks are two matrices read at 4 each and a sum of 4, plus two bounds and their
  // sum. With 6 for the first step, 1 for this one and 5 for checking the new atom, the total is
  // 27.
  EXPECT_EQ(replay_ticks({assume(0), add(0, 0)}), (Ticks{"ok", 6 + 1 + (3 * 4 + 3) + (4 + 1)}));
  // Two ticks for the old and the new bound. The matrix is carried over without arithmetic, but
  // the new atom is still checked in full, giving 14 in all.
  EXPECT_EQ(replay_ticks({assume(0), weaken(0, "1/2")}), (Ticks{"ok", 6 + 1 + 2 + (4 + 1)}));
  // One tick reads the bound. The resulting atom has no bound of its own, so its check costs 4
  // rather than 5 and the total is 12.
  EXPECT_EQ(replay_ticks({assume(0), positive(0)}), (Ticks{"ok", 6 + 1 + 1 + 4}));
  // The embedded proof's 24 ticks go to the same meter as the step, and its statement is then
  // checked as an atom of order two.
  EXPECT_EQ(replay_ticks({closed_replay(document(LDL_PROOF))}), (Ticks{"ok", 1 + 24 + 4}));
  // A failing step stops counting where it fails: both bounds and both
  // matrices are read before the orders are compared.
  EXPECT_EQ(replay_ticks({assume(0), assume(2), add(0, 1)}),
            (Ticks{"rejected: lower bounds have different dimensions", 6 + 3 + 1 + 2 + 4 + 1}));
}

TEST(ConditionalReplay, StepsOfEmbeddedProofsShareTheStepBudget) {
  const std::string ldl = document(LDL_PROOF);
  // 63 steps, the first replaying a closed proof of 2: 65 in all, refused at
  // that step before the embedded proof is replayed.
  Value::Array steps{closed_replay(ldl)};
  for (std::size_t i = 1; i < 63; ++i) steps.push_back(assume(0));
  // The one tick is the charge for the first step itself; the embedded proof's two steps are
  // counted before any of its 24 ticks are spent.
  EXPECT_EQ(replay_ticks(steps),
            (std::pair<std::string, std::size_t>{"resource_limit: conditional step budget exceeded", 1}));
  steps.push_back(assume(0));
  steps.push_back(assume(0));
  // Now the conditional proof alone has 65 steps, which is refused before the first is charged,
  // hence zero ticks.
  EXPECT_EQ(replay_ticks(steps),
            (std::pair<std::string, std::size_t>{"resource_limit: conditional step budget exceeded", 0}));
  // Exactly "maxSteps" is allowed.
  EXPECT_EQ(failure(derive({closed_replay(ldl)}, definite(MATRIX), closed_policy({{"maxSteps", 3}}))), "ok");
  // One conditional step and two embedded ones need three, so a limit of two is one short.
  EXPECT_EQ(failure(derive({closed_replay(ldl)}, definite(MATRIX), closed_policy({{"maxSteps", 2}}))),
            "replay resource_limit: conditional step budget exceeded");
}

TEST(ConditionalReplay, RetainedAtomsShareTheByteBudget) {
  // A chain of k weakenings of A retains k + 1 copies of A's bytes.
  const std::size_t atom = document(A).size();
  // Step 0 assumes A and step i + 1 weakens step i to the same bound 1. Each atom in the chain
  // thus has the same bytes as A, and each step is reachable from the last.
  auto chain = [](std::size_t weakenings) {
    Value::Array steps{assume(0)};
    for (std::size_t i = 0; i < weakenings; ++i) steps.push_back(weaken(i, "1"));
    return steps;
  };
  const std::size_t weakenings = 5;
  // Five weakenings and the assumption hold six atoms, so this budget is used up exactly and a
  // sixth weakening is one atom too many.
  const std::size_t budget = (weakenings + 1) * atom;
  const Value goal = sequent({A}, A);
  // The same budget also limits the documents. These two assertions make sure that the goal and
  // the longer proof fit within it, so that the refusal below can come only from the retained
  // atoms.
  ASSERT_LE(document(goal).size(), budget);
  ASSERT_LE(document(conditional_proof(chain(weakenings + 1))).size(), budget);
  const Value tight = policy({A}, closed_policy({{"maxWireBytes", budget}}));
  EXPECT_EQ(failure(run(conditional_proof(chain(weakenings)), goal, tight)), "ok");
  EXPECT_EQ(failure(run(conditional_proof(chain(weakenings + 1)), goal, tight)),
            "replay resource_limit: conditional fact storage budget exceeded");
}

TEST(ConditionalReplay, DerivedAtomsAreCheckedLikeInputs) {
  // 999 + 999 has four digits, one more than "maxInputDigits" allows.
  const Value wide = lower(rows({{"1"}}), "999");
  // The input bound 999 just fits three digits, so the policy and the sequent pass. The failure
  // then arises from the sum 1998, before the root is compared with the consequent.
  const Value three_digits = closed_policy({{"maxInputDigits", 3}});
  const auto outcome =
      run(conditional_proof({assume(0), add(0, 0)}), sequent({wide}, wide), policy({wide}, three_digits));
  EXPECT_EQ(failure(outcome), "replay resource_limit: rational digit budget exceeded");
}

TEST(ConditionalReplay, WorkBudgetCoversTheWholeVerification) {
  // 20 ticks for the policy and the sequent, 20 for the three steps.
  const Value steps_proof = conditional_proof({assume(1), weaken(0, "1/2"), positive(1)});
  const Value square = wire::Object{{"type", "polynomialNonnegative"}, {"coefficients", texts({"1", "-2", "1"})}};
  // The policy's two atoms cost 5 + 3 = 8 ticks and the sequent's three cost 3 + 5 + 4 = 12. In
  // the sequent A stands at position 1, which is why the proof assumes 1.
  const Value goal = sequent({square, A}, definite(MATRIX));
  // The steps cost 6, 1 + 2 + 5 = 8 and 1 + 1 + 4 = 6, so 40 is the exact total and 39 fails in
  // the last step.
  EXPECT_EQ(failure(run(steps_proof, goal, policy({A, square}, closed_policy({{"maxWork", 40}})))), "ok");
  EXPECT_EQ(failure(run(steps_proof, goal, policy({A, square}, closed_policy({{"maxWork", 39}})))),
            "replay resource_limit: aggregate verification budget exceeded");
  // One meter runs through all three phases, so the limit decides where the run stops: 7 falls
  // within the policy's 8 ticks, and 19 is one short of the 20 reached at the end of the goal.
  EXPECT_EQ(failure(run(steps_proof, goal, policy({A, square}, closed_policy({{"maxWork", 7}})))),
            "policy resource_limit: aggregate verification budget exceeded");
  EXPECT_EQ(failure(run(steps_proof, goal, policy({A, square}, closed_policy({{"maxWork", 19}})))),
            "goal resource_limit: aggregate verification budget exceeded");
}

TEST(ConditionalReceipt, NamesExactlyTheAntecedentsTheRootUses) {
  const Value summed = lower(rows({{"3", "1"}, {"1", "3"}}), "3/2");
  // B is assumed before A and stands last in the sequent. The receipt must still name the
  // positions 0 and 2 in ascending order, with the assumptions in that same order, and leave out
  // SMALL.
  const std::string proof_bytes = document(conditional_proof({assume(2), assume(0), add(0, 1)}));
  const std::string sequent_bytes = document(sequent({A, SMALL, B}, summed));
  const std::string policy_bytes = document(policy({SMALL, B, A}));
  // The digests in the receipt are taken over these very strings, so they are kept as bytes
  // instead of going through the helper that encodes values. The work adds 12 for the policy, 12 +
  // 5 for the sequent, 6 + 6 for the assumptions and 1 + 15 + 5 for the addition, 62 in all.
  const Result<Value> receipt = verify_conditional(proof_bytes, sequent_bytes, policy_bytes);
  ASSERT_TRUE(receipt.ok()) << debug_text(receipt.error());
  const Value expected = wire::Object{{"format", "talvene-quorvatrine/conditional-receipt-v1"},
                                      {"goalSha256", digest(sequent_bytes)},
                                      {"policySha256", digest(policy_bytes)},
                                      {"proofSha256", digest(proof_bytes)},
                                      {"registrySha256", *registry_digest()},
                                      {"statement", summed},
                                      {"status", "conditional"},
                                      {"usedAntecedentIndices", Value::Array{0, 2}},
                                      {"usedAssumptions", Value::Array{A, B}},
                                      {"verifierSourceSha256", verifier_digest()},
                                      {"work", 12 + 12 + 5 + 6 + 6 + 21}};
  EXPECT_EQ(*receipt, expected);
}

TEST(UsedAntecedents, BitsBelowTheCountInAscendingOrder) {
  EXPECT_EQ(used_indices(0, 64), std::vector<std::size_t>{});
  // Bit i stands for antecedent i, so binary 1011 means positions 0, 1 and 3. With a count of 2 in
  // the next line, bit 3 lies beyond the antecedents and is dropped.
  EXPECT_EQ(used_indices(0b1011, 64), (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(used_indices(0b1011, 2), (std::vector<std::size_t>{0, 1}));
  // The highest bit of the 64-bit mask must work too, since up to 64 hypotheses are allowed and
  // the last has position 63.
  EXPECT_EQ(used_indices(std::uint64_t{1} << 63 | 4, 64), (std::vector<std::size_t>{2, 63}));
  const Value::Array antecedents{A, B, SMALL};
  const std::vector<std::size_t> positions{0, 2};
  // Positions are looked up in the antecedents in the order given, so 0 and 2 select A and SMALL
  // and skip B.
  EXPECT_EQ(Value(used_assumptions(positions, antecedents)), Value(Value::Array{A, SMALL}));
}

}  // namespace
}  // namespace quorvatrine::verifier::conditional
