// Filter proofs through the whole verification: receipts of the worked
// examples byte for byte, tampered witnesses, the opt-in policies, and
// subdivisions beyond their limits refused within the budgets.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "filter_builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier {
namespace {

using namespace testing;

std::string fixture(const std::string& name) { return read_file("fixtures/filter/" + name); }
std::string printed(const std::string& policy) { return read_file("e2e/expected/" + policy + "-policy.json"); }

// The receipt fixtures hold a placeholder for the verifier source digest.
std::string expected_receipt(const std::string& name) {
  std::string text = fixture(name + "-receipt.json");
  const std::string placeholder = "@VERIFIER_SOURCE_SHA256@";
  const std::size_t at = text.find(placeholder);
  EXPECT_NE(at, std::string::npos);
  return text.replace(at, placeholder.size(), verifier_digest());
}

std::string answer(const Result<wire::Value>& result) {
  if (result.ok()) return *canonical_bytes(*result);
  return std::string(result.error().phase()) + " " + status_and_message(result);
}

TEST(FilterReceipts, WorkedExamplesByteForByte) {
  // Optimum: goal 1, two steps 2, rule 13. Bounds: goal 2, two steps 2, rule 58.
  for (const char* example : {"optimum", "bounds"}) {
    const std::string name = example;
    EXPECT_EQ(answer(verify(fixture(name + "-proof.json"), fixture(name + "-goal.json"), printed(name))),
              expected_receipt(name))
        << name;
  }
}

// Inspection reads the declared filter statement as a goal without running
// the certificate, so a tampered witness still inspects.
TEST(FilterReceipts, InspectionChecksTheDeclaredStatementOnly) {
  const Result<wire::Value> inspection = inspect(fixture("optimum-dual-proof.json"), printed("optimum"));
  ASSERT_TRUE(inspection.ok()) << debug_text(inspection.error());
  EXPECT_EQ(*inspection->as_object()->find("graph")->as_object()->find("declaredStatement"),
            *wire::parse(fixture("optimum-goal.json"), wire::Limits::DEFAULT));
  std::string proof = fixture("bounds-proof.json");
  // The declared statement comes first in the document.
  const std::string upper = "\"upper\": \"2\"";
  proof.replace(proof.find(upper), upper.size(), "\"upper\": \"0\"");
  EXPECT_EQ(answer(inspect(proof, printed("bounds"))), "inspect rejected: invalid target interval");
}

TEST(FilterReceipts, TamperedWitnessesAndPolicies) {
  const std::string optimum_goal = fixture("optimum-goal.json");
  const std::string bounds_goal = fixture("bounds-goal.json");
  std::string upper_case_goal = optimum_goal;
  upper_case_goal[upper_case_goal.find("f631")] = 'F';
  const std::tuple<const char*, std::string, std::string, std::string, std::string> cases[] = {
      {"a box coefficient halved", "optimum-dual-proof.json", optimum_goal, "optimum",
       "replay rejected: negative shifted Toeplitz pivot"},
      {"the claimed value raised", "optimum-value-proof.json", fixture("optimum-value-goal.json"), "optimum",
       "replay rejected: incorrect hinge objective"},
      {"a goal of another value", "optimum-proof.json", fixture("optimum-value-goal.json"), "optimum",
       "replay rejected: independent target mismatch"},
      {"a goal of the other certificate", "optimum-proof.json", bounds_goal, "optimum",
       "replay rejected: independent target mismatch"},
      {"an upper-case goal digest", "optimum-proof.json", upper_case_goal, "optimum",
       "goal invalid_input: expected lowercase SHA-256 digest"},
      {"a residual coefficient changed", "bounds-residual-proof.json", bounds_goal, "bounds",
       "replay rejected: incorrect boundary factorization"},
      {"a box coefficient halved", "bounds-dual-proof.json", bounds_goal, "bounds",
       "replay rejected: contact moments do not match signed box"},
      {"optimum under the default policy", "optimum-proof.json", optimum_goal, "",
       "replay rejected: proof rule is disabled by the supplied policy"},
      {"bounds under the optimum policy", "bounds-proof.json", bounds_goal, "optimum",
       "replay rejected: proof rule is disabled by the supplied policy"},
  };
  for (const auto& [name, proof_file, goal, policy, expected] : cases)
    EXPECT_EQ(answer(verify(fixture(proof_file), goal,
                            policy.empty() ? read_file("e2e/expected/policy.json") : printed(policy))),
              expected)
        << name;
}

// ---- subdivisions at their limits ----

std::string document(const Value& value) { return *canonical_bytes(value); }

// A proof of one problem step and one certificate step concluding `statement`.
std::string filter_proof(const Value& problem, const char* rule, const Value& witness, const Value& statement) {
  return document(testing::proof(
      {step("problem", "positiveRealFilterProblem", {}, problem), step("certificate", rule, {"problem"}, witness)},
      "certificate", statement));
}

Value optimum_goal(const Value& problem, const char* value) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return wire::Object{{"type", "positiveRealFilterOptimum"},
                      {"problemSha256", *filter::Problem::parse(problem, meter)->digest()},
                      {"value", value}};
}

Value bounds_goal(const Value& problem, const char* lower, const char* upper) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return wire::Object{{"type", "positiveRealFilterBoundsV1"},
                      {"problemSha256", *filter::Problem::parse(problem, meter)->digest()},
                      {"lower", lower},
                      {"upper", upper}};
}

// A complete tree of the given height in preorder: 2^(height+1) - 1 nodes.
std::string full_tree(std::size_t height) {
  if (height == 0) return "0";
  // Built by appending: GCC 12 warns falsely on a literal added to a string.
  const std::string child = full_tree(height - 1);
  std::string tree = "1";
  tree += child;
  tree += child;
  return tree;
}

TEST(FilterReceipts, SubdivisionsBeyondTheirLimitsAreRefused) {
  // P = 2x^2 has a double root inside (-1, 1): the cells next to it split
  // until one of depth 18 would need a split.
  const Value quadratic = filter_problem(1, 3, texts({"1", "0", "0"}), texts({"1"}));
  const Value double_root = wire::Object{{"sign", "1"},
                                         {"a", texts({"1", "0", "1"})},
                                         {"boundary", "chebyshev"},
                                         {"value", "1"},
                                         {"lower", Value::Array{wire::Object{{"sign", "1"}, {"box", Value::Array{}}}}}};
  const Value goal = optimum_goal(quadratic, "1");
  EXPECT_EQ(answer(verify(filter_proof(quadratic, "positiveRealFilterOptimum", double_root, goal), document(goal),
                          printed("optimum"))),
            "replay resource_limit: Chebyshev subdivision depth exhausted");

  // A constant residual of 24 coefficients: every split costs 552 ticks, so
  // a complete tree of 4095 nodes runs out of work long before its end.
  Value::Array one_then_zeros(24, Value("0"));
  one_then_zeros[0] = "1";
  const Value widest = filter_problem(1, 24, one_then_zeros, texts({"1"}));
  auto bounds_witness = [&](std::string tree) {
    return wire::Object{
        {"sign", "1"},
        {"a", one_then_zeros},
        {"boundary", wire::Object{{"kind", "bernsteinV1"},
                                  {"left", 0},
                                  {"right", 0},
                                  {"square", texts({"1"})},
                                  {"residual", one_then_zeros},
                                  {"tree", std::move(tree)}}},
        {"value", "1"},
        {"upper", "1"},
        {"lower",
         Value::Array{wire::Object{
             {"sign", "1"}, {"box", Value::Array{pair(0, "1")}}, {"value", "1"}, {"contacts", Value::Array{}}}}}};
  };
  const Value interval = bounds_goal(widest, "1", "1");
  auto run = [&](std::string tree) {
    return answer(verify(filter_proof(widest, "positiveRealFilterBoundsV1", bounds_witness(std::move(tree)), interval),
                         document(interval), printed("bounds")));
  };
  EXPECT_EQ(run(full_tree(11)), "replay resource_limit: aggregate verification budget exceeded");
  EXPECT_EQ(run(std::string(31, '1')), "replay resource_limit: Bernstein subdivision depth exceeded");
  EXPECT_EQ(run(std::string(4096, '0')), "replay resource_limit: Bernstein tree length exceeded");
  EXPECT_NE(run(full_tree(3)).find("\"status\": \"established\""), std::string::npos);
}

}  // namespace
}  // namespace quorvatrine::verifier
