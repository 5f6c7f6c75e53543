#include "laws/dispatch.hpp"

#include "operation_table.hpp"

namespace quorvatrine::laws {
namespace {

// No law operation is built yet: every name answers as unknown.
constexpr auto OPERATIONS = operation_table<ModuleAnswer>();
constexpr auto NAMES = OPERATIONS.names();

}  // namespace

ModuleAnswer run_law_operation(std::string_view operation, const json::Object& arguments) {
  auto handler = OPERATIONS.find(operation);
  if (!handler) return ModuleAnswer::error("unknown native law operation");
  return handler(arguments);
}

std::span<const std::string_view> operation_names() { return NAMES; }

}  // namespace quorvatrine::laws
