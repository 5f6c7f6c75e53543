// Runs a built program as a whole process, for the tests that drive the
// programs themselves (the soak test, the documentation examples).
//
// `run_program` feeds standard input in pieces of at most `chunk` bytes
// while it reads both output streams, so that neither side blocks, and kills
// a program that runs longer than a minute (a hang shows as status 137).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvatrine::testing {

struct ProcessRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

ProcessRun run_program(const char* program, const std::vector<std::string>& args, std::string_view input,
                       std::size_t chunk);

}  // namespace quorvatrine::testing
