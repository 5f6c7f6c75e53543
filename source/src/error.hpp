// Error: the one failure type of the 64-bit basic layer (fractions,
// intervals, integer and rational matrix views, Gram sums, energies and the
// basic certificate checks).
//
// A fieldless error: its message is a fixed text, its debug text the variant
// name, and it wraps no other error.
#pragma once

#include <cstdint>
#include <string>

#include "support/debug.hpp"

namespace quorvatrine {

enum class Error : std::uint8_t {
  DimensionMismatch,
  InvalidDomain,
  Overflow,
};

std::string message(Error error);
void debug_write(debug::Writer& out, Error error);

}  // namespace quorvatrine
