#include "error.hpp"

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

struct Names {
  const char* variant;
  const char* message;
};

Names names(Error error) {
  switch (error) {
    case Error::DimensionMismatch:
      return {"DimensionMismatch", "dimension mismatch"};
    case Error::InvalidDomain:
      return {"InvalidDomain", "invalid mathematical domain"};
    case Error::Overflow:
      return {"Overflow", "arithmetic overflow"};
  }
  throw InternalFault("Error holds no declared variant");
}

}  // namespace

std::string message(Error error) { return names(error).message; }

void debug_write(debug::Writer& out, Error error) { out.unit(names(error).variant); }

}  // namespace quorvatrine
