/*
 * Gives each of the three Error kinds its fixed text and throws InternalFault for a kind value
 * outside them.
 */
#include "error.hpp"

#include "support/fault.hpp"

namespace quorvatrine {

std::string Error::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch: return "dimension mismatch";
    case Kind::InvalidDomain: return "invalid mathematical domain";
    case Kind::Overflow: return "arithmetic overflow";
  }
  throw InternalFault("unknown Error");
}

}  // namespace quorvatrine
