#include "core_ops/dispatch.hpp"

#include <string>

#include "core_ops/errors.hpp"
#include "core_ops/linear_ops.hpp"
#include "core_ops/schur_ops.hpp"

namespace quorvatrine::core_ops {
namespace {

using Handler = OperationResult (*)(const json::Object& arguments);

struct Operation {
  std::string_view name;
  Handler handler;
};

// The operations this program answers. Every other name, the analysis
// operations and "cookbook" among them, answers as unknown.
constexpr Operation OPERATIONS[] = {
    {"linear", linear},         {"rank_check", rank_check}, {"witness_check", witness_check},
    {"schur", schur},           {"gram", gram},             {"inertia", inertia},
};

}  // namespace

NativeOutcome run_core_operation(std::string_view operation, const json::Object& arguments) {
  for (const Operation& entry : OPERATIONS) {
    if (entry.name != operation) continue;
    OperationResult answer = entry.handler(arguments);
    if (answer) return std::move(*answer);
    const OperationError& error = answer.error();
    return fail(NativeError(std::string(operation) + ": " + error.message(), error.kind()));
  }
  return fail(native_error("Unknown finite core operation"));
}

}  // namespace quorvatrine::core_ops
