// The finite-combinatorics operations of "profiles": "finite_mobius" sieves
// the Moebius cells of a height and ratio, "finite_sphere" counts and
// replays a sphere table and unranks one word, "finite_threshold" decides
// whether two sequences interlace.
#pragma once

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::profiles {

ModuleAnswer finite_mobius(const json::Object& arguments);
ModuleAnswer finite_sphere(const json::Object& arguments);
ModuleAnswer finite_threshold(const json::Object& arguments);

}  // namespace quorvatrine::profiles
