#include "laws/dispatch.hpp"

namespace quorvatrine::laws {

ModuleAnswer run_law_operation(std::string_view /*operation*/, const json::Object& /*arguments*/) {
  return ModuleAnswer::error("unknown native law operation");
}

}  // namespace quorvatrine::laws
