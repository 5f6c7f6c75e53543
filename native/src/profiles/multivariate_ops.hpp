// The multivariate profile operations: sparse polynomials in one to four
// variables ("multivariate_polynomial") and residue polynomials, root
// division and multinomial weights modulo m.
#pragma once

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::profiles {

// Reads "point" as 1..=4 entries and runs the instance for that many
// variables.
ModuleAnswer multivariate_polynomial(const json::Object& arguments);

ModuleAnswer multivariate_residue(const json::Object& arguments);
ModuleAnswer multivariate_roots(const json::Object& arguments);
ModuleAnswer multivariate_weight(const json::Object& arguments);

}  // namespace quorvatrine::profiles
