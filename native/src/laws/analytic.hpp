// The "analytic" operation: a batch of 1 to 128 small exact decision
// queries, each answered with its own status. A malformed batch or query
// shape fails the whole operation; a bad value or an arithmetic limit only
// sets that query's status.
#pragma once

#include <string>
#include <vector>

#include "json.hpp"
#include "laws/readers.hpp"

namespace quorvatrine::laws {

inline constexpr std::size_t MAX_ANALYTIC_QUERIES = 128;

LawResult<json::Value> answer_analytic_queries(const json::Object& arguments);

// The texts of a query's "values"; "expected string values" at the first
// element that is no string.
LawResult<std::vector<std::string>> read_string_values(const json::Value& values);

}  // namespace quorvatrine::laws
