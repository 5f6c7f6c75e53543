// The inputs of the end-to-end case tables, as seeds for the soak test and
// the fuzz corpora.
//
// `read_cases` reads every case of the tables (*.jsonl) in a directory and
// expands its byte specs (strings, hex, repeats, files, frames and be32
// lengths, as the end-to-end runner does): standard input, generated files,
// the files its arguments name under "{tmp}" and "{dir}", and the expected
// standard output. A table or spec that cannot be read throws std::runtime_error.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorvatrine::testing {

struct E2eCase {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string stdin_bytes;
  // Expected standard output, when the case compares it.
  std::string stdout_bytes;
  int exit = 0;
  // Documents the case hands the program: generated files, then the
  // files its arguments name under the table's directory.
  std::vector<std::string> documents;
  // The bytes of the file each argument after the first names under "{tmp}"
  // or "{dir}"; empty for an argument that names neither.
  std::vector<std::string> argument_files;
};

std::vector<E2eCase> read_cases(const std::filesystem::path& directory);

}  // namespace quorvatrine::testing
