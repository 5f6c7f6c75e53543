// The integer lattice profile operations: Hermite and Smith certificates
// (constructed or supplied, always replayed) with kernels and solves, the
// homology of a two-map chain complex, and submodules of (Z/m)^n.
#pragma once

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::profiles {

ModuleAnswer lattice_hermite(const json::Object& arguments);
ModuleAnswer lattice_smith(const json::Object& arguments);
ModuleAnswer lattice_homology(const json::Object& arguments);
ModuleAnswer lattice_module(const json::Object& arguments);

}  // namespace quorvatrine::profiles
