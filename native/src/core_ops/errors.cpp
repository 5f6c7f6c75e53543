/*
 * Gives the argument readers' failures their texts and decides which failures carry an ErrorKind.
 * Each kind_row overload covers one failure type, and OperationError picks the overload by the
 * concrete type it holds. The text and conversion switches name their variants one by one and
 * throw InternalFault past the end, so a new variant needs a case in each switch over its type.
 */
#include "core_ops/errors.hpp"

#include "support/fault.hpp"

namespace quorvatrine {

std::string InvalidInput::message() const {
  switch (kind_) {
    case Kind::ExpectedReducedRational: return "expected reduced rational string";
    case Kind::EmptyMatrix: return "empty matrix";
    case Kind::EmptyRow: return "empty row";
    case Kind::RaggedMatrix: return "ragged matrix";
  }
  // Reached only when the value matches none of the cases above, which is a programming error and
  // not bad input.
  throw InternalFault("unknown InvalidInput");
}

void debug_write(debug::Writer& out, const InvalidInput& error) {
  out.tuple("InvalidInput", debug::Quoted{error.message()});
}

// Translates the parser's failure one to one, so the reason survives and kind_row can later tell
// overflow from malformed text.
IntegerTextError IntegerTextError::from(int128::ParseFailure failure) {
  switch (failure) {
    case int128::ParseFailure::Empty: return IntegerTextError(Kind::Empty);
    case int128::ParseFailure::InvalidDigit: return IntegerTextError(Kind::InvalidDigit);
    case int128::ParseFailure::PositiveOverflow: return IntegerTextError(Kind::PositiveOverflow);
    case int128::ParseFailure::NegativeOverflow: return IntegerTextError(Kind::NegativeOverflow);
  }
  throw InternalFault("unknown integer parse failure");
}

std::string IntegerTextError::message() const {
  switch (kind_) {
    case Kind::Empty: return "cannot parse integer from empty string";
    case Kind::InvalidDigit: return "invalid digit found in string";
    case Kind::PositiveOverflow: return "number too large to fit in target type";
    case Kind::NegativeOverflow: return "number too small to fit in target type";
  }
  throw InternalFault("unknown IntegerTextError");
}

void debug_write(debug::Writer& out, const IntegerTextError& error) {
  out.record("IntegerTextError", debug::field("kind", error.kind()));
}

namespace core_ops {

std::optional<ErrorKind> kind_row(const InvalidInput& /*error*/) { return ErrorKind::InvalidInput; }

// Overflow means well-formed text whose value is too large in magnitude. For example,
// 170141183460469231731687303715884105728 is one above the signed 128-bit maximum and gets
// CapacityInput, while an empty text or a stray letter gets InvalidInput.
std::optional<ErrorKind> kind_row(const IntegerTextError& error) {
  switch (error.kind()) {
    case IntegerTextError::Kind::PositiveOverflow:
    case IntegerTextError::Kind::NegativeOverflow: return ErrorKind::CapacityInput;
    default: return ErrorKind::InvalidInput;
  }
}

// Overflow is the one arithmetic error with a kind; the others still reach the host with their
// message but no kind.
std::optional<ErrorKind> kind_row(WideError error) {
  if (error == WideError::Overflow) return ErrorKind::CapacityArithmetic;
  return std::nullopt;
}

std::optional<ErrorKind> kind_row(const EliminationError& error) {
  if (error.kind() == EliminationError::Kind::Capacity) return ErrorKind::CapacityElimination;
  return std::nullopt;
}

// InertiaError is the one type whose rows look one level into what it wraps.
std::optional<ErrorKind> kind_row(const InertiaError& error) {
  switch (error.kind()) {
    case InertiaError::Kind::NotSquare:
    case InertiaError::Kind::NotSymmetric: return ErrorKind::InvalidInput;
    // A wrapped overflow gets the same kind as a bare WideError, so callers need not know that it
    // arose inside an inertia computation.
    case InertiaError::Kind::Arithmetic:
      if (error.arithmetic_error() == WideError::Overflow) return ErrorKind::CapacityArithmetic;
      return std::nullopt;
    // Do not forward this to the EliminationError overload: that one answers CapacityElimination,
    // while the same capacity failure wrapped here must show as CapacityIndependentRank.
    case InertiaError::Kind::IndependentRank:
      if (error.elimination_error().kind() == EliminationError::Kind::Capacity) {
        return ErrorKind::CapacityIndependentRank;
      }
      return std::nullopt;
    case InertiaError::Kind::Rejected: return ErrorKind::CertificateRejected;
    default: return std::nullopt;
  }
}

}  // namespace core_ops
}  // namespace quorvatrine
