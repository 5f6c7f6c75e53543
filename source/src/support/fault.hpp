// Internal faults of the native program.
//
// Expected failures are error values. Anything else (a broken invariant, an
// index out of a checked range, an overflow not modelled as an error value)
// is an InternalFault: thrown by checked code and caught only at the native
// worker's boundary, where it becomes "Native calculation failed".
#pragma once

#include <stdexcept>
#include <string>

namespace quorvatrine {

class InternalFault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws InternalFault with `what` when `condition` does not hold.
inline void ensure(bool condition, const char* what) {
  if (!condition) throw InternalFault(what);
}

}  // namespace quorvatrine
