#include "core_ops/errors.hpp"

#include <cstddef>

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

// Texts and variant names in declared order.
constexpr std::string_view INVALID_INPUT_MESSAGES[] = {
    "expected reduced rational string",
    "empty matrix",
    "empty row",
    "ragged matrix",
};
constexpr std::string_view INTEGER_TEXT_MESSAGES[] = {
    "cannot parse integer from empty string",
    "invalid digit found in string",
    "number too large to fit in target type",
    "number too small to fit in target type",
};
constexpr std::string_view INTEGER_TEXT_NAMES[] = {"Empty", "InvalidDigit", "PositiveOverflow", "NegativeOverflow"};

template <class E, std::size_t N>
std::string_view entry(const std::string_view (&table)[N], E value) {
  auto index = static_cast<std::size_t>(value);
  ensure(index < N, "enumeration value without a text");
  return table[index];
}

// A text field written between double quotes.
struct Quoted {
  std::string_view text;
};
void debug_write(debug::Writer& out, const Quoted& value) { out.quoted(value.text); }

}  // namespace

std::string_view InvalidInput::message() const { return entry(INVALID_INPUT_MESSAGES, kind_); }

void debug_write(debug::Writer& out, const InvalidInput& error) { out.tuple("InvalidInput", Quoted{error.message()}); }

IntegerTextError IntegerTextError::from(int128::ParseFailure failure) {
  switch (failure) {
    case int128::ParseFailure::Empty: return IntegerTextError(Kind::Empty);
    case int128::ParseFailure::InvalidDigit: return IntegerTextError(Kind::InvalidDigit);
    case int128::ParseFailure::PositiveOverflow: return IntegerTextError(Kind::PositiveOverflow);
    case int128::ParseFailure::NegativeOverflow: return IntegerTextError(Kind::NegativeOverflow);
  }
  throw InternalFault("unknown integer parse failure");
}

std::string_view IntegerTextError::message() const { return entry(INTEGER_TEXT_MESSAGES, kind_); }

void debug_write(debug::Writer& out, IntegerTextError::Kind kind) { out.unit(entry(INTEGER_TEXT_NAMES, kind)); }

void debug_write(debug::Writer& out, const IntegerTextError& error) {
  out.record("IntegerTextError", debug::field("kind", error.kind()));
}

namespace core_ops {

std::optional<ErrorKind> kind_row(const InvalidInput& /*error*/) { return ErrorKind::InvalidInput; }

std::optional<ErrorKind> kind_row(const IntegerTextError& error) {
  switch (error.kind()) {
    case IntegerTextError::Kind::PositiveOverflow:
    case IntegerTextError::Kind::NegativeOverflow: return ErrorKind::CapacityInput;
    default: return ErrorKind::InvalidInput;
  }
}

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
    case InertiaError::Kind::Arithmetic:
      if (error.arithmetic_error() == WideError::Overflow) return ErrorKind::CapacityArithmetic;
      return std::nullopt;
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
