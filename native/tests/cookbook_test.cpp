// The "cookbook" operation: every built recipe run through it, the list
// answer, the lookup rules and what a handler's failure becomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "certificate.hpp"
#include "core_ops/cookbook_ops.hpp"
#include "core_ops/dispatch.hpp"
#include "json.hpp"
#include "rational.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

// Holds the complete text, operation name prefix included, because the tests that use it see the
// answer after the dispatcher has added the prefix.
constexpr std::string_view UNKNOWN = "cookbook: unknown recipe, omit recipe to list available IDs";

// The sections in table order.
constexpr std::array<std::string_view, 8> SECTIONS = {
    "First calculations",     "Linear systems and certificates", "Polynomials and moments", "Arithmetic and kernels",
    "Energy and residuals",   "Gram and Schur witnesses",        "Spectral questions",      "Trees and populations",
};

// Goes through the dispatcher, so a failure arrives with its "cookbook: " prefix.
// `run_test_recipe` below calls the operation directly and sees the bare message.
NativeOutcome cookbook(json::Object arguments) { return core_ops::run_core_operation("cookbook", arguments); }

// Comparing this list with an expected one checks three things at once: no member is missing, none
// is extra, and they come in the expected order.
std::vector<std::string> keys(const json::Object& object) {
  std::vector<std::string> names;
  for (const json::Member& member : object) names.push_back(member.key);
  return names;
}

// A member that is not a string records a failure without ending the test. The fallback is static
// because the function answers a reference, which must outlive the call.
const std::string& text(const json::Object& object, std::string_view key) {
  const std::string* value = object.get(key).as_string();
  EXPECT_NE(value, nullptr) << key;
  static const std::string missing;
  return value ? *value : missing;
}

// The table must be non-empty, or the loop would pass without running a recipe. A recipe that
// fails to run ends the test at once, since there is no answer object to inspect after it.
TEST(Cookbook, EveryRecipeRunsAndPrintsItsExpectedText) {
  auto table = cookbook::recipes();
  ASSERT_FALSE(table.empty());
  for (const cookbook::Recipe& recipe : table) {
    NativeOutcome outcome = cookbook(json::Object{{"recipe", json::Value(recipe.id)}});
    ASSERT_TRUE(outcome.ok()) << recipe.id << ": " << outcome.error().message();
    const json::Object& answer = *outcome->as_object();
    EXPECT_EQ(keys(answer), (std::vector<std::string>{"expected", "path", "recipe", "section", "source", "stdout",
                                                      "task", "verified"}));
    // "stdout" is what the handler printed and "expected" is what the table promises. Both are
    // compared with the table, so a true "verified" is confirmed independently of the operation's
    // own comparison.
    EXPECT_EQ(text(answer, "stdout"), recipe.expected) << recipe.id;
    EXPECT_EQ(text(answer, "expected"), recipe.expected) << recipe.id;
    EXPECT_EQ(text(answer, "source"), recipe.source) << recipe.id;
    EXPECT_EQ(text(answer, "recipe"), recipe.id);
    EXPECT_EQ(text(answer, "section"), recipe.section);
    EXPECT_EQ(text(answer, "task"), recipe.title);
    EXPECT_EQ(text(answer, "path"), recipe.guide);
    EXPECT_EQ(answer.get("verified"), json::Value(true)) << recipe.id;
  }
}

// Checks the table itself without running any handler: unique ids, section order, guide location
// and the form of the texts.
TEST(Cookbook, TableKeepsSectionsTogetherInOrder) {
  auto table = cookbook::recipes();
  ASSERT_EQ(table.front().id, "first-calculation");
  EXPECT_EQ(table.front().guide, "README.md");
  std::set<std::string_view> ids;
  std::size_t section = 0;
  for (const cookbook::Recipe& recipe : table) {
    // `insert` answers false in `second` when the id is already in the set, which is how a
    // duplicate shows.
    EXPECT_TRUE(ids.insert(recipe.id).second) << recipe.id;
    // The search starts at the current section, not after it, so neighbours may share a section
    // but none may return to an earlier one. After "Polynomials and moments" (index 2), a recipe
    // from "Linear systems and certificates" (index 1) is not found in 2 to 7 and fails. A section
    // without recipes would pass.
    auto found = std::find(SECTIONS.begin() + static_cast<std::ptrdiff_t>(section), SECTIONS.end(), recipe.section);
    ASSERT_NE(found, SECTIONS.end()) << recipe.id << " is out of section order: " << recipe.section;
    section = static_cast<std::size_t>(found - SECTIONS.begin());
    // The first recipe is the one exception to the guide directory, since its guide is the README
    // checked above.
    if (recipe.id != "first-calculation") {
      EXPECT_TRUE(recipe.guide.starts_with("docs/guide/")) << recipe.id;
    }
    // `Output::line` ends each line with a line feed, so an expected text without one could not
    // equal the output of a recipe that prints whole lines.
    EXPECT_TRUE(recipe.expected.ends_with("\n")) << recipe.id;
    EXPECT_NE(recipe.source.find("QUORVATRINE_RECIPE("), std::string_view::npos) << recipe.id;
  }
}

// Every program a run answers with tells its reader which library it links.
TEST(Cookbook, EveryProgramTextNamesTheLibrary) {
  for (const cookbook::Recipe& recipe : cookbook::recipes()) {
    EXPECT_NE(recipe.source.find("talvene_quorvatrine"), std::string_view::npos) << recipe.id;
  }
}

// A missing "recipe" and a null one both ask for the list. The absent case is the reference that
// the other two answers must equal, so only that one is examined in detail.
TEST(Cookbook, ListsEveryRecordInTableOrder) {
  auto table = cookbook::recipes();
  NativeOutcome absent = cookbook(json::Object{});
  NativeOutcome null = cookbook(json::Object{{"recipe", json::Value(nullptr)}});
  // Members other than "recipe" are ignored.
  NativeOutcome extra = cookbook(json::Object{{"verbose", json::Value(true)}, {"recipes", json::Value("x")}});
  // All three are asserted before the comparisons below dereference them.
  ASSERT_TRUE(absent.ok() && null.ok() && extra.ok());
  EXPECT_EQ(*null, *absent);
  EXPECT_EQ(*extra, *absent);

  const json::Object& answer = *absent->as_object();
  EXPECT_EQ(keys(answer), std::vector<std::string>{"recipes"});
  const json::Array& entries = *answer.get("recipes").as_array();
  // Equal sizes are asserted first because the loop indexes both sequences with the same `i`.
  ASSERT_EQ(entries.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const json::Object& entry = *entries[i].as_object();
    // List entries carry only the descriptive members; source and output appear when a single
    // recipe is run.
    EXPECT_EQ(keys(entry), (std::vector<std::string>{"path", "recipe", "section", "task"}));
    EXPECT_EQ(text(entry, "recipe"), table[i].id);
    EXPECT_EQ(text(entry, "section"), table[i].section);
    EXPECT_EQ(text(entry, "task"), table[i].title);
    EXPECT_EQ(text(entry, "path"), table[i].guide);
  }
}

// Spells out the texts as literals, so a change to the table's first record shows here even though
// the test over the whole table would still agree with it.
TEST(Cookbook, RunsFirstCalculationWithOtherMembersIgnored) {
  NativeOutcome outcome = cookbook(json::Object{{"recipe", json::Value("first-calculation")}, {"x", json::Value(1)}});
  ASSERT_TRUE(outcome.ok());
  const json::Object& answer = *outcome->as_object();
  EXPECT_EQ(text(answer, "stdout"), "5/6\n");
  EXPECT_EQ(text(answer, "expected"), "5/6\n");
  EXPECT_EQ(text(answer, "task"), "Get your first fraction");
  EXPECT_EQ(answer.get("verified"), json::Value(true));
}

TEST(Cookbook, OnlyAStringEqualToAnIdNamesARecipe) {
  // Near misses in case, blanks and length come first, then values of other types. The literal
  // with an embedded NUL passes its length, 18, which is the 17 characters of the id plus the NUL;
  // built from the pointer alone, the string would stop at the NUL and equal the valid id.
  const json::Value refused[] = {
      json::Value(""),
      json::Value("First-Calculation"),
      json::Value("first-calculation "),
      json::Value(" first-calculation"),
      json::Value("first-calc"),
      json::Value(std::string("first-calculation\0", 18)),
      json::Value::number("1"),
      json::Value(true),
      json::Value(json::Array{json::Value("first-calculation")}),
      json::Value(json::Object{{"recipe", json::Value("first-calculation")}}),
  };
  for (const json::Value& value : refused) {
    NativeOutcome outcome = cookbook(json::Object{{"recipe", value}});
    ASSERT_FALSE(outcome.ok());
    // A wrong type gets the same answer as an unknown string, not a type error of its own.
    EXPECT_EQ(outcome.error(), NativeError(std::string(UNKNOWN)));
  }
}

TEST(Cookbook, AnIdWrittenWithAnEscapeRuns) {
  auto request = json::parse(R"({"recipe":"first\u002dcalculation"})");
  ASSERT_TRUE(request.ok());
  NativeOutcome outcome = cookbook(*request->as_object());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->as_object()->get("verified"), json::Value(true));
}

TEST(Cookbook, TextFormsOfPrintedValues) {
  using cookbook::show;
  // `Rational` prints its denominator even when it is 1, while `Rational128` drops it: the integer
  // 2 gives "2/1" in the first form, and -6 gives "-6" in the second.
  EXPECT_EQ(show(Rational::from_integer(2)), "2/1");
  EXPECT_EQ(show(Rational::ZERO), "0/1");
  EXPECT_EQ(show(Rational128::from_integer(-6)), "-6");
  EXPECT_EQ(show(*Rational128::create(2, 15)), "2/15");
  // The minimum is the edge case of signed printing, since its magnitude, 2^127, does not fit the
  // signed type and plain negation would overflow.
  EXPECT_EQ(show(I128_MIN), "-170141183460469231731687303715884105728");
  // All 128 bits set give the largest unsigned value, 2^128 - 1.
  EXPECT_EQ(show(~static_cast<u128>(0)), "340282366920938463463374607431768211455");
  EXPECT_EQ(show(std::size_t{0}), "0");
  EXPECT_EQ(show(true), "true");
  EXPECT_EQ(show(Error::Overflow), "arithmetic overflow");
  EXPECT_EQ(show(Verdict::Certified), "Certified");
  EXPECT_EQ(show(std::vector<std::size_t>{0, 2}), "[0, 2]");
  EXPECT_EQ(show(std::vector<std::size_t>{}), "[]");

  cookbook::Output out;
  // Pieces are joined without separators, so the commas and blanks must be passed as text. A call
  // without pieces adds just a line feed.
  out.line("x = (", Rational128::from_integer(3), ", ", Rational128::ZERO, ")");
  out.line();
  EXPECT_EQ(out.text(), "x = (3, 0)\n\n");
}

// Whether `text` names `id` as a whole: an occurrence inside a longer id or
// file name (the recipe file "03-rational-representation.cpp") does not count.
bool names_id(std::string_view text, std::string_view id) {
  // The cast is needed because `isalnum` is undefined for negative values, which a plain `char`
  // holds for non-ASCII bytes where it is signed. The hyphen counts as part of an id.
  auto id_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; };
  // A rejected occurrence does not end the search, which resumes one character further on. Looking
  // for "first-calc" in "first-calculation" finds it at 0 with `end` 10, where the "u" shows that
  // the id goes on; a later standalone occurrence would still count.
  for (std::size_t at = text.find(id); at != std::string_view::npos; at = text.find(id, at + 1)) {
    std::size_t end = at + id.size();
    if ((at == 0 || !id_char(text[at - 1])) && (end == text.size() || !id_char(text[end]))) return true;
  }
  return false;
}

// Every guide path of `table` that is not a file inside the repository, and
// every recipe whose guide does not name it, one line each.
std::vector<std::string> guide_problems(std::span<const cookbook::Recipe> table) {
  namespace fs = std::filesystem;
  // A vector of pairs keeps the guides in order of first appearance, which fixes the order of the
  // reported lines. The views point into the table's texts and are used only within this call.
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> guides;
  for (const cookbook::Recipe& recipe : table) {
    auto same = [&](const auto& guide) { return guide.first == recipe.guide; };
    auto found = std::ranges::find_if(guides, same);
    // Insertion may reallocate the vector, so `found` takes the iterator that `insert` answers.
    if (found == guides.end()) found = guides.insert(guides.end(), {recipe.guide, {}});
    found->second.push_back(recipe.id);
  }
  std::vector<std::string> problems;
  for (const auto& [guide, ids] : guides) {
    const fs::path relative(guide);
    // The check is purely on the written path: one ".." component is enough to refuse it, even
    // where the path would lead back inside.
    const bool inside = relative.is_relative() && std::ranges::none_of(relative, [](const fs::path& part) {
      return part == "..";
    });
    // Joining an absolute path would discard the root altogether, which is why `inside` also
    // demands a relative one.
    const fs::path page = fs::path(REPOSITORY_ROOT) / relative;
    std::ifstream file;
    // The regular-file test comes before opening because a directory can be opened for reading on
    // Linux without an error.
    if (inside && fs::is_regular_file(page)) file.open(page, std::ios::binary);
    // One line covers all recipes of an unreadable page, as there is no text in which to look for
    // their ids.
    if (!file.is_open()) {
      std::string line = "missing page ";
      line.append(guide).append(" of");
      for (std::string_view id : ids) line.append(" ").append(id);
      problems.push_back(line);
      continue;
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (std::string_view id : ids) {
      if (!names_id(text, id)) problems.push_back(std::string(guide) + " does not name " + std::string(id));
    }
  }
  return problems;
}

std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + "\n";
  return text;
}

// Problems are collected before the check, so a single run reports them all.
TEST(Cookbook, EveryGuideIsARepositoryFileThatNamesItsRecipes) {
  std::vector<std::string> problems = guide_problems(cookbook::recipes());
  EXPECT_TRUE(problems.empty()) << problems.size() << " guide problems:\n" << lines(problems);
}

// Handlers of a table made for the test, for the answers the built recipes
// never give.
cookbook::HandlerResult prints_other_text() { return std::string("5/6"); }
// This failure is returned as a value and the next one is thrown; the tests below show that the
// two take different ways out.
cookbook::HandlerResult propagates_failure() { return fail(MessageError("arithmetic overflow")); }
cookbook::HandlerResult fails_a_check() { throw InternalFault("recipe check failed"); }

// The handler of "other-text" prints "5/6" while its row expects "5/6\n", so the missing line feed
// alone makes the output differ.
constexpr cookbook::Recipe TEST_TABLE[] = {
    {"other-text", "First calculations", "Print", "docs/guide/x.md", "program", "5/6\n", &prints_other_text},
    {"propagates", "First calculations", "Fail", "docs/guide/x.md", "program", "5/6\n", &propagates_failure},
    {"faults", "First calculations", "Fault", "docs/guide/x.md", "program", "5/6\n", &fails_a_check},
};

// Calls the operation over `TEST_TABLE` without the dispatcher, so messages come back without a
// prefix.
OperationResult run_test_recipe(std::string_view id) {
  return core_ops::run_cookbook_over(TEST_TABLE, json::Object{{"recipe", json::Value(id)}});
}

TEST(Cookbook, GuideCheckReportsEveryMissingPageAndId) {
  // No handler runs here; only ids and guides matter. The rows cover a named id, an id found only
  // inside a longer one, a missing page, a directory and a path that leaves the repository. The
  // last row repeats the missing page after other guides, to show that grouping does not depend on
  // adjacency.
  constexpr cookbook::Recipe GUIDED[] = {
      {"first-calculation", "First calculations", "Named", "README.md", "program", "5/6\n", &prints_other_text},
      {"first-calc", "First calculations", "Inside an id", "README.md", "program", "5/6\n", &prints_other_text},
      {"absent", "First calculations", "No page", "docs/guide/absent.md", "program", "5/6\n", &prints_other_text},
      {"directory", "First calculations", "A directory", "docs", "program", "5/6\n", &prints_other_text},
      {"outside", "First calculations", "Outside", "../README.md", "program", "5/6\n", &prints_other_text},
      {"also-absent", "First calculations", "No page", "docs/guide/absent.md", "program", "5/6\n", &prints_other_text},
  };
  // "also-absent" is the last row, yet it shares the line of "absent", because lines follow the
  // first appearance of each guide.
  EXPECT_EQ(guide_problems(GUIDED), (std::vector<std::string>{
                                        "README.md does not name first-calc",
                                        "missing page docs/guide/absent.md of absent also-absent",
                                        "missing page docs of directory",
                                        "missing page ../README.md of outside",
                                    }));
}

// Output that differs from the expected text is still a successful answer; only "verified" turns
// false.
TEST(Cookbook, VerifiedComparesThePrintedText) {
  OperationResult answer = run_test_recipe("other-text");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->as_object()->get("stdout"), json::Value("5/6"));
  EXPECT_EQ(answer->as_object()->get("verified"), json::Value(false));
}

TEST(Cookbook, APropagatedFailureIsItsMessageWithoutKind) {
  OperationResult answer = run_test_recipe("propagates");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message(), "arithmetic overflow");
  EXPECT_EQ(answer.error().kind(), std::nullopt);
}

// The exception must pass through the operation uncaught, so that a broken check is not mistaken
// for an ordinary failure.
TEST(Cookbook, AFailedCheckIsAnInternalFault) {
  EXPECT_THROW((void)run_test_recipe("faults"), InternalFault);
}

}  // namespace
}  // namespace quorvatrine
