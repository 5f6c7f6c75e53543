// The "core_ops" operation "cookbook": the table of worked recipes over the
// calculation library, listed, or one of them run.
//
// Without "recipe" (or with null) it answers {"recipes": [...]}, one entry of
// path, recipe, section and task per record in table order. With a string
// equal to an id, byte for byte, it runs that recipe's handler and answers
// its record, the printed text as "stdout", the stored "expected" and
// "source" texts, and "verified": whether the printed text equals the
// expected one. Any other value answers "unknown recipe, omit recipe to list
// available IDs"; a failure the recipe propagates answers its message. No
// cookbook failure carries a kind.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core_ops/errors.hpp"
#include "json.hpp"
#include "support/result.hpp"

namespace quorvatrine::cookbook {

// What a handler answers: the printed text, or the message of the failure
// its recipe propagated.
using HandlerResult = Result<std::string, MessageError>;

// One recipe of the table, fixed at build time.
struct Recipe {
  std::string_view id;
  std::string_view section;
  std::string_view title;
  std::string_view guide;
  // The recipe's example program and the exact text it prints.
  std::string_view source;
  std::string_view expected;
  HandlerResult (*run)();
};

// The table in table order; generated from the recipe collection.
std::span<const Recipe> recipes();

}  // namespace quorvatrine::cookbook

namespace quorvatrine::core_ops {

inline constexpr std::string_view UNKNOWN_RECIPE = "unknown recipe, omit recipe to list available IDs";

// The list entries of `table`, in its order.
json::Array recipe_list(std::span<const cookbook::Recipe> table);

// The operation over the built table.
OperationResult run_cookbook(const json::Object& arguments);

// The operation over `table`, so that the lookup can be tried on any table.
OperationResult run_cookbook_over(std::span<const cookbook::Recipe> table, const json::Object& arguments);

}  // namespace quorvatrine::core_ops
