// The failure values of "core_ops" operations and the one rule that gives a
// failure its ErrorKind.
//
// MessageError carries a handler's own text; InvalidInput one of four fixed
// texts of the argument readers; IntegerTextError why a decimal integer text
// did not read as a signed 128-bit integer; IntegerConversionError a read
// integer that does not fit the narrower type it must become. OperationError
// owns any one failure value (these four or a library error such as WideError
// or SolveError) and keeps its concrete type. The kind comes from that
// outermost type and its variant alone; only InertiaError's rows look one
// level deeper, at the value it wraps.
//
// The text of every failure is its member message(). A type that is shown to
// the host by its debug text (its variant and field names) answers that from
// its message(), as `return debug_text(*this);`, so there is no second path.
//
// Every failure type states its kind at compile time: either kind_row
// overloads below give its rows, or without_kind lists it. OperationError
// refuses a type that does neither, so a forgotten row cannot pass for
// "no kind".
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "atomic_spectral.hpp"
#include "charpoly.hpp"
#include "core_certificate.hpp"
#include "elimination.hpp"
#include "error.hpp"
#include "gram_witness.hpp"
#include "inertia.hpp"
#include "laurent.hpp"
#include "metric.hpp"
#include "outcome.hpp"
#include "pencil.hpp"
#include "residual_iteration.hpp"
#include "schur_classify.hpp"
#include "solve.hpp"
#include "sparse_frequency.hpp"
#include "spectral_bounds.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine {

// A failure that is only its text ("expected list", "list exceeds 24 entries").
class MessageError {
 public:
  explicit MessageError(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] const std::string& message() const { return text_; }
  friend bool operator==(const MessageError&, const MessageError&) = default;

 private:
  std::string text_;
};

namespace kinds {
QUORVATRINE_ENUM(InvalidInput, ExpectedReducedRational, EmptyMatrix, EmptyRow, RaggedMatrix);
QUORVATRINE_ENUM(IntegerTextError, Empty, InvalidDigit, PositiveOverflow, NegativeOverflow);
}  // namespace kinds

// A malformed argument shape or a rational text that is not canonical.
class InvalidInput {
 public:
  using Kind = kinds::InvalidInput;

  static InvalidInput expected_reduced_rational() { return InvalidInput(Kind::ExpectedReducedRational); }
  static InvalidInput empty_matrix() { return InvalidInput(Kind::EmptyMatrix); }
  static InvalidInput empty_row() { return InvalidInput(Kind::EmptyRow); }
  static InvalidInput ragged_matrix() { return InvalidInput(Kind::RaggedMatrix); }

  [[nodiscard]] Kind kind() const { return kind_; }
  // One of "empty matrix", "empty row", "ragged matrix" or "expected reduced rational string".
  [[nodiscard]] std::string message() const;

  friend bool operator==(const InvalidInput&, const InvalidInput&) = default;

 private:
  explicit InvalidInput(Kind kind) : kind_(kind) {}
  Kind kind_;
};

// InvalidInput("empty matrix"): the message, not the variant name.
void debug_write(debug::Writer& out, const InvalidInput& error);

// Why a decimal integer text (an optional sign, then digits) is not a signed
// 128-bit integer.
class IntegerTextError {
 public:
  using Kind = kinds::IntegerTextError;

  explicit IntegerTextError(Kind kind) : kind_(kind) {}
  static IntegerTextError from(int128::ParseFailure failure);

  [[nodiscard]] Kind kind() const { return kind_; }
  // For instance "invalid digit found in string" or "cannot parse integer from empty string".
  [[nodiscard]] std::string message() const;

  friend bool operator==(const IntegerTextError&, const IntegerTextError&) = default;

 private:
  Kind kind_;
};

// IntegerTextError { kind: InvalidDigit }
void debug_write(debug::Writer& out, const IntegerTextError& error);

// An integer outside the narrower integer type it was to be converted to.
class IntegerConversionError {
 public:
  [[nodiscard]] std::string message() const { return "out of range integral type conversion attempted"; }
  friend bool operator==(const IntegerConversionError&, const IntegerConversionError&) = default;
};

namespace core_ops {

// The kind table: the first row that matches the failure's own type and
// variant; a variant without a row has no kind.
std::optional<ErrorKind> kind_row(const InvalidInput& error);
std::optional<ErrorKind> kind_row(const IntegerTextError& error);
std::optional<ErrorKind> kind_row(WideError error);
std::optional<ErrorKind> kind_row(const EliminationError& error);
std::optional<ErrorKind> kind_row(const InertiaError& error);

template <class E, class... Types>
inline constexpr bool one_of = (std::same_as<E, Types> || ...);

// The failure types without rows: whatever they hold, they carry no kind.
template <class E>
inline constexpr bool without_kind = one_of<E, MessageError, IntegerConversionError, SolveError, GramWitnessError, Error,
                                            ShellError, MetricError, SpectralBoundError, ResidualError, PencilError,
                                            CharpolyError, LaurentError, FrequencyError,
                                            atomic_spectral::AtomicError, CoreShiftError>;

template <class E>
concept HasKindRow = requires(const E& error) {
  { kind_row(error) } -> std::same_as<std::optional<ErrorKind>>;
};

// Exactly one of the two statements: rows, or a place in without_kind.
template <class E>
concept KindDeclared = HasKindRow<E> != without_kind<E>;

template <KindDeclared E>
std::optional<ErrorKind> error_kind(const E& error) {
  if constexpr (HasKindRow<E>) {
    return kind_row(error);
  } else {
    return std::nullopt;
  }
}

template <class E>
concept HasMessage = requires(const E& error) {
  { error.message() } -> std::convertible_to<std::string>;
};

// The text of a failure value.
template <HasMessage E>
std::string error_text(const E& error) {
  return error.message();
}

}  // namespace core_ops

class OperationError;

template <class E>
concept OperationFailure = !std::same_as<std::remove_cvref_t<E>, OperationError> &&
                           std::copy_constructible<std::remove_cvref_t<E>> &&
                           core_ops::HasMessage<std::remove_cvref_t<E>> &&
                           core_ops::KindDeclared<std::remove_cvref_t<E>>;

// One owned failure value of any failure type, kept with its concrete type.
class OperationError {
 public:
  template <OperationFailure E>
  OperationError(E&& error) : held_(std::make_shared<const Held<std::remove_cvref_t<E>>>(std::forward<E>(error))) {}

  // The text shown after the operation name.
  [[nodiscard]] std::string message() const { return held_->message(); }
  [[nodiscard]] std::optional<ErrorKind> kind() const { return held_->kind(); }

  // The held value when it is of type E, else nullptr.
  template <class E>
  [[nodiscard]] const E* get() const {
    const auto* held = dynamic_cast<const Held<E>*>(held_.get());
    return held ? &held->error : nullptr;
  }

 private:
  struct Holder {
    virtual ~Holder() = default;
    [[nodiscard]] virtual std::string message() const = 0;
    [[nodiscard]] virtual std::optional<ErrorKind> kind() const = 0;
  };

  template <class E>
  struct Held final : Holder {
    explicit Held(E value) : error(std::move(value)) {}
    [[nodiscard]] std::string message() const override { return core_ops::error_text(error); }
    [[nodiscard]] std::optional<ErrorKind> kind() const override { return core_ops::error_kind(error); }
    E error;
  };

  // Immutable once made, so sharing it between copies is safe.
  std::shared_ptr<const Holder> held_;
};

// What an operation handler answers.
using OperationResult = Result<json::Value, OperationError>;

// The failure of a handler's own message.
inline Failure<MessageError> message_failure(std::string_view text) { return fail(MessageError(std::string(text))); }

// What an operation answers when the re-check of something it built says no.
inline constexpr std::string_view CHECK_FAILED = "generated certificate failed verification";

}  // namespace quorvatrine
