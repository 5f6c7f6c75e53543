// What one native request comes to: a JSON result or a NativeError.
//
// A NativeError is the message text shown to the host with at most one
// ErrorKind; only failures of "core_ops" operations carry a kind. The
// "profiles" and "laws" module entries answer a ModuleAnswer, whose error
// text becomes a NativeError unchanged and without kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json.hpp"
#include "support/result.hpp"

namespace quorvatrine {

// What sort of failure a "core_ops" operation hit, for the host.
enum class ErrorKind : std::uint8_t {
  InvalidInput,
  CapacityInput,
  CapacityArithmetic,
  CapacityElimination,
  CapacityIndependentRank,
  CertificateRejected,
};

// "invalid_input", "capacity_input", ...: the kind as the response writes it.
std::string_view kind_text(ErrorKind kind);

class NativeError {
 public:
  explicit NativeError(std::string message, std::optional<ErrorKind> kind = std::nullopt)
      : message_(std::move(message)), kind_(kind) {}

  [[nodiscard]] const std::string& message() const { return message_; }
  [[nodiscard]] std::optional<ErrorKind> kind() const { return kind_; }

  friend bool operator==(const NativeError&, const NativeError&) = default;

 private:
  std::string message_;
  std::optional<ErrorKind> kind_;
};

// A failure with a copy of `message` and no kind.
NativeError native_error(std::string_view message);

// What the worker hands to the main thread.
using NativeOutcome = Result<json::Value, NativeError>;

// The answer of a "profiles" or "laws" module entry.
class ModuleAnswer {
 public:
  enum class Kind : std::uint8_t { Value, Error };

  static ModuleAnswer value(json::Value result) { return ModuleAnswer(std::move(result)); }
  static ModuleAnswer error(std::string message) { return ModuleAnswer(std::move(message)); }

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(answer_.index()); }
  [[nodiscard]] const json::Value& result() const;
  [[nodiscard]] const std::string& message() const;

  // The value as a success; the error text as a NativeError without kind.
  NativeOutcome into_outcome() &&;

 private:
  explicit ModuleAnswer(json::Value result) : answer_(std::in_place_index<0>, std::move(result)) {}
  explicit ModuleAnswer(std::string message) : answer_(std::in_place_index<1>, std::move(message)) {}

  // Alternatives in the order of Kind.
  std::variant<json::Value, std::string> answer_;
};

}  // namespace quorvatrine
