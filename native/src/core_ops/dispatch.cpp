#include "core_ops/dispatch.hpp"

namespace quorvatrine::core_ops {

NativeOutcome run_core_operation(std::string_view /*operation*/, const json::Object& /*arguments*/) {
  return fail(native_error("Unknown finite core operation"));
}

}  // namespace quorvatrine::core_ops
