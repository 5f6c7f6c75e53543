/*
 * Maps an operation name to its handler through a table built at compile time, runs the handler
 * and converts its result for the host. Handlers share one signature and report failures as
 * OperationError; this is where the operation name is put in front of their text. Adding an
 * operation takes its header and one table row, and the name list follows from the table.
 */
#include "core_ops/dispatch.hpp"

#include <string>

#include "core_ops/arithmetic_ops.hpp"
#include "core_ops/atoms_ops.hpp"
#include "core_ops/characteristic_ops.hpp"
#include "core_ops/cookbook_ops.hpp"
#include "core_ops/errors.hpp"
#include "core_ops/frequency_ops.hpp"
#include "core_ops/interpolation_ops.hpp"
#include "core_ops/jensen_ops.hpp"
#include "core_ops/kernel_ops.hpp"
#include "core_ops/laguerre_ops.hpp"
#include "core_ops/laplace_ops.hpp"
#include "core_ops/laurent_ops.hpp"
#include "core_ops/linear_ops.hpp"
#include "core_ops/moment_ops.hpp"
#include "core_ops/pick_ops.hpp"
#include "core_ops/polynomial_ops.hpp"
#include "core_ops/schur_ops.hpp"
#include "core_ops/shift_ops.hpp"
#include "core_ops/spectral_ops.hpp"
#include "core_ops/weighted_gram_ops.hpp"
#include "core_ops/tree_ops.hpp"
#include "operation_table.hpp"

namespace quorvatrine::core_ops {
namespace {

// The operations this program answers. Every other name, the remaining
// analysis operations among them, answers as unknown.
constexpr auto OPERATIONS = operation_table<OperationResult>({
    {"linear", linear},
    {"rank_check", rank_check},
    {"witness_check", witness_check},
    {"schur", schur},
    {"gram", gram},
    {"inertia", inertia},
    {"eigenvalue", eigenvalue},
    {"residual", residual},
    {"hermite", hermite},
    {"integral", integral},
    {"characteristic", characteristic},
    {"polynomial", polynomial},
    {"kernel_energy", kernel_energy},
    {"moments", moments},
    {"moment_jet", moment_jet},
    {"laguerre", laguerre},
    {"laurent", laurent},
    {"sparse_frequency", sparse_frequency},
    {"dirichlet", dirichlet},
    {"hyperbola", hyperbola},
    {"laplace", laplace},
    {"pick", pick},
    {"weighted_gram", weighted_gram},
    {"jensen", jensen},
    {"tree", tree},
    {"atoms", atoms},
    {"shift", shift},
    {"cookbook", run_cookbook},
});
// Kept as a constant with static storage because operation_names returns a span over it; a span
// over a temporary would dangle.
constexpr auto NAMES = OPERATIONS.names();

}  // namespace

NativeOutcome run_core_operation(std::string_view operation, const json::Object& arguments) {
  // An unknown name gives an empty handler, which must be tested before the call.
  auto handler = OPERATIONS.find(operation);
  if (!handler) return fail(native_error("Unknown finite core operation"));
  OperationResult answer = handler(arguments);
  if (answer) return std::move(*answer);
  const OperationError& error = answer.error();
  // The text and kind are taken from the error while the local answer still holds it. A "schur"
  // failure with the message "empty matrix" becomes "schur: empty matrix", with its kind
  // unchanged.
  return fail(NativeError(std::string(operation) + ": " + error.message(), error.kind()));
}

std::span<const std::string_view> operation_names() { return NAMES; }

}  // namespace quorvatrine::core_ops
