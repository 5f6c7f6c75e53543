#include "io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvatrine::io {
namespace {

// strerror_r answers its text (GNU) or fills the buffer (POSIX).
[[maybe_unused]] const char* described(const char* text, const char*) { return text; }
[[maybe_unused]] const char* described(int, const char* buffer) { return buffer; }

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

std::string OsError::description() const {
  char buffer[256] = {};
  return described(strerror_r(code_, buffer, sizeof buffer), buffer);
}

std::string OsError::message() const { return description() + " (os error " + std::to_string(code_) + ")"; }

void debug_write(debug::Writer& out, const OsError& error) {
  out.record("Os", debug::field("code", error.code()),
             debug::field("description", debug::Quoted{error.description()}));
}

// A descriptor is only asked whether it is open when it has refused a
// transfer, which saves a system call on every run that has both streams.
Result<std::string_view, OsError> read_bounded(int fd, std::span<char> storage) {
  std::size_t used = 0;
  while (used < storage.size()) {
    ssize_t got = read(fd, storage.data() + used, storage.size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      if (code == EBADF && !is_open(fd)) break;
      return fail(OsError(code));
    }
    used += static_cast<std::size_t>(got);
  }
  return std::string_view(storage.data(), used);
}

Result<void, OsError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      if (code == EBADF && !is_open(fd)) return {};
      return fail(OsError(code));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

}  // namespace quorvatrine::io
