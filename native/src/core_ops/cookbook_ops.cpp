/*
 * Looks up a recipe in a table and runs it, or lists the table when no recipe is named. Both
 * answers build their common members with the same helper, so a listed entry and a run result
 * describe a recipe alike. The table is a parameter throughout; only the last function binds it to
 * the built one.
 */
#include "core_ops/cookbook_ops.hpp"

#include <utility>

namespace quorvatrine::core_ops {
namespace {

json::Object record_members(const cookbook::Recipe& recipe) {
  return json::Object{
      {"path", json::Value(recipe.guide)},
      {"recipe", json::Value(recipe.id)},
      {"section", json::Value(recipe.section)},
      {"task", json::Value(recipe.title)},
  };
}

// The record whose id equals `requested`, a decoded JSON string, byte for
// byte; any other JSON value names no record.
const cookbook::Recipe* find_recipe(std::span<const cookbook::Recipe> table, const json::Value& requested) {
  const std::string* id = requested.as_string();
  if (id == nullptr) return nullptr;
  // The scan stops at the first match, so of two records with the same id the later one cannot be
  // reached.
  for (const cookbook::Recipe& recipe : table) {
    if (recipe.id == std::string_view(*id)) return &recipe;
  }
  return nullptr;
}

}  // namespace

json::Array recipe_list(std::span<const cookbook::Recipe> table) {
  json::Array entries;
  entries.reserve(table.size());
  for (const cookbook::Recipe& recipe : table) entries.emplace_back(record_members(recipe));
  return entries;
}

OperationResult run_cookbook_over(std::span<const cookbook::Recipe> table, const json::Object& arguments) {
  const json::Value& requested = arguments.get("recipe");
  // Null has to be handled before the lookup, which would turn it into the unknown recipe failure
  // like any other value that is not a string.
  if (requested.is_null()) return json::Value(json::Object{{"recipes", json::Value(recipe_list(table))}});

  const cookbook::Recipe* recipe = find_recipe(table, requested);
  if (recipe == nullptr) return message_failure(UNKNOWN_RECIPE);

  cookbook::HandlerResult printed = recipe->run();
  if (!printed) return fail(std::move(printed).error());
  // Compare before the printed text is moved into the answer below. A mismatch is not a failure:
  // the answer still succeeds, with "verified" false and both texts for comparison.
  bool verified = *printed == recipe->expected;
  json::Object answer = record_members(*recipe);
  answer.set("expected", json::Value(recipe->expected));
  answer.set("source", json::Value(recipe->source));
  answer.set("stdout", json::Value(std::move(*printed)));
  answer.set("verified", json::Value(verified));
  return json::Value(std::move(answer));
}

OperationResult run_cookbook(const json::Object& arguments) { return run_cookbook_over(cookbook::recipes(), arguments); }

}  // namespace quorvatrine::core_ops
