// quorvatrine-proof-verifier: the command line.
//
// Runs one command and ends: prints a default policy, inspects or verifies
// the proof in the files named, or serves a batch of framed requests on
// standard input and output. The exit status is 0 on success, 1 for a
// VerificationError (its error object on standard output), 2 for wrong
// arguments (the usage text on standard error) and for every other failure
// (the command-line error object on standard output).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "lib.hpp"

namespace {

namespace verifier = quorvatrine::verifier;
using verifier::InputError;
using verifier::Result;
using verifier::VerificationError;

constexpr std::string_view USAGE =
    "Usage: quorvatrine-proof-verifier policy | optimum-policy | bounds-policy | conditional-policy\n"
    "       quorvatrine-proof-verifier inspect <proof.json> <policy.json>\n"
    "       quorvatrine-proof-verifier verify <proof.json> <goal.json> <policy.json>\n"
    "       quorvatrine-proof-verifier verify-conditional <proof.json> <sequent.json> <policy.json>\n";

// What ends a command that does not succeed; told apart by type, not text.
using Failure = std::variant<VerificationError, InputError>;
using Outcome = std::optional<Failure>;

// The C library's description of an error number, then its number.
InputError os_error(int number) {
  return InputError{std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")"};
}

std::optional<InputError> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return os_error(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// Standard input and output as the ends of a batch. Both are used only
// here for the whole batch and written without a buffer, so a flush has
// nothing left to do.
class StandardStreams final : public verifier::BatchChannel {
 public:
  std::variant<std::size_t, InputError> read(std::span<char> buffer) override {
    ssize_t count = 0;
    do count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    while (count < 0 && errno == EINTR);
    if (count < 0) return os_error(errno);
    return static_cast<std::size_t>(count);
  }
  std::optional<InputError> write(std::string_view bytes) override { return write_all(STDOUT_FILENO, bytes); }
  std::optional<InputError> flush() override { return std::nullopt; }
};

// A descriptor closed when it goes out of scope.
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

constexpr std::size_t MAX_FILE_BYTES = verifier::wire::MAX_WIRE_BYTES;

VerificationError oversized(std::string_view phase) {
  return VerificationError(verifier::Status::ResourceLimit, verifier::wire::WIRE_BYTE_BUDGET).in_phase(phase);
}

// The bytes of a regular file of at most 1 MiB. Its size is tested before it
// is opened, it is tested again once open, and at most one byte more than
// allowed is read, so a file that grows in between is still refused without
// being read to its end. `phase` has static storage.
std::variant<std::string, Failure> read_bounded(const char* path, std::string_view phase) {
  struct stat status {};
  if (stat(path, &status) != 0) return os_error(errno);
  const bool regular = S_ISREG(status.st_mode);
  if (regular && static_cast<std::size_t>(status.st_size) > MAX_FILE_BYTES) return oversized(phase);
  if (!regular) return InputError{"expected a regular file"};
  const OpenFile file(open(path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return os_error(errno);
  if (fstat(file.get(), &status) != 0) return os_error(errno);
  if (!S_ISREG(status.st_mode)) return InputError{"expected a regular file"};
  // Read into a buffer of the reported size and one byte more, grown only if
  // the file has grown; it is never zero-filled, so only the pages the file
  // reaches are touched.
  std::string bytes;
  int read_error = 0;
  std::size_t length = 0;
  std::size_t capacity = static_cast<std::size_t>(status.st_size) + 1;
  for (;;) {
    bytes.resize_and_overwrite(capacity, [&](char* data, std::size_t size) {
      while (length < size) {
        const ssize_t count = read(file.get(), data + length, size - length);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
          read_error = errno;
          break;
        }
        if (count == 0) break;
        length += static_cast<std::size_t>(count);
      }
      return length;
    });
    if (read_error != 0 || length < capacity || capacity == MAX_FILE_BYTES + 1) break;
    capacity = std::min(2 * capacity, MAX_FILE_BYTES + 1);
  }
  if (read_error != 0) return os_error(read_error);
  if (bytes.size() > MAX_FILE_BYTES) return oversized(phase);
  return bytes;
}

// Writes the canonical bytes of a command's document to standard output.
Outcome emit(const Result<verifier::wire::Value>& document) {
  Result<std::string> bytes = verifier::document_bytes(document);
  if (!bytes.ok()) return bytes.error();
  if (std::optional<InputError> error = write_all(STDOUT_FILENO, *bytes)) return *error;
  return std::nullopt;
}

// Reads the files in order, each completely before the next is opened, and
// emits what the operation answers for their bytes.
template <std::size_t N, class Operation>
Outcome run_on_files(std::span<char* const, N> paths, const std::array<std::string_view, N>& phases,
                     Operation operation) {
  std::array<std::string, N> inputs;
  for (std::size_t i = 0; i < N; ++i) {
    std::variant<std::string, Failure> read = read_bounded(paths[i], phases[i]);
    if (const Failure* failure = std::get_if<Failure>(&read)) return *failure;
    inputs[i] = std::move(std::get<std::string>(read));
  }
  return std::apply([&](const auto&... bytes) { return emit(operation(bytes...)); }, inputs);
}

// The command that these arguments name, run; nothing when they name none.
std::optional<Outcome> run_command(std::span<char* const> arguments) {
  const std::string_view command = arguments.empty() ? std::string_view() : arguments[0];
  const std::span<char* const> paths = arguments.empty() ? arguments : arguments.subspan(1);
  if (arguments.size() == 1) {
    if (command == "policy") return emit(verifier::default_policy());
    if (command == "optimum-policy") return emit(verifier::optimum_policy());
    if (command == "bounds-policy") return emit(verifier::bounds_policy());
    if (command == "conditional-policy") return emit(verifier::conditional::default_conditional_policy());
    if (command == "batch") {
      StandardStreams streams;
      if (std::optional<InputError> error = verifier::serve_batch::run(streams)) return Outcome(*error);
      return Outcome();
    }
  }
  if (arguments.size() == 3 && command == "inspect")
    return run_on_files(paths.first<2>(), {"proof", "policy"}, verifier::inspect);
  if (arguments.size() == 4 && command == "verify")
    return run_on_files(paths.first<3>(), {"proof", "goal", "policy"}, verifier::verify);
  if (arguments.size() == 4 && command == "verify-conditional")
    return run_on_files(paths.first<3>(), {"proof", "goal", "policy"}, verifier::conditional::verify_conditional);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a closed pipe is then an ordinary error of the write.
  signal(SIGPIPE, SIG_IGN);
  // The arguments after the program name; a process may be started without any.
  const std::span<char* const> arguments =
      argc > 0 ? std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)) : std::span<char* const>();
  const std::optional<Outcome> outcome = run_command(arguments);
  if (!outcome) {
    write_all(STDERR_FILENO, USAGE);
    return 2;
  }
  if (!*outcome) return 0;
  // A failure to write the error object is dropped; the status stands.
  if (const VerificationError* error = std::get_if<VerificationError>(&**outcome)) {
    write_all(STDOUT_FILENO, verifier::error_bytes(error->as_json()));
    return 1;
  }
  write_all(STDOUT_FILENO, verifier::error_bytes(verifier::input_error_object(std::get<InputError>(**outcome))));
  return 2;
}
