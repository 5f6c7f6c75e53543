// The closed rule registry and its document.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib.hpp"

namespace quorvatrine::verifier::rules {
namespace {

// The name must be registered: a missing one records a failure here and then yields an empty list,
// so the empty() checks below cannot pass quietly on a misspelled rule.
std::vector<std::string_view> premises_of(std::string_view name) {
  auto premises = rule(name);
  EXPECT_TRUE(premises.has_value()) << name;
  return premises ? std::vector<std::string_view>(premises->begin(), premises->end()) : std::vector<std::string_view>{};
}

TEST(Registry, LookupIsExactAndKeepsPremiseOrder) {
  // A premise may repeat: this rule takes two vectors and then a scalar, so the premises must be
  // compared as an ordered list, not as a set.
  EXPECT_EQ(premises_of("signedGramBlock"),
            (std::vector<std::string_view>{"rationalVector", "rationalVector", "rationalScalar"}));
  EXPECT_EQ(premises_of("uniqueGlobalMinimum"),
            (std::vector<std::string_view>{"affineFeasibility", "positiveOnKernel", "stationaryOnKernel"}));
  EXPECT_TRUE(premises_of("quadraticProblem").empty());
  EXPECT_TRUE(premises_of("stoppingTreeProblem").empty());
  // Each name is a near miss by letter case, trailing blank or lost last letter, or is empty; the
  // lookup must not fold, trim or match prefixes.
  for (std::string_view unknown : {"PositiveByLdl", "positiveByLdl ", "", "positiveByLd"})
    EXPECT_FALSE(rule(unknown).has_value()) << unknown;
}

TEST(Registry, NamesAreDistinctAndPremisesAreRegistryRules) {
  std::set<std::string_view> names;
  for (const Rule& row : RULES) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // A premise that names no registered rule would leave a rule that no proof could satisfy.
    for (std::string_view premise : row.premises()) EXPECT_TRUE(rule(premise).has_value()) << premise;
  }
  // Adding or removing a rule changes this count and the table size in the document test below.
  EXPECT_EQ(names.size(), 32u);
}

TEST(Registry, DocumentIsCanonicalAndStable) {
  std::string bytes = *canonical_bytes(registry());
  EXPECT_EQ(bytes, *canonical_bytes(registry()));
  const wire::Value value = registry();
  const wire::Object& document = *value.as_object();
  EXPECT_EQ(document.size(), 3u);
  EXPECT_EQ(*document.find("format"), wire::Value("talvene-quorvatrine/vorn-proof-registry-v1"));
  EXPECT_EQ(*document.find("proofFormat"), wire::Value("talvene-quorvatrine/proof-v1"));
  const wire::Object& table = *document.find("rules")->as_object();
  EXPECT_EQ(table.size(), 32u);
  EXPECT_EQ(table.begin()->key, "affineFeasibility");
  // Members are kept in key order, so the last one is found by name order, not by its position in
  // RULES.
  EXPECT_EQ((table.end() - 1)->key, "wholeComplementLeakage");
  EXPECT_EQ(*table.find("stoppingTreeProblem"), wire::Value(wire::Value::Array{}));
  EXPECT_EQ(*table.find("negativeQuadraticForm"),
            wire::Value(wire::Value::Array{"signedGramBlock", "explicitGramWitness"}));
  EXPECT_NE(bytes.find("  \"rules\": {\n    \"affineFeasibility\": [\n      \"quadraticProblem\"\n    ],\n"),
            std::string::npos);
  EXPECT_EQ(*wire::parse(bytes, wire::Limits::DEFAULT), registry());
}

TEST(Registry, FilterRules) {
  for (const Rule& row : RULES)
    EXPECT_EQ(filter::is_rule(row.name), row.name.starts_with("positiveRealFilter")) << row.name;
  // The prefix alone is not enough: this name has it but is no registered rule.
  EXPECT_FALSE(filter::is_rule("positiveRealFilterBounds"));
}

}  // namespace
}  // namespace quorvatrine::verifier::rules
