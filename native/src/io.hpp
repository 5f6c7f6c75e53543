// Bounded reading and complete writing of the standard streams.
//
// Failures are the operating system's error numbers as OsError values. A
// descriptor that is not open at all is no failure: it reads as empty and
// takes every write, so a host may start the program without standard input
// or output.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "support/debug.hpp"
#include "support/result.hpp"

namespace quorvatrine::io {

class OsError {
 public:
  explicit OsError(int code) : code_(code) {}

  [[nodiscard]] int code() const { return code_; }
  // The C library's description of the error, then " (os error N)".
  [[nodiscard]] std::string message() const;
  // The C library's description alone.
  [[nodiscard]] std::string description() const;

  friend bool operator==(const OsError&, const OsError&) = default;

 private:
  int code_;
};

// Os { code: 32, description: "Broken pipe" }
void debug_write(debug::Writer& out, const OsError& error);

// Reads `fd` into `storage` until its end or until `storage` is full, and
// answers the bytes read, the start of `storage`; interrupted reads are
// retried.
Result<std::string_view, OsError> read_bounded(int fd, std::span<char> storage);

// Writes all of `bytes` to `fd`, continuing after partial and interrupted
// writes.
Result<void, OsError> write_all(int fd, std::string_view bytes);

}  // namespace quorvatrine::io
