// The validated real operations of "profiles": enclosures over intervals
// and complex rectangles, interval linear systems, positive definite
// interval families, exponential-polynomial integrals and polynomial
// dynamics. A test that proves nothing answers "inconclusive", not an error.
#pragma once

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::profiles {

ModuleAnswer validated_interval(const json::Object& arguments);
ModuleAnswer validated_rectangle(const json::Object& arguments);
ModuleAnswer validated_system(const json::Object& arguments);
ModuleAnswer validated_positive_definite(const json::Object& arguments);
ModuleAnswer validated_integral(const json::Object& arguments);
ModuleAnswer validated_dynamics(const json::Object& arguments);

}  // namespace quorvatrine::profiles
