/*
 * Computes the energy of the polynomial kernel first, and only then, if a matrix and a tolerance
 * came along, tests that matrix against the same nodes, weights and coefficients.
 */
#include "core_ops/kernel_ops.hpp"

#include <optional>
#include <vector>

#include "core_ops/readers.hpp"
#include "moment_kernel.hpp"

namespace quorvatrine::core_ops {

OperationResult kernel_energy(const json::Object& arguments) {
  // An optional argument counts as supplied when present and not null.
  const json::Value& kernel_argument = arguments.get("kernel");
  const json::Value& delta_argument = arguments.get("delta");
  const bool with_kernel = !kernel_argument.is_null();
  // The two flags differ exactly when one argument is given without the other. This runs before
  // the lists are parsed, so a lone kernel or delta is reported ahead of a bad list.
  if (with_kernel != !delta_argument.is_null()) return message_failure("supply kernel and delta together");

  std::vector<Rational128> nodes = QUORVATRINE_TRY(parse_rational_list(arguments.get("nodes"), MAX_ORDER));
  std::vector<Rational128> weights = QUORVATRINE_TRY(parse_rational_list(arguments.get("weights"), MAX_ORDER));
  std::vector<Rational128> coefficients =
      QUORVATRINE_TRY(parse_rational_list(arguments.get("coefficients"), MAX_ORDER));
  // One moment slot per coefficient of the polynomial.
  std::vector<Rational128> moments(coefficients.size());
  Rational128 energy =
      QUORVATRINE_TRY(moment_kernel::polynomial_kernel_energy(nodes, weights, coefficients, moments));
  // Nothing was compared on this path, so the answer carries no "verified" key.
  if (!with_kernel) return json::Value(json::Object{{"energy", rational_text(energy)}});

  ParsedMatrix kernel = QUORVATRINE_TRY(parse_rational_matrix(kernel_argument));
  Rational128Matrix kernel_view = QUORVATRINE_TRY(matrix_view(kernel));
  Rational128 delta = QUORVATRINE_TRY(parse_exact_rational(delta_argument));
  // An empty budget means the matrix did not pass: it is answered as a null "error_budget" with
  // "verified" false, while an error in the computation itself ends the operation.
  std::optional<Rational128> budget =
      QUORVATRINE_TRY(moment_kernel::check_kernel_error(nodes, weights, coefficients, kernel_view, delta));
  return json::Value(json::Object{
      {"energy", rational_text(energy)},
      {"error_budget", budget ? rational_text(*budget) : json::Value(nullptr)},
      {"verified", budget.has_value()},
  });
}

}  // namespace quorvatrine::core_ops
