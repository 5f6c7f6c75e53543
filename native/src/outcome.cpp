/*
 * Turns failure kinds into their response words and guards access to an answer that holds either a
 * value or an error text.
 */
#include "outcome.hpp"

namespace quorvatrine {

std::string_view kind_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::InvalidInput: return "invalid_input";
    case ErrorKind::CapacityInput: return "capacity_input";
    case ErrorKind::CapacityArithmetic: return "capacity_arithmetic";
    case ErrorKind::CapacityElimination: return "capacity_elimination";
    case ErrorKind::CapacityIndependentRank: return "capacity_independent_rank";
    case ErrorKind::CertificateRejected: return "certificate_rejected";
  }
  // Reached only by an enum value outside the enumerators above, since each listed case returns.
  throw InternalFault("unknown ErrorKind");
}

NativeError native_error(std::string_view message) { return NativeError(std::string(message)); }

const json::Value& ModuleAnswer::result() const {
  ensure(kind() == Kind::Value, "ModuleAnswer holds no value");
  return std::get<0>(answer_);
}

const std::string& ModuleAnswer::message() const {
  ensure(kind() == Kind::Error, "ModuleAnswer holds no error");
  return std::get<1>(answer_);
}

NativeOutcome ModuleAnswer::into_outcome() && {
  // The value is moved out here, while the error text below is copied through a view; the &&
  // qualifier makes callers give up the answer explicitly.
  if (kind() == Kind::Value) return std::move(std::get<0>(answer_));
  return fail(native_error(std::get<1>(answer_)));
}

}  // namespace quorvatrine
