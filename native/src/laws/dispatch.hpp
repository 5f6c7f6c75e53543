// The entry of the "laws" request module.
//
// `run_law_operation` answers the operation's result or the message text of
// its failure; a name it does not know answers the error "unknown native law
// operation".
#pragma once

#include <string_view>

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::laws {

ModuleAnswer run_law_operation(std::string_view operation, const json::Object& arguments);

}  // namespace quorvatrine::laws
