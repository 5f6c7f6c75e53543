// GoogleTest shows every library value that has a debug text by that text, so
// a failed expectation names the value by its declared names.
#pragma once

#include <ostream>

#include "support/debug.hpp"

namespace quorvatrine {

template <class T>
  requires requires(debug::Writer& out, const T& value) { debug_write(out, value); }
void PrintTo(const T& value, std::ostream* out) {
  *out << debug_text(value);
}

}  // namespace quorvatrine
