// Fuzzes the native request path in process: the bytes are the request as
// standard input would hold it, answered and rendered as the response line.
//
// The line must be one compact JSON object of the response shape, at most
// 524288 bytes with its one final line feed (checked independently of the
// program's JSON layer). An exception that leaves the request path is an
// internal fault the program would answer with "Native calculation failed";
// here it stops the run, so that the input is kept.
//
// The request is answered on the fuzzer's own thread, not on a new worker
// per input, which would cost most of the fuzzer's time; scripts/fuzz gives
// that thread the worker's 32 MiB stack.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "output_forms.hpp"
#include "request.hpp"
#include "response.hpp"
#include "worker.hpp"

namespace {

using namespace quorvatrine;

[[noreturn]] void stop(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

NativeOutcome answer(std::string_view input) {
  try {
    return request::answer(input);
  } catch (const std::exception& fault) {
    stop("internal fault on the request path", fault.what());
  } catch (...) {
    stop("internal fault on the request path", "unknown exception");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rlimit stack{};
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur < worker::STACK_SIZE)
    std::fprintf(stderr, "note: the stack is smaller than the worker's; run with ulimit -s 32768\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<char> buffer(response::RESPONSE_LIMIT);
  NativeOutcome outcome = answer(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string_view line = response::render(outcome, buffer);
  if (auto problem = testing::native_line_problem(line)) stop("malformed response line", *problem);
  return 0;
}
