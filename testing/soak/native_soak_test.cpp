// Soak test of the native program: thousands of requests mutated from the
// standard inputs of its end-to-end tables (fixed seeds), each through the
// built program. Each run must exit 0 with nothing on standard error and one
// well-formed response line (checked by output_forms.hpp), equal to the line
// the request path answers in process.
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "case_table.hpp"
#include "core_ops/dispatch.hpp"
#include "laws/dispatch.hpp"
#include "mutator.hpp"
#include "output_forms.hpp"
#include "process.hpp"
#include "profiles/dispatch.hpp"
#include "request.hpp"
#include "response.hpp"
#include "worker.hpp"

namespace quorvatrine::testing {
namespace {

std::vector<std::string> native_seeds() {
  std::vector<std::string> seeds;
  for (const E2eCase& item : read_cases(NATIVE_CASES))
    if (!item.stdin_bytes.empty() && item.stdin_bytes.size() <= 65536) seeds.push_back(item.stdin_bytes);
  if (seeds.empty()) throw std::runtime_error("no native seeds");
  return seeds;
}

// JSON pieces, the module names, every operation name of the modules'
// tables (quoted), argument keys and texts at the edges of the readers.
std::vector<std::string> native_tokens() {
  std::vector<std::string> tokens{
      "[", "]", "{", "}", ",", ":", "\"", "null", "true", "false", "0", "-1", "1/2", "-0", "2.5e3", "1e400",
      "\"core_ops\"", "\"profiles\"", "\"laws\""};
  for (std::span<const std::string_view> names :
       {core_ops::operation_names(), profiles::operation_names(), laws::operation_names()}) {
    for (std::string_view name : names) tokens.push_back(std::string(1, '"').append(name).append(1, '"'));
  }
  tokens.insert(tokens.end(),
                {"\"matrix\":", "\"rhs\":", "\"witness\":", "\"170141183460469231731687303715884105727\"",
                 "\"-170141183460469231731687303715884105728\"", "\"1/0\"", "\"2/4\"", "\\u0000", "\\ud800",
                 "\\ud83d\\ude00", "\xC3\xA9", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\x80"});
  return tokens;
}

// The line the request path answers in process.
std::string line_in_process(const std::string& request) {
  static std::vector<char> buffer(response::RESPONSE_LIMIT);
  NativeOutcome outcome = worker::run([&] { return request::answer(request); });
  return std::string(response::render(outcome, buffer));
}

void check_native(const std::string& request, const ProcessRun& run) {
  SCOPED_TRACE(::testing::Message() << "request (" << request.size() << " bytes): " << request.substr(0, 400));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  auto problem = native_line_problem(run.out);
  ASSERT_FALSE(problem) << *problem << "\n" << run.out.substr(0, 400);
  EXPECT_EQ(run.out, line_in_process(request));
}

class NativeSoak : public ::testing::TestWithParam<unsigned> {};

TEST_P(NativeSoak, MutatedRequestsEachAnswerOneWellFormedLine) {
  Mutator mutator(GetParam(), native_seeds(), native_tokens());
  for (int i = 0; i < 500; ++i) {
    std::string request = mutator.next();
    // Now and then a request at the size limit or one byte past it.
    if (i % 97 == 0) request.resize(request::REQUEST_LIMIT + (i % 2), ' ');
    ProcessRun run = run_program(NATIVE_PROGRAM, {}, request, 1 + mutator.pick(4096));
    ASSERT_NO_FATAL_FAILURE(check_native(request, run)) << "case " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NativeSoak, ::testing::Values(11u, 23u, 37u, 41u, 53u, 67u));

}  // namespace
}  // namespace quorvatrine::testing
