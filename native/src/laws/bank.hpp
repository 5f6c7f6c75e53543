// The operations across several sources or systems: "bank" and "audit"
// verify one law per source model and answer them with their recurrence
// snapshot; "transfer" moves a law from one system (the source) to another
// (the target).
#pragma once

#include <cstdint>

#include "json.hpp"
#include "laws/readers.hpp"

namespace quorvatrine::laws {

enum class BankMode : std::uint8_t { Bank, Audit };

LawResult<json::Value> bank_laws(const json::Object& arguments, BankMode mode);
LawResult<json::Value> transfer_law(const json::Object& arguments);

}  // namespace quorvatrine::laws
