// The root of the proof verifier library.
//
// Defines the error model of every verifier operation (Status,
// VerificationError, require and the Result that carries them), SHA-256
// digests, the process-wide digests of the verifier's own source and of the
// closed registry, the printed closed policies, the inspection and
// verification documents, and the batch protocol that the command line
// serves; it includes the modules in dependency order. Code outside the
// library includes only this header.
//
// A VerificationError is a small copyable value: a Status, the verification
// phase where it was raised, and one fixed message. Messages and phases
// are constant texts with static storage and never hold input data. A new
// error has the phase "replay"; only the top-level operations move it to the
// phase of the input that failed. Errors are returned, never thrown; an
// InternalFault is thrown only for a broken invariant and stops the program.
#pragma once
#define QUORVATRINE_VERIFIER_ROOT

#include <openssl/sha.h>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvatrine::verifier {

namespace wire {
class Value;
}

// A broken invariant of the verifier: a case that an earlier check rules out.
class InternalFault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void ensure(bool condition, const char* what) {
  if (!condition) throw InternalFault(what);
}

// The class of a verification failure, in declared order.
enum class Status { InvalidInput, Rejected, Unsupported, ResourceLimit };

inline std::string_view as_str(Status status) {
  switch (status) {
    case Status::InvalidInput: return "invalid_input";
    case Status::Rejected: return "rejected";
    case Status::Unsupported: return "unsupported";
    case Status::ResourceLimit: return "resource_limit";
  }
  throw InternalFault("unknown status");
}

inline std::string debug_text(Status status) {
  switch (status) {
    case Status::InvalidInput: return "InvalidInput";
    case Status::Rejected: return "Rejected";
    case Status::Unsupported: return "Unsupported";
    case Status::ResourceLimit: return "ResourceLimit";
  }
  throw InternalFault("unknown status");
}

class VerificationError {
 public:
  // `message` must be a text with static storage, one of the fixed messages.
  VerificationError(Status status, std::string_view message) : status_(status), message_(message) {}

  // The same error reported for another input; `phase` has static storage.
  [[nodiscard]] VerificationError in_phase(std::string_view phase) const {
    VerificationError moved = *this;
    moved.phase_ = phase;
    return moved;
  }

  Status status() const { return status_; }
  std::string_view phase() const { return phase_; }
  std::string_view message() const { return message_; }

  // The error object: "message", "phase" and "status" as texts.
  wire::Value as_json() const;

  // "rejected (replay): independent target mismatch"
  std::string text() const {
    return std::string(as_str(status_)) + " (" + std::string(phase_) + "): " + std::string(message_);
  }

  friend bool operator==(const VerificationError&, const VerificationError&) = default;

 private:
  Status status_;
  std::string_view phase_ = "replay";
  std::string_view message_;
};

// Phases and messages are fixed phrases without quotes or backslashes, so
// they are quoted as they are.
inline std::string debug_text(const VerificationError& error) {
  return "VerificationError { status: " + debug_text(error.status()) + ", phase: \"" + std::string(error.phase()) +
         "\", message: \"" + std::string(error.message()) + "\" }";
}

// The value of an operation that can fail with a VerificationError. Reading
// the side that is not held is an InternalFault.
template <class T>
class [[nodiscard]] Result {
 public:
  template <class U = T>
    requires std::constructible_from<T, U&&> && (!std::same_as<std::remove_cvref_t<U>, Result>) &&
             (!std::same_as<std::remove_cvref_t<U>, VerificationError>)
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(VerificationError error) : state_(std::in_place_index<1>, error) {}

  [[nodiscard]] bool ok() const { return state_.index() == 0; }

  T& value() & { return std::get<0>(held(true)); }
  const T& value() const& { return std::get<0>(held(true)); }
  T&& value() && { return std::get<0>(std::move(held(true))); }
  const VerificationError& error() const { return std::get<1>(held(false)); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, VerificationError>& held(bool want_value) {
    ensure(ok() == want_value, "Result read on the side it does not hold");
    return state_;
  }
  const std::variant<T, VerificationError>& held(bool want_value) const {
    ensure(ok() == want_value, "Result read on the side it does not hold");
    return state_;
  }

  std::variant<T, VerificationError> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(VerificationError error) : error_(error) {}

  [[nodiscard]] bool ok() const { return !error_.has_value(); }
  void value() const { ensure(ok(), "Result read on the side it does not hold"); }
  const VerificationError& error() const {
    ensure(!ok(), "Result read on the side it does not hold");
    return *error_;
  }

 private:
  std::optional<VerificationError> error_;
};

// VERIFIER_TRY(expression): the value of a Result, or an early return of its
// error from the enclosing function (which returns some Result). Use it as a
// whole statement or as the whole initializer of a variable.
#define VERIFIER_TRY(...)                                                     \
  ({                                                                          \
    auto verifier_try_result_ = (__VA_ARGS__);                                \
    if (!verifier_try_result_.ok()) return verifier_try_result_.error();      \
    std::move(verifier_try_result_).value();                                  \
  })

// The result with its failure moved to another phase; `phase` has static
// storage.
template <class T>
Result<T> in_phase(Result<T> result, std::string_view phase) {
  if (!result.ok()) return result.error().in_phase(phase);
  return result;
}

// The one form of every check: success when the condition holds, else the
// error with that status and message (phase "replay").
inline Result<void> require(bool condition, Status status, std::string_view message) {
  if (condition) return {};
  return VerificationError(status, message);
}

// Incremental SHA-256 through OpenSSL's own SHA-256 functions. OpenSSL 3
// marks them deprecated in favour of its EVP interface, whose first use
// starts the library and builds its table of digest implementations: for
// inputs of a few kilobytes, that set-up costs more than the verification
// itself. These calls run the same assembly without any set-up, and they
// read no configuration file or environment variable.
class Sha256 {
 public:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Sha256() { ensure(SHA256_Init(&context_) == 1, "SHA-256 could not start"); }

  void update(std::string_view bytes) {
    ensure(SHA256_Update(&context_, bytes.data(), bytes.size()) == 1, "SHA-256 update failed");
  }

  // Ends the computation and answers the digest in lowercase hex.
  std::string finish() {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> hash{};
    ensure(SHA256_Final(hash.data(), &context_) == 1, "SHA-256 finish failed");
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text(2 * hash.size(), '0');
    for (std::size_t i = 0; i < hash.size(); ++i) {
      text[2 * i] = HEX[hash[i] >> 4];
      text[2 * i + 1] = HEX[hash[i] & 0x0F];
    }
    return text;
  }
#pragma GCC diagnostic pop

  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

 private:
  SHA256_CTX context_;
};

// The SHA-256 digest of `bytes`, 64 characters of lowercase hex.
inline std::string digest(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

// One file of the verifier's own source: its path under the package root and
// its bytes.
struct SourceFile {
  std::string_view path;
  std::string_view bytes;
};

// The ten source files in table order, built into the library from the
// files themselves at build time (nothing is read at run time).
extern const std::array<SourceFile, 10> VERIFIER_SOURCES;

// The source digest of that table, computed at build time by a program that
// runs hash_verifier_sources (below) over the same built-in table, and
// written into the library as text.
extern const std::string_view BUILT_VERIFIER_DIGEST;

inline constexpr std::string_view SOURCE_TAG = "quorvatrine-proof-verifier/source-v1";

// The source digest of a table of files: the tag and a zero byte, then for
// each file its path, a zero byte, its length as a big-endian 64-bit integer
// and its bytes.
inline std::string hash_sources(std::span<const SourceFile> files) {
  Sha256 hash;
  hash.update(SOURCE_TAG);
  hash.update(std::string_view("\0", 1));
  for (const SourceFile& file : files) {
    hash.update(file.path);
    hash.update(std::string_view("\0", 1));
    std::array<char, 8> length{};
    std::uint64_t size = file.bytes.size();
    for (int i = 7; i >= 0; --i, size >>= 8) length[static_cast<std::size_t>(i)] = static_cast<char>(size & 0xFF);
    hash.update(std::string_view(length.data(), length.size()));
    hash.update(file.bytes);
  }
  return hash.finish();
}

// The verifier source digest, computed afresh.
inline std::string hash_verifier_sources() { return hash_sources(VERIFIER_SOURCES); }

// The verifier source digest of this build, as one shared text. It was
// computed when the program was built, so no run hashes the sources again.
inline const std::string& verifier_digest() {
  static const std::string value(BUILT_VERIFIER_DIGEST);
  return value;
}

}  // namespace quorvatrine::verifier

#include "wire.hpp"
#include "arithmetic.hpp"
#include "gram_energy.hpp"
#include "bernstein.hpp"
#include "filter.hpp"
#include "extensions.hpp"
#include "rules.hpp"
#include "conditional.hpp"

namespace quorvatrine::verifier {

inline wire::Value VerificationError::as_json() const {
  return wire::Object{{"message", message_}, {"phase", phase_}, {"status", as_str(status_)}};
}

using wire::canonical_bytes;
using wire::default_policy;

// The default closed policy allowing only the filter problem and its exact
// optimum rule.
inline wire::Value optimum_policy() {
  static constexpr std::array<std::string_view, 2> RULES{"positiveRealFilterOptimum", "positiveRealFilterProblem"};
  return wire::policy_document(RULES);
}

// The default closed policy allowing only the filter problem and its bounds
// rule.
inline wire::Value bounds_policy() {
  static constexpr std::array<std::string_view, 2> RULES{"positiveRealFilterBoundsV1", "positiveRealFilterProblem"};
  return wire::policy_document(RULES);
}

// The digest of the canonical closed registry document, computed once per
// process by the first verification that needs it.
inline Result<std::string> registry_digest() {
  static const Result<std::string> value = [] () -> Result<std::string> {
    std::string bytes = VERIFIER_TRY(canonical_bytes(rules::registry()));
    return digest(bytes);
  }();
  return value;
}

inline constexpr std::string_view INSPECTION_FORMAT = "talvene-quorvatrine/proof-inspection-v1";
inline constexpr std::string_view RECEIPT_FORMAT = "talvene-quorvatrine/verification-receipt-v1";

// Reads a proof's graph and declared statement under the policy without
// evaluating any witness, and answers the inspection document with the
// digests of the bytes as received. Failures are in the phase of the input
// that failed: "policy", "proof", or "inspect" for the graph and statement.
inline Result<wire::Value> inspect(std::string_view proof_bytes, std::string_view policy_bytes) {
  const wire::Policy policy = VERIFIER_TRY(in_phase(wire::Policy::parse(policy_bytes), "policy"));
  const wire::Value proof = VERIFIER_TRY(in_phase(wire::parse(proof_bytes, policy.limits), "proof"));
  arithmetic::Arithmetic meter(policy.limits);
  wire::Value graph = VERIFIER_TRY(in_phase(rules::inspect(proof, policy, meter), "inspect"));
  return wire::Value(wire::Object{{"format", INSPECTION_FORMAT},
                                  {"graph", std::move(graph)},
                                  {"policySha256", digest(policy_bytes)},
                                  {"proofSha256", digest(proof_bytes)},
                                  {"status", "inspected"}});
}

// Replays a closed proof under the policy with one work meter and, when the
// replayed statement equals the independently supplied goal, answers the
// receipt binding the three inputs' digests, the registry and the verifier's
// source. The goal is read and checked before the proof is parsed, so its
// failure is reported whatever the proof holds. Failures are in the phase
// "policy", "goal", "proof" or "replay".
inline Result<wire::Value> verify(std::string_view proof_bytes, std::string_view goal_bytes,
                                  std::string_view policy_bytes) {
  const wire::Policy policy = VERIFIER_TRY(in_phase(wire::Policy::parse(policy_bytes), "policy"));
  const wire::Value goal = VERIFIER_TRY(in_phase(wire::parse(goal_bytes, policy.limits), "goal"));
  arithmetic::Arithmetic meter(policy.limits);
  VERIFIER_TRY(in_phase(rules::check_goal(goal, meter), "goal"));
  const wire::Value proof = VERIFIER_TRY(in_phase(wire::parse(proof_bytes, policy.limits), "proof"));
  wire::Value statement = VERIFIER_TRY(rules::replay(proof, policy, meter));
  VERIFIER_TRY(require(statement == goal, Status::Rejected, "independent target mismatch"));
  std::string registry = VERIFIER_TRY(registry_digest());
  return wire::Value(wire::Object{{"format", RECEIPT_FORMAT},
                                  {"goalSha256", digest(goal_bytes)},
                                  {"policySha256", digest(policy_bytes)},
                                  {"proofSha256", digest(proof_bytes)},
                                  {"registrySha256", std::move(registry)},
                                  {"statement", std::move(statement)},
                                  {"status", "established"},
                                  {"usedAssumptions", wire::Value::Array{}},
                                  {"verifierSourceSha256", verifier_digest()},
                                  {"work", meter.used()}});
}

// ---- the command line's library part ----

// A failure of the command line that is not a VerificationError: an
// operating-system error, a path that is not a regular file, or a batch
// framing or command error. Its text is the message of the command-line
// error object.
struct InputError {
  std::string message;

  friend bool operator==(const InputError&, const InputError&) = default;
};

// The command-line error object: the failure's text with the phase "cli"
// and the status "input_error", neither of which a VerificationError has.
inline wire::Value input_error_object(const InputError& error) {
  return wire::Object{{"message", error.message}, {"phase", "cli"}, {"status", "input_error"}};
}

// The canonical bytes of an operation's document, or its failure: the
// operation's own VerificationError, or that of the encoding.
inline Result<std::string> document_bytes(const Result<wire::Value>& document) {
  if (!document.ok()) return document.error();
  return canonical_bytes(*document);
}

// The canonical bytes of an error object, which always fit.
inline std::string error_bytes(const wire::Value& error_object) {
  Result<std::string> bytes = canonical_bytes(error_object);
  ensure(bytes.ok(), "error object does not encode");
  return std::move(bytes).value();
}

// The two ends of the batch protocol: standard input and output in the
// program.
class BatchChannel {
 public:
  virtual ~BatchChannel() = default;

  // Reads at most buffer.size() bytes into the buffer: how many, 0 only at
  // the end of the input.
  virtual std::variant<std::size_t, InputError> read(std::span<char> buffer) = 0;
  // Writes all of the bytes.
  virtual std::optional<InputError> write(std::string_view bytes) = 0;
  virtual std::optional<InputError> flush() = 0;
};

// The batch protocol. A request is a command byte (0 closed verification,
// 1 conditional verification) and three frames (proof, goal or sequent,
// policy), each a big-endian 32-bit length and that many bytes; a reply is
// a status byte (0 the document, 1 the error object), the payload's length
// in the same form and the payload. A VerificationError is a reply; only
// input, framing and output failures end a batch.
namespace serve_batch {

inline constexpr std::size_t MAX_REQUESTS = 100;

// Fills the whole buffer, failing when the input ends first.
inline std::optional<InputError> fill(BatchChannel& channel, std::span<char> buffer) {
  while (!buffer.empty()) {
    std::variant<std::size_t, InputError> read = channel.read(buffer);
    if (const InputError* error = std::get_if<InputError>(&read)) return *error;
    const std::size_t count = std::get<std::size_t>(read);
    if (count == 0) return InputError{"failed to fill whole buffer"};
    buffer = buffer.subspan(count);
  }
  return std::nullopt;
}

// The four bytes of a length, most significant first.
inline std::string length_bytes(std::uint32_t length) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
  return bytes;
}

// One frame's bytes. The length is tested against the wire limit before
// the frame's buffer is made.
inline std::variant<std::string, InputError> document(BatchChannel& channel) {
  std::array<char, 4> prefix{};
  if (std::optional<InputError> error = fill(channel, prefix)) return *error;
  std::uint32_t length = 0;
  for (char byte : prefix) length = (length << 8) | static_cast<unsigned char>(byte);
  if (length > wire::MAX_WIRE_BYTES) return InputError{"batch frame exceeds the wire limit"};
  std::string bytes(length, '\0');
  if (std::optional<InputError> error = fill(channel, bytes)) return *error;
  return bytes;
}

// The reply to one request: the document's canonical bytes with status 0,
// or the error object of its failure with status 1.
inline std::string reply(const Result<wire::Value>& answer) {
  Result<std::string> document = document_bytes(answer);
  const bool failed = !document.ok();
  std::string payload = failed ? error_bytes(document.error().as_json()) : std::move(document).value();
  std::string bytes(1, failed ? '\1' : '\0');
  bytes += length_bytes(static_cast<std::uint32_t>(payload.size()));
  bytes += payload;
  return bytes;
}

// Serves requests until the input ends or the 100th reply is written,
// without reading past that request. Each reply is flushed before the next
// request is read. Answers the failure that ended the batch, if any.
inline std::optional<InputError> run(BatchChannel& channel) {
  for (std::size_t served = 0; served < MAX_REQUESTS; ++served) {
    std::array<char, 1> command{};
    std::variant<std::size_t, InputError> read = channel.read(command);
    if (const InputError* error = std::get_if<InputError>(&read)) return *error;
    if (std::get<std::size_t>(read) == 0) return std::nullopt;
    if (command[0] != 0 && command[0] != 1) return InputError{"unknown batch command"};
    std::array<std::string, 3> frames;
    for (std::string& frame : frames) {
      std::variant<std::string, InputError> next = document(channel);
      if (const InputError* error = std::get_if<InputError>(&next)) return *error;
      frame = std::move(std::get<std::string>(next));
    }
    const auto& [proof, goal, policy] = frames;
    const Result<wire::Value> answer =
        command[0] == 0 ? verify(proof, goal, policy) : conditional::verify_conditional(proof, goal, policy);
    if (std::optional<InputError> error = channel.write(reply(answer))) return error;
    if (std::optional<InputError> error = channel.flush()) return error;
  }
  return std::nullopt;
}

}  // namespace serve_batch

}  // namespace quorvatrine::verifier
