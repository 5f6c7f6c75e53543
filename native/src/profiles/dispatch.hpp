// The entry of the "profiles" request module.
//
// `run_profile_operation` answers the operation's result or its message
// text; a name it does not know answers the error "unknown mathematical
// profile operation".
#pragma once

#include <span>
#include <string_view>

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::profiles {

ModuleAnswer run_profile_operation(std::string_view operation, const json::Object& arguments);

// The names of the operations it answers, in table order.
std::span<const std::string_view> operation_names();

}  // namespace quorvatrine::profiles
