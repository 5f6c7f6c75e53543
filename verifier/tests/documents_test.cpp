// Inspection documents and verification receipts: the worked examples byte
// for byte, and the phase of every failure in the order of the inputs.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier {
namespace {

using namespace testing;

// Runs inspect and verify on JSON texts and compares the outcome either with a stored document or
// with a string made of phase, status and message. The worked examples take their inputs from
// fixtures, while the failure tables build theirs from one small LDL proof, its goal and the
// default policy. A verify call goes through the phases policy, goal, proof and replay, and an
// inspect call through policy, proof and inspect, so a case with several bad inputs shows which
// one is reported. The helpers turn results into text so that success and failure compare as plain
// strings.
std::string fixture(const std::string& name) { return read_file("fixtures/" + name); }

// The printed default closed policy.
std::string default_policy_bytes() { return read_file("e2e/expected/policy.json"); }

// A receipt fixture holds a placeholder for the verifier source digest,
// which changes with every edit of the verifier.
std::string expected_receipt(const std::string& name) {
  std::string text = fixture(name + "-receipt.json");
  const std::string placeholder = "@VERIFIER_SOURCE_SHA256@";
  std::size_t at = text.find(placeholder);
  EXPECT_NE(at, std::string::npos);
  // Only the first occurrence is replaced, which fits a receipt that names the source digest once.
  // The rest of the fixture has to match to the byte.
  return text.replace(at, placeholder.size(), verifier_digest());
}

// The budget example has a policy of its own and the other names share the default one.
// Inspections and receipts both choose here, so an example is inspected and verified under the
// same policy.
std::string policy_of(const std::string& example) {
  return example == "budget" ? fixture("budget-policy.json") : default_policy_bytes();
}

// On an error this fails the running test and returns an empty string, so the caller's comparison
// still runs without dereferencing a failed result. The message may name document.error() because
// gtest evaluates streamed text only when the expectation fails; on a success error() throws.
std::string bytes_of(const Result<wire::Value>& document) {
  EXPECT_TRUE(document.ok()) << debug_text(document.error());
  return document.ok() ? *canonical_bytes(*document) : std::string();
}

TEST(WorkedExamples, InspectionDocumentsByteForByte) {
  for (const char* example : {"ldl", "quadratic", "program", "gram", "core", "budget"}) {
    const std::string name = example;
    EXPECT_EQ(bytes_of(inspect(fixture(name + "-proof.json"), policy_of(name))), fixture(name + "-inspection.json"))
        << name;
  }
}

TEST(WorkedExamples, ReceiptOfTheLdlProof) {
  const std::string proof = fixture("ldl-proof.json");
  const std::string goal = fixture("ldl-goal.json");
  const std::string receipt = bytes_of(verify(proof, goal, default_policy_bytes()));
  // 4 ticks for the goal, 1 + 4 for the matrix step, 1 + 18 for its LDL check.
  EXPECT_EQ(receipt, expected_receipt("ldl"));
  // A second run must give the same bytes, so neither a time nor state left by the first call may
  // enter the receipt.
  EXPECT_EQ(bytes_of(verify(proof, goal, default_policy_bytes())), receipt);
}

// The receipts of the examples whose rules are checked by the quadratic,
// linear-program, Gram and core-shift checks.
TEST(WorkedExamples, ReceiptsOfTheCoreRules) {
  for (const char* example : {"quadratic", "program", "gram", "core", "budget"}) {
    const std::string name = example;
    EXPECT_EQ(bytes_of(verify(fixture(name + "-proof.json"), fixture(name + "-goal.json"), policy_of(name))),
              expected_receipt(name))
        << name;
  }
}

// ---- failures and their phases ----

const Value MATRIX = rows({{"2", "1"}, {"1", "2"}});
const Value DEFINITE = wire::Object{{"type", "positiveDefinite"}, {"matrix", MATRIX}};
// L D L^T gives back MATRIX: 2 in the corner, 1/2 * 2 = 1 beside it, and 1/2 * 1/2 * 2 + 3/2 = 2
// in the last place.
const Value LDL = wire::Object{{"lower", rows({{"1", "0"}, {"1/2", "1"}})}, {"diagonal", texts({"2", "3/2"})}};

// Step p takes the matrix from step m and proves it positive with the witness. Witness and
// declared statement vary separately, so a case can pair a valid derivation with a wrong
// declaration.
std::string ldl_proof(const Value& witness = LDL, const Value& statement = DEFINITE) {
  return *canonical_bytes(proof(
      {step("m", "rationalSymmetricMatrix", {}, MATRIX), step("p", "positiveByLdl", {"m"}, witness)}, "p", statement));
}

std::string document(const Value& value) { return *canonical_bytes(value); }

// The default policy with one limit changed, or allowing only some rules.
std::string policy_with_limit(const std::string& key, std::size_t limit) {
  const Value policy = wire::default_policy();
  // The limits are an object inside the policy, so the changed copy is put back under its key. The
  // other limits keep their defaults, which leaves the changed one as the cause of a
  // resource_limit failure.
  const Value limits = with(*policy.as_object()->find("limits"), key, Value(limit));
  return document(with(policy, "limits", limits));
}

std::string policy_allowing(std::vector<std::string_view> rules) { return document(wire::policy_document(rules)); }

// The phase leads the text because the same message can come from different inputs, as with
// malformed JSON in the policy and in the goal.
std::string failure(const Result<wire::Value>& result) {
  if (result.ok()) return "ok";
  return std::string(result.error().phase()) + " " + status_and_message(result);
}

TEST(Verify, FailuresComeFromTheFirstInputInOrder) {
  const std::string policy = default_policy_bytes();
  const std::string goal = document(DEFINITE);
  const std::string proof = ldl_proof();
  const std::string other_goal =
      document(wire::Object{{"type", "positiveDefinite"}, {"matrix", rows({{"2", "1"}, {"1", "3"}})}});
  const std::string not_json = "{";
  // Some cases leave later inputs invalid too, to show that they are not reached. Limits sit next
  // to a known cost: the goal is one byte longer than maxWireBytes, its 4 ticks exceed a maxWork
  // of 3, and 27 is one tick short of the full check. The last two cases share other_goal: first
  // the proof declares what it proves but not the goal, then it declares the goal but proves
  // another matrix.
  const std::tuple<const char*, std::string, std::string, std::string, std::string> cases[] = {
      {"everything invalid", not_json, not_json, not_json, "policy invalid_input: expected a supported JSON value"},
      {"policy of another format", proof, goal, document(with(wire::default_policy(), "format", Value("x"))),
       "policy unsupported: unknown policy format"},
      {"goal and proof invalid", not_json, not_json, policy, "goal invalid_input: expected a supported JSON value"},
      {"goal over the byte budget", proof, goal, policy_with_limit("maxWireBytes", goal.size() - 1),
       "goal resource_limit: wire byte budget exceeded"},
      {"goal of an unknown type", not_json, document(with(DEFINITE, "type", Value("definite"))), policy,
       "goal unsupported: unknown goal proposition"},
      {"goal over the work budget", proof, goal, policy_with_limit("maxWork", 3),
       "goal resource_limit: aggregate verification budget exceeded"},
      {"proof not canonical", proof + " ", goal, policy, "proof invalid_input: wire input is not canonical JSON"},
      {"proof over the node budget", proof, goal, policy_with_limit("maxNodes", 20),
       "proof resource_limit: JSON node budget exceeded"},
      {"wrong witness",
       ldl_proof(wire::Object{{"lower", rows({{"1", "0"}, {"1/2", "1"}})}, {"diagonal", texts({"2", "1"})}}), goal,
       policy, "replay rejected: LDL factors do not reconstruct the matrix"},
      {"rule the policy does not allow", proof, goal, policy_allowing({"rationalSymmetricMatrix"}),
       "replay rejected: proof rule is disabled by the supplied policy"},
      {"replay over the work budget", proof, goal, policy_with_limit("maxWork", 27),
       "replay resource_limit: aggregate verification budget exceeded"},
      {"proof of another statement", proof, other_goal, policy, "replay rejected: independent target mismatch"},
      {"declared statement not the proved one",
       ldl_proof(LDL, wire::Object{{"type", "positiveDefinite"}, {"matrix", rows({{"2", "1"}, {"1", "3"}})}}),
       other_goal, policy, "replay rejected: declared statement differs from the checked result"},
  };
  for (const auto& [name, proof_bytes, goal_bytes, policy_bytes, expected] : cases)
    EXPECT_EQ(failure(verify(proof_bytes, goal_bytes, policy_bytes)), expected) << name;
  // A budget equal to the cost is enough: 4 ticks for the goal, 5 for the matrix step and 19 for
  // the LDL step make 28.
  EXPECT_EQ(failure(verify(proof, goal, policy_with_limit("maxWork", 28))), "ok");
}

TEST(InspectDocument, FailuresComeFromTheFirstInputInOrder) {
  const std::string policy = default_policy_bytes();
  // Rule permission, the declared statement and the work budget are all checked in the inspect
  // phase. The last case puts null in place of both factors and still passes, whereas verify
  // rejects a wrong diagonal during replay.
  const std::tuple<const char*, std::string, std::string, std::string> cases[] = {
      {"both invalid", "{", "{", "policy invalid_input: expected a supported JSON value"},
      {"proof invalid", "[]\n\n", policy, "proof invalid_input: wire input is not canonical JSON"},
      {"proof over the byte budget", ldl_proof(), policy_with_limit("maxWireBytes", 100),
       "proof resource_limit: wire byte budget exceeded"},
      {"rule the policy does not allow", ldl_proof(), policy_allowing({"rationalSymmetricMatrix"}),
       "inspect rejected: proof rule is disabled by the supplied policy"},
      {"declared statement malformed", ldl_proof(LDL, with(DEFINITE, "matrix", rows({{"1", "2"}, {"3", "1"}}))), policy,
       "inspect invalid_input: matrix is not symmetric"},
      {"over the work budget", ldl_proof(), policy_with_limit("maxWork", 5),
       "inspect resource_limit: aggregate verification budget exceeded"},
      // Witnesses are not evaluated.
      {"wrong witness", ldl_proof(wire::Object{{"lower", Value()}, {"diagonal", Value()}}), policy, "ok"},
  };
  for (const auto& [name, proof_bytes, policy_bytes, expected] : cases)
    EXPECT_EQ(failure(inspect(proof_bytes, policy_bytes)), expected) << name;
}

TEST(Verify, ReceiptBindsTheExactInputs) {
  const std::string proof = ldl_proof();
  const std::string goal = document(DEFINITE);
  // This policy differs from the default, so the digest below shows that the supplied bytes are
  // what gets hashed.
  const std::string policy = policy_allowing({"positiveByLdl", "rationalSymmetricMatrix"});
  Result<wire::Value> receipt = verify(proof, goal, policy);
  ASSERT_TRUE(receipt.ok()) << debug_text(receipt.error());
  // The reference points into receipt, which therefore has to outlive it.
  const wire::Object& members = *receipt->as_object();
  // Nine members are compared by value below; the count also catches a member that is added or
  // dropped.
  EXPECT_EQ(members.size(), 10u);
  EXPECT_EQ(*members.find("goalSha256"), Value(digest(goal)));
  EXPECT_EQ(*members.find("policySha256"), Value(digest(policy)));
  EXPECT_EQ(*members.find("proofSha256"), Value(digest(proof)));
  EXPECT_EQ(*members.find("registrySha256"), Value(*registry_digest()));
  EXPECT_EQ(*members.find("verifierSourceSha256"), Value(verifier_digest()));
  EXPECT_EQ(*members.find("statement"), DEFINITE);
  EXPECT_EQ(*members.find("status"), Value("established"));
  EXPECT_EQ(*members.find("usedAssumptions"), Value(Value::Array{}));
  EXPECT_EQ(*members.find("work"), Value(28));
}

}  // namespace
}  // namespace quorvatrine::verifier
