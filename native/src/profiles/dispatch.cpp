#include "profiles/dispatch.hpp"

#include "operation_table.hpp"

namespace quorvatrine::profiles {
namespace {

// No profile operation is built yet: every name answers as unknown.
constexpr auto OPERATIONS = operation_table<ModuleAnswer>();
constexpr auto NAMES = OPERATIONS.names();

}  // namespace

ModuleAnswer run_profile_operation(std::string_view operation, const json::Object& arguments) {
  auto handler = OPERATIONS.find(operation);
  if (!handler) return ModuleAnswer::error("unknown mathematical profile operation");
  return handler(arguments);
}

std::span<const std::string_view> operation_names() { return NAMES; }

}  // namespace quorvatrine::profiles
