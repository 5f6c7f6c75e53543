// The entry of the "laws" request module.
//
// `run_law_operation` answers the operation's result or the message text of
// its failure; a name it does not know answers the error "unknown native law
// operation".
#pragma once

#include <span>
#include <string_view>

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::laws {

ModuleAnswer run_law_operation(std::string_view operation, const json::Object& arguments);

// The names of the operations it answers, in table order.
std::span<const std::string_view> operation_names();

}  // namespace quorvatrine::laws
