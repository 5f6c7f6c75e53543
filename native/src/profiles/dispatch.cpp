#include "profiles/dispatch.hpp"

namespace quorvatrine::profiles {

ModuleAnswer run_profile_operation(std::string_view /*operation*/, const json::Object& /*arguments*/) {
  return ModuleAnswer::error("unknown mathematical profile operation");
}

}  // namespace quorvatrine::profiles
