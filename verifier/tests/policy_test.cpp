// The closed policy: the printed documents byte for byte and the parse with
// its order of checks.
#include <gtest/gtest.h>

#include <string>

#include "lib.hpp"

namespace quorvatrine::verifier {
namespace {

// The three printed policies share these lines because their limits are equal. The block starts at
// "format" since the keys are sorted and both allowed lists come before it, and it ends by closing
// the outer object.
const std::string LIMITS_BLOCK =
    "  \"format\": \"talvene-quorvatrine/vorn-proof-policy-v1\",\n"
    "  \"limits\": {\n"
    "    \"maxComponentBits\": 16384,\n"
    "    \"maxDepth\": 12,\n"
    "    \"maxDimension\": 24,\n"
    "    \"maxInputDigits\": 256,\n"
    "    \"maxNodes\": 131072,\n"
    "    \"maxSteps\": 64,\n"
    "    \"maxWireBytes\": 1048576,\n"
    "    \"maxWork\": 1000000\n"
    "  }\n"
    "}\n";

// The rule names are sorted, and the filter rules are absent, so a proof using them needs another
// policy. This string is built from LIMITS_BLOCK at start-up and must stay below it: within one
// source file such constants are initialized in the order they are defined.
const std::string DEFAULT_POLICY =
    "{\n"
    "  \"allowedAssumptions\": [],\n"
    "  \"allowedRules\": [\n"
    "    \"affineFeasibility\",\n"
    "    \"explicitGramWitness\",\n"
    "    \"kernelBasis\",\n"
    "    \"linearInconsistency\",\n"
    "    \"linearProgramCertificate\",\n"
    "    \"linearProgramProblem\",\n"
    "    \"negativeQuadraticForm\",\n"
    "    \"orthogonalCore\",\n"
    "    \"positiveByLdl\",\n"
    "    \"positiveByShiftedFactor\",\n"
    "    \"positiveOnKernel\",\n"
    "    \"quadraticProblem\",\n"
    "    \"rationalLinearSystem\",\n"
    "    \"rationalPolynomial\",\n"
    "    \"rationalScalar\",\n"
    "    \"rationalSymmetricMatrix\",\n"
    "    \"rationalVector\",\n"
    "    \"shiftedCorePsd\",\n"
    "    \"signedGramBlock\",\n"
    "    \"singularSchurWitness\",\n"
    "    \"spectralCoreShift\",\n"
    "    \"stationaryOnKernel\",\n"
    "    \"stoppingCover\",\n"
    "    \"stoppingTreeProblem\",\n"
    "    \"strictHighPath\",\n"
    "    \"sumOfSquares\",\n"
    "    \"uniqueGlobalMinimum\",\n"
    "    \"wholeComplementLeakage\"\n"
    "  ],\n" +
    LIMITS_BLOCK;

std::string two_rule_policy(const char* first, const char* second) {
  // The names are written in the order given, so the caller must pass them sorted to match the
  // printed document. The leading std::string is needed because a literal and a char pointer
  // cannot be added.
  return std::string("{\n  \"allowedAssumptions\": [],\n  \"allowedRules\": [\n    \"") + first + "\",\n    \"" + second +
         "\"\n  ],\n" + LIMITS_BLOCK;
}

TEST(Policy, PrintedDocumentsByteForByte) {
  // The fixed size guards the expected text itself against an accidental edit.
  EXPECT_EQ(DEFAULT_POLICY.size(), 1037u);
  EXPECT_EQ(*canonical_bytes(default_policy()), DEFAULT_POLICY);
  EXPECT_EQ(*canonical_bytes(optimum_policy()),
            two_rule_policy("positiveRealFilterOptimum", "positiveRealFilterProblem"));
  EXPECT_EQ(*canonical_bytes(bounds_policy()),
            two_rule_policy("positiveRealFilterBoundsV1", "positiveRealFilterProblem"));
}

TEST(Policy, PrintedDocumentsParseBack) {
  // Parsing turns the rule list into a set, so the order of the names in the document no longer
  // matters here.
  const std::pair<wire::Value, std::set<std::string, std::less<>>> cases[] = {
      {optimum_policy(), {"positiveRealFilterOptimum", "positiveRealFilterProblem"}},
      {bounds_policy(), {"positiveRealFilterBoundsV1", "positiveRealFilterProblem"}},
  };
  for (const auto& [document, rules] : cases) {
    wire::Policy policy = *wire::Policy::parse(*canonical_bytes(document));
    EXPECT_EQ(policy.limits, wire::Limits::DEFAULT);
    EXPECT_EQ(policy.rules, rules);
  }
  wire::Policy policy = *wire::Policy::parse(DEFAULT_POLICY);
  EXPECT_EQ(policy.limits, wire::Limits::DEFAULT);
  EXPECT_EQ(policy.rules.size(), 28u);
  // The parser knows this rule, as a case further down accepts it, but the default policy leaves
  // it out. Adding a rule to the registry therefore does not enable it by default.
  EXPECT_FALSE(policy.rules.contains("wholeComplementBudgetShift"));
  EXPECT_FALSE(policy.rules.contains("positiveRealFilterProblem"));
  EXPECT_TRUE(policy.rules.contains("sumOfSquares"));
}

// The object with one member replaced, added, or (given as null) removed.
wire::Object replaced(const wire::Object& object, const wire::Member& change) {
  // The changed member is inserted last, after "limits" even when it is "format". The documents
  // still pass the canonical test because their keys come out sorted when written.
  wire::Object result;
  for (const wire::Member& kept : object)
    if (kept.key != change.key) result.insert(kept.key, kept.value);
  // Null stands for removal, so this helper cannot produce a member whose value is null.
  if (!change.value.is_null()) result.insert(change.key, change.value);
  return result;
}

// The default policy document with some members and some limits replaced.
std::string policy_with(std::initializer_list<wire::Member> members, std::initializer_list<wire::Member> limits = {}) {
  wire::Value document = default_policy();
  // The limits are copied out, changed and put back, so the member changes below start from a
  // complete policy.
  wire::Object limit_members = *document.as_object()->find("limits")->as_object();
  for (const wire::Member& limit : limits) limit_members = replaced(limit_members, limit);
  wire::Object policy = replaced(*document.as_object(), {"limits", limit_members});
  // Members are applied after the limits, so a case that gives "limits" itself, such as the one
  // setting it to 1, replaces the whole block.
  for (const wire::Member& member : members) policy = replaced(policy, member);
  return *canonical_bytes(policy);
}

std::string outcome(const Result<wire::Policy>& result) {
  if (result.ok()) return "ok";
  return std::string(as_str(result.error().status())) + ": " + std::string(result.error().message());
}

TEST(Policy, ParseFailuresInTheirOrder) {
  using wire::Value;
  // The order is: canonical bytes, key set, format, assumptions, rules, limits. "{}" fails first
  // because it lacks the final newline, whereas "[]" with a newline is canonical and fails on its
  // fields. A rule is looked up before it is tested for repetition, so two of "nope" are unknown
  // rather than duplicate. The default limits are also the ceilings: a depth of 12 passes, 13 and
  // 0 do not. The value 4294967296 is 2^32 and fails the 32-bit test before the range is
  // considered.
  const std::pair<std::string, std::string> cases[] = {
      {policy_with({}), "ok"},
      {policy_with({{"allowedRules", Value::Array{}}}), "ok"},
      {policy_with({{"allowedRules", Value::Array{"wholeComplementBudgetShift", "positiveRealFilterBoundsV1"}}}), "ok"},
      {policy_with({}, {{"maxWireBytes", 1}, {"maxDepth", 1}, {"maxWork", 1}}), "ok"},

      {"{}", "invalid_input: wire input is not canonical JSON"},
      {"[]\n", "invalid_input: unexpected object fields"},
      {policy_with({{"extra", 1}}), "invalid_input: unexpected object fields"},
      {policy_with({{"limits", nullptr}}), "invalid_input: unexpected object fields"},
      {policy_with({{"format", "talvene-quorvatrine/vorn-proof-policy-v2"}}), "unsupported: unknown policy format"},
      {policy_with({{"format", 1}}), "unsupported: unknown policy format"},
      {policy_with({{"format", 1}, {"allowedAssumptions", 1}}), "unsupported: unknown policy format"},
      {policy_with({{"allowedAssumptions", Value::Array{"x"}}}),
       "unsupported: this registry admits closed proofs only"},
      {policy_with({{"allowedAssumptions", wire::Object{}}}), "invalid_input: expected an array"},
      {policy_with({{"allowedRules", "positiveByLdl"}}), "invalid_input: expected an array"},
      {policy_with({{"allowedRules", Value::Array{"positiveByLdl", 3}}}), "invalid_input: expected a string"},
      {policy_with({{"allowedRules", Value::Array{"positiveByLdl", "PositiveByLdl"}}}),
       "unsupported: unknown policy rule"},
      {policy_with({{"allowedRules", Value::Array{"positiveByLdl", "positiveByLdl"}}}),
       "invalid_input: duplicate policy rule"},
      {policy_with({{"allowedRules", Value::Array{"nope", "nope"}}}), "unsupported: unknown policy rule"},
      {policy_with({{"allowedRules", Value::Array{"positiveByLdl", "positiveByLdl"}}, {"limits", 1}}),
       "invalid_input: duplicate policy rule"},
      {policy_with({}, {{"extra", 1}}), "invalid_input: unexpected object fields"},
      {policy_with({}, {{"maxWork", nullptr}}), "invalid_input: unexpected object fields"},
      {policy_with({}, {{"maxDepth", 13}}), "invalid_input: policy limit outside the supported range"},
      {policy_with({}, {{"maxDepth", 0}}), "invalid_input: policy limit outside the supported range"},
      {policy_with({}, {{"maxWireBytes", 1'048'577}}), "invalid_input: policy limit outside the supported range"},
      {policy_with({}, {{"maxWireBytes", 4'294'967'296LL}}), "invalid_input: index exceeds 32 bits"},
      {policy_with({}, {{"maxWork", "5"}}), "invalid_input: expected a nonnegative index"},
      {policy_with({}, {{"maxWork", -1}}), "invalid_input: expected a nonnegative index"},
      // Limits are read in a fixed order: "maxDepth" comes before "maxWork".
      {policy_with({}, {{"maxWork", -1}, {"maxDepth", 13}}),
       "invalid_input: policy limit outside the supported range"},
      {policy_with({}, {{"maxComponentBits", 16'385}, {"maxWork", "x"}}),
       "invalid_input: policy limit outside the supported range"},
  };
  // The document is printed on failure, since the cases have no names.
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(outcome(wire::Policy::parse(bytes)), expected) << bytes;
}

TEST(Policy, OutOfOrderKeysFailTheCanonicalTest) {
  // The one fault is that "limits" stands before "format"; the values are acceptable and the empty
  // rule list is allowed. The message shows that key order is settled before the fields are
  // examined.
  const std::string reordered =
      "{\n"
      "  \"allowedAssumptions\": [],\n"
      "  \"allowedRules\": [],\n"
      "  \"limits\": {\n"
      "    \"maxComponentBits\": 16384,\n"
      "    \"maxDepth\": 12,\n"
      "    \"maxDimension\": 24,\n"
      "    \"maxInputDigits\": 256,\n"
      "    \"maxNodes\": 131072,\n"
      "    \"maxSteps\": 64,\n"
      "    \"maxWireBytes\": 1048576,\n"
      "    \"maxWork\": 1000000\n"
      "  },\n"
      "  \"format\": \"talvene-quorvatrine/vorn-proof-policy-v1\"\n"
      "}\n";
  EXPECT_EQ(outcome(wire::Policy::parse(reordered)), "invalid_input: wire input is not canonical JSON");
}

TEST(Policy, IsReadUnderTheDefaultBudgetAndLimitsLaterDocuments) {
  // This document is 1033 bytes long, the default's 1037 less four digits, yet it declares a limit
  // of 100. It parses because the limit applies to later documents and not to the policy that
  // states it.
  wire::Policy policy = *wire::Policy::parse(policy_with({}, {{"maxWireBytes", 100}}));
  EXPECT_EQ(policy.limits.bytes, 100u);
  // Two quotes, 97 letters and a newline make 100 bytes, which is exactly the limit and is
  // accepted.
  const std::string goal = "\"" + std::string(97, 'g') + "\"\n";  // 100 bytes
  EXPECT_TRUE(wire::parse(goal, policy.limits).ok());
  // The added space makes 101 bytes and also breaks the canonical form. The budget error is the
  // one reported, so the size is tested first and an oversized document is refused before its form
  // is judged.
  EXPECT_EQ(wire::parse(goal + " ", policy.limits).error(),
            VerificationError(Status::ResourceLimit, "wire byte budget exceeded"));
}

}  // namespace
}  // namespace quorvatrine::verifier
