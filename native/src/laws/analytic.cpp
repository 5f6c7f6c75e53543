/*
 * Answers a batch of analytic queries held in JSON arguments. The batch is first read in full into
 * operation names and string values; then each query is matched against a table by name and value
 * count, and the handler found there parses the strings, calls the core computation and builds the
 * answer's members. A malformed batch fails as a whole with a LawFailure, whereas a query that
 * matches no entry or fails in its handler still yields a result, with the error's message as its
 * status. Results keep the order of the queries.
 */
#include "laws/analytic.hpp"

#include <span>
#include <string_view>

#include "analytic_core.hpp"

namespace quorvatrine::laws {
namespace {

namespace core = analytic_core;
using core::AnalyticError;
using core::AnalyticResult;
using core::Fraction;

struct Query {
  std::string operation;
  std::vector<std::string> values;
};

// The success members of one query, or the status of its failure.
using QueryAnswer = AnalyticResult<json::Object>;

QueryAnswer signed_comb(std::span<const std::string> v) {
  i128 a = QUORVATRINE_TRY(core::parse_canonical_integer(v[0]));
  i128 b = QUORVATRINE_TRY(core::parse_canonical_integer(v[1]));
  bool feasible = QUORVATRINE_TRY(core::decide_signed_comb(a, b));
  // A false `feasible` is still a decided answer, not a failure.
  return json::Object{{"status", "decided"}, {"feasible", feasible}};
}

QueryAnswer hidden_rank(std::span<const std::string> v) {
  i128 x1 = QUORVATRINE_TRY(core::parse_canonical_integer(v[0]));
  i128 x2 = QUORVATRINE_TRY(core::parse_canonical_integer(v[1]));
  Fraction x3 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[2]));
  Fraction x4 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[3]));
  Fraction x5 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[4]));
  auto rank = QUORVATRINE_TRY(core::minimum_hidden_rank(x1, x2, x3, x4, x5));
  // No rank is an answer in its own right: the status says so and `minimum_rank` is present as
  // JSON null.
  if (!rank) return json::Object{{"status", "infeasible"}, {"minimum_rank", nullptr}};
  // The rank goes out as a JSON string of decimal digits, not as a JSON number.
  return json::Object{{"status", "decided"}, {"minimum_rank", int128::to_decimal(*rank)}};
}

QueryAnswer trace_rank(std::span<const std::string> v) {
  Fraction x1 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[0]));
  Fraction x2 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[1]));
  Fraction x3 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[2]));
  i128 x4 = QUORVATRINE_TRY(core::parse_canonical_integer(v[3]));
  Fraction x5 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[4]));
  i128 bound = QUORVATRINE_TRY(core::trace_rank_bound(x1, x2, x3, x4, x5));
  return json::Object{{"status", "conditional"}, {"rank_lower", int128::to_decimal(bound)}};
}

QueryAnswer psd_budget(std::span<const std::string> v) {
  Fraction x1 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[0]));
  Fraction x2 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[1]));
  Fraction x3 = QUORVATRINE_TRY(core::parse_canonical_fraction(v[2]));
  bool sufficient = QUORVATRINE_TRY(core::psd_budget_test(x1, x2, x3));
  return json::Object{{"status", sufficient ? "conditional" : "inconclusive"}, {"sufficient", sufficient}};
}

struct QueryKind {
  std::string_view operation;
  // The exact count a query must bring. The handlers index their span without checking it, so this
  // must cover the highest index they read: 5 for one that reads v[4].
  std::size_t values;
  QueryAnswer (*answer)(std::span<const std::string>);
};

constexpr QueryKind QUERY_KINDS[] = {
    {"signed-comb", 2, signed_comb},
    {"hidden-rank", 5, hidden_rank},
    {"trace-rank", 5, trace_rank},
    {"psd-budget", 3, psd_budget},
};

json::Value answer(const Query& query) {
  // Stands unless an entry matches both name and count, so "psd-budget" with two values ends as
  // InvalidInput without reaching its handler.
  QueryAnswer result = fail(AnalyticError::InvalidInput);
  for (const QueryKind& kind : QUERY_KINDS) {
    if (kind.operation == query.operation && kind.values == query.values.size()) result = kind.answer(query.values);
  }
  json::Object out = result ? std::move(result).value() : json::Object{{"status", result.error().message()}};
  // Added to successes and failures alike, so each result names the operation it answers.
  out.set("operation", query.operation);
  return out;
}

}  // namespace

// All or nothing: one item that is not a string fails the whole array. An empty array gives an
// empty vector, and a missing member, which reads as null, fails as not an array.
LawResult<std::vector<std::string>> read_string_values(const json::Value& values) {
  const json::Array* items = values.as_array();
  if (!items) return fail(LawFailure("expected an array"));
  std::vector<std::string> texts;
  texts.reserve(items->size());
  for (const json::Value& item : *items) {
    const std::string* text = item.as_string();
    if (!text) return fail(LawFailure("expected string values"));
    texts.push_back(*text);
  }
  return texts;
}

LawResult<json::Value> answer_analytic_queries(const json::Object& arguments) {
  const json::Array* items = arguments["queries"].as_array();
  if (!items) return fail(LawFailure("expected an array"));
  // The message spells out the upper limit, so it has to change together with
  // MAX_ANALYTIC_QUERIES.
  if (items->empty() || items->size() > MAX_ANALYTIC_QUERIES) {
    return fail(LawFailure("expected 1 to 128 analytical requests"));
  }
  // The whole batch is read before any query is answered, so a malformed
  // later query fails the batch.
  std::vector<Query> queries;
  queries.reserve(items->size());
  for (const json::Value& item : *items) {
    // An item that is not an object reads as null here, so it too is reported as a missing
    // operation.
    const std::string* operation = item["operation"].as_string();
    if (!operation) return fail(LawFailure("missing operation"));
    // Values first: leaving a half-built query from inside its initialiser
    // would skip destroying the copied operation text.
    std::vector<std::string> values = QUORVATRINE_TRY(read_string_values(item["values"]));
    queries.push_back(Query{*operation, std::move(values)});
  }
  json::Array results;
  results.reserve(queries.size());
  for (const Query& query : queries) results.push_back(answer(query));
  return json::Value(json::Object{{"results", std::move(results)}});
}

}  // namespace quorvatrine::laws
