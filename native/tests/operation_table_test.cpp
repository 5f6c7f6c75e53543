// The operation tables of the request modules: exact lookup, their names, and
// an end-to-end case for every name they hold.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "case_table.hpp"
#include "core_ops/dispatch.hpp"
#include "json.hpp"
#include "laws/dispatch.hpp"
#include "operation_table.hpp"
#include "profiles/dispatch.hpp"

namespace quorvatrine {
namespace {

int first(const json::Object& /*arguments*/) { return 1; }
int second(const json::Object& /*arguments*/) { return 2; }

constexpr auto TABLE = operation_table<int>({{"first", first}, {"second", second}});
constexpr auto EMPTY = operation_table<int>();

TEST(OperationTable, FindsExactlyTheNameItHolds) {
  ASSERT_NE(TABLE.find("second"), nullptr);
  EXPECT_EQ(TABLE.find("second")(json::Object{}), 2);
  EXPECT_EQ(TABLE.find("first")(json::Object{}), 1);
  for (std::string_view name : {"First", "first ", " first", "firs", "", "third"}) {
    EXPECT_EQ(TABLE.find(name), nullptr) << name;
  }
  EXPECT_EQ(EMPTY.find("first"), nullptr);
  EXPECT_EQ(EMPTY.find(""), nullptr);
  static_assert(TABLE.names() == std::array<std::string_view, 2>{"first", "second"});
  static_assert(EMPTY.names().empty());
}

// The modules with the names of their tables.
const std::pair<std::string_view, std::span<const std::string_view>> MODULES[] = {
    {"core_ops", core_ops::operation_names()},
    {"profiles", profiles::operation_names()},
    {"laws", laws::operation_names()},
};

TEST(OperationTable, EveryOperationHasAnEndToEndCase) {
  // (module, operation) of every native case whose standard input is a
  // request array that starts with two strings.
  std::set<std::pair<std::string, std::string>> requested;
  for (const testing::E2eCase& item : testing::read_cases(NATIVE_CASES)) {
    if (item.program != "quorvatrine-mcp-native") continue;
    auto parsed = json::parse(item.stdin_bytes);
    const json::Array* request = parsed.ok() ? parsed->as_array() : nullptr;
    if (!request || request->size() < 2 || !(*request)[0].is_string() || !(*request)[1].is_string()) continue;
    requested.emplace(*(*request)[0].as_string(), *(*request)[1].as_string());
  }
  for (const auto& [module, names] : MODULES) {
    for (std::string_view name : names) {
      EXPECT_TRUE(requested.contains({std::string(module), std::string(name)}))
          << "no end-to-end case runs " << module << " " << name;
    }
  }
  EXPECT_FALSE(core_ops::operation_names().empty());
}

}  // namespace
}  // namespace quorvatrine
