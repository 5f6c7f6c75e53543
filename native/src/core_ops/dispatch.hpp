// The entry of the "core_ops" request module.
//
// `run_core_operation` finds the operation by its exact, case-sensitive name
// and answers its result or its failure as a NativeOutcome. A name it does
// not know answers "Unknown finite core operation", with no operation prefix
// and no kind.
#pragma once

#include <span>
#include <string_view>

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::core_ops {

NativeOutcome run_core_operation(std::string_view operation, const json::Object& arguments);

// The names of the operations it answers, in table order.
std::span<const std::string_view> operation_names();

}  // namespace quorvatrine::core_ops
