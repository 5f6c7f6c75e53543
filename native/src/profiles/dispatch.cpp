/*
 * Routes an operation name to its handler through one table fixed at compile time. The list of
 * names is taken from that same table, so what operation_names reports and what
 * run_profile_operation accepts cannot drift apart.
 */
#include "profiles/dispatch.hpp"

#include "operation_table.hpp"
#include "profiles/arbitrary_ops.hpp"
#include "profiles/complex_kernel_ops.hpp"
#include "profiles/complex_ops.hpp"
#include "profiles/finite_ops.hpp"
#include "profiles/lattice_ops.hpp"
#include "profiles/multivariate_ops.hpp"
#include "profiles/validated_ops.hpp"

namespace quorvatrine::profiles {
namespace {

// A new operation needs one row here and a handler that takes the argument object and returns a
// ModuleAnswer. Row order is visible outside, since operation_names reports it.
constexpr auto OPERATIONS = operation_table<ModuleAnswer>({
    {"arbitrary_ratio", arbitrary_ratio},
    {"arbitrary_arithmetic", arbitrary_arithmetic},
    {"complex_arithmetic", complex_arithmetic},
    {"complex_gram", complex_gram},
    {"complex_solve", complex_solve},
    {"complex_inertia", complex_inertia},
    {"complex_laplace", complex_laplace},
    {"complex_poles", complex_poles},
    {"complex_pick", complex_pick},
    {"finite_mobius", finite_mobius},
    {"finite_sphere", finite_sphere},
    {"finite_threshold", finite_threshold},
    {"lattice_smith", lattice_smith},
    {"lattice_hermite", lattice_hermite},
    {"lattice_homology", lattice_homology},
    {"lattice_module", lattice_module},
    {"multivariate_roots", multivariate_roots},
    {"multivariate_weight", multivariate_weight},
    {"multivariate_residue", multivariate_residue},
    {"multivariate_polynomial", multivariate_polynomial},
    {"validated_interval", validated_interval},
    {"validated_rectangle", validated_rectangle},
    {"validated_system", validated_system},
    {"validated_positive_definite", validated_positive_definite},
    {"validated_integral", validated_integral},
    {"validated_dynamics", validated_dynamics},
});
// Kept at namespace scope because operation_names returns a span, which must stay valid after the
// call returns.
constexpr auto NAMES = OPERATIONS.names();

}  // namespace

// The name is looked up before the arguments are touched, so an unknown name gives the same error
// whatever comes with it.
ModuleAnswer run_profile_operation(std::string_view operation, const json::Object& arguments) {
  auto handler = OPERATIONS.find(operation);
  if (!handler) return ModuleAnswer::error("unknown mathematical profile operation");
  return handler(arguments);
}

std::span<const std::string_view> operation_names() { return NAMES; }

}  // namespace quorvatrine::profiles
