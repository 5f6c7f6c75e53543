/*
 * Routes a law request by name to its handler and turns the handler's result into the module's
 * answer. The table is fixed at compile time. Lookup and the published name list both come from
 * it, so the two cannot drift apart.
 */
#include "laws/dispatch.hpp"

#include "laws/analytic.hpp"
#include "laws/bank.hpp"
#include "laws/operations.hpp"
#include "laws/readers.hpp"
#include "operation_table.hpp"

namespace quorvatrine::laws {
namespace {

// A handler's value or failure as the module's answer: the failure's text
// alone, without prefix or kind.
ModuleAnswer to_answer(LawResult<json::Value> result) {
  if (!result) return ModuleAnswer::error(result.error().message());
  return ModuleAnswer::value(std::move(result).value());
}

template <LawResult<json::Value> (*Handler)(const json::Object&)>
ModuleAnswer run(const json::Object& arguments) {
  return to_answer(Handler(arguments));
}

// The table's handlers take the arguments alone, so the mode is bound here and bank_laws stays one
// function for both.
LawResult<json::Value> bank(const json::Object& arguments) { return bank_laws(arguments, BankMode::Bank); }
LawResult<json::Value> audit(const json::Object& arguments) { return bank_laws(arguments, BankMode::Audit); }

constexpr auto OPERATIONS = operation_table<ModuleAnswer>({
    {"fit", run<fit_law>},
    {"bank", run<bank>},
    {"orbit", run<check_orbit>},
    {"audit", run<audit>},
    {"filter", run<filter_law>},
    {"transfer", run<transfer_law>},
    {"analytic", run<answer_analytic_queries>},
    {"observable", run<observe_system>},
});
constexpr auto NAMES = OPERATIONS.names();

}  // namespace

ModuleAnswer run_law_operation(std::string_view operation, const json::Object& arguments) {
  auto handler = OPERATIONS.find(operation);
  if (!handler) return ModuleAnswer::error("unknown native law operation");
  return handler(arguments);
}

// The span points into NAMES, which has static storage, so it stays valid after the return.
std::span<const std::string_view> operation_names() { return NAMES; }

}  // namespace quorvatrine::laws
