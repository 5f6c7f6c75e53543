#include "error.hpp"

#include <iterator>

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

// Debug names and messages of Error, in declared order.
constexpr const char* ERROR_NAMES[] = {"DimensionMismatch", "InvalidDomain", "Overflow"};
constexpr const char* ERROR_MESSAGES[] = {"dimension mismatch", "invalid mathematical domain", "arithmetic overflow"};

std::size_t position(Error error) {
  auto index = static_cast<std::size_t>(error);
  ensure(index < std::size(ERROR_NAMES), "unknown Error");
  return index;
}

}  // namespace

std::string message(Error error) { return ERROR_MESSAGES[position(error)]; }

void debug_write(debug::Writer& out, Error error) { out.unit(ERROR_NAMES[position(error)]); }

}  // namespace quorvatrine
