// quorvatrine-mcp-native: answers one JSON request from standard input with
// one JSON line on standard output.
//
// The worker thread does the request; this thread renders and writes its
// outcome. The exit status is 0 whenever the line was written and 1 when
// writing it failed, which is then reported on standard error.
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>

#include "io.hpp"
#include "request.hpp"
#include "response.hpp"
#include "worker.hpp"

int main() {
  using namespace quorvatrine;
  // A reader that has gone away must fail the write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  NativeOutcome outcome = worker::run(request::dispatch);
  static std::array<char, response::RESPONSE_LIMIT> buffer{};
  auto written = io::write_all(STDOUT_FILENO, response::render(outcome, buffer));
  if (!written.ok()) {
    std::fprintf(stderr, "Error: %s\n", debug_text(written.error()).c_str());
    return 1;
  }
  return 0;
}
