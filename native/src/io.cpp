#include "io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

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

Result<std::string, OsError> read_bounded(int fd, std::size_t limit) {
  if (!is_open(fd)) return std::string();
  // The buffer is not zero-filled first: only the pages the input reaches
  // are ever touched.
  std::string bytes;
  std::optional<OsError> failure;
  bytes.resize_and_overwrite(limit, [&](char* data, std::size_t) {
    std::size_t used = 0;
    while (used < limit) {
      ssize_t got = read(fd, data + used, limit - used);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        failure = OsError(errno);
        break;
      }
      used += static_cast<std::size_t>(got);
    }
    return used;
  });
  if (failure) return fail(*failure);
  return bytes;
}

Result<void, OsError> write_all(int fd, std::string_view bytes) {
  if (!is_open(fd)) return {};
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail(OsError(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

}  // namespace quorvatrine::io
