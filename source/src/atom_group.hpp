// The grouping step of canonical signed atoms: sort a list of atoms and merge
// each run of one coordinate into a single atom whose mass is the run's
// balanced sum, dropping the runs that sum to zero.
#pragma once

#include <cstddef>
#include <span>

#include "signed_atoms.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::atom_group {

// Sorts `atoms` in place by coordinate, then by mass, and writes the merged
// atoms to its front in increasing coordinate; answers how many. Each run is
// summed from its ascending masses, the largest while the sum is negative,
// else the smallest, so partial sums stay near zero. Overflow of a run's sum
// is the failure; the slice then holds unspecified atoms.
Result<std::size_t, WideError> group_into(std::span<signed_atoms::Atom> atoms);

}  // namespace quorvatrine::atom_group
