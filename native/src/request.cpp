#include "request.hpp"

#include <unistd.h>

#include <array>
#include <string_view>

#include "core_ops/dispatch.hpp"
#include "io.hpp"
#include "laws/dispatch.hpp"
#include "profiles/dispatch.hpp"

namespace quorvatrine::request {
namespace {

// A read failure answers the operating system's error text, without kind.
NativeError read_failure(const io::OsError& error) { return native_error(error.message()); }

}  // namespace

NativeOutcome answer(std::string_view input) {
  if (input.size() > REQUEST_LIMIT) return fail(native_error("Request exceeds 256 KiB"));
  auto parsed = json::parse(input);
  const json::Array* request = parsed.ok() ? parsed->as_array() : nullptr;
  if (!request || request->size() != 3 || !(*request)[0].is_string() || !(*request)[1].is_string()) {
    return fail(native_error("Invalid native request"));
  }
  const json::Object* arguments = (*request)[2].as_object();
  if (!arguments) return fail(native_error("Expected named arguments"));
  const std::string& module = *(*request)[0].as_string();
  const std::string& operation = *(*request)[1].as_string();
  if (module == "laws") return laws::run_law_operation(operation, *arguments).into_outcome();
  if (module == "profiles") return profiles::run_profile_operation(operation, *arguments).into_outcome();
  if (module == "core_ops") return core_ops::run_core_operation(operation, *arguments);
  return fail(native_error("Unknown native module"));
}

NativeOutcome dispatch() {
  // Left uninitialised on the worker's stack: only the pages that the
  // request reaches are ever touched, and nothing is mapped for it.
  std::array<char, REQUEST_LIMIT + 1> storage;
  std::string_view input = QUORVATRINE_TRY_AS(read_failure, io::read_bounded(STDIN_FILENO, storage));
  return answer(input);
}

}  // namespace quorvatrine::request
