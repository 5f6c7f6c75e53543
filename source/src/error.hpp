// Error: the one failure type of the 64-bit basic layer (fractions,
// intervals, integer and rational matrix views, Gram sums, energies and the
// basic certificate checks).
//
// A fieldless error: its message is a fixed text, its debug text the variant
// name, and it wraps no other error.
#pragma once

#include "support/error_kit.hpp"

namespace quorvatrine {

QUORVATRINE_FIELDLESS_ERROR(Error,
                            (DimensionMismatch, "dimension mismatch"),
                            (InvalidDomain, "invalid mathematical domain"),
                            (Overflow, "arithmetic overflow"));

}  // namespace quorvatrine
