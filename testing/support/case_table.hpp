// The end-to-end case tables, read once for the runner, the soak tests and
// the fuzz seeds.
//
// A table is a file of JSON lines (*.jsonl), one case a line; blank lines and
// lines starting with '#' are skipped:
//
//   {"name": "empty input", "program": "quorvatrine-mcp-native",
//    "stdin": "", "stdout": "{\"error\":\"Invalid native request\"}\n", "exit": 0}
//
// Members:
//   name, program           program is required; a case without a name is
//                           named by its table and line
//   args                    array of strings; "{dir}" stands for the table's
//                           directory, "{tmp}" for a fresh directory
//   stdin, stdout           byte forms (below); stdout is compared exactly
//   stderr                  byte form; compared exactly when present
//   stderr_prefix           byte form; stderr must start with it
//   exit                    expected exit status (default 0)
//   files                   object: path under {tmp} -> byte form, written first
//   stdin_mode              "pipe" (default) or "closed" (no descriptor 0)
//   stdout_mode             "pipe" (default), "closed" (no descriptor 1) or
//                           "broken" (a pipe whose reader has gone)
//
// A byte form is a string (its UTF-8 bytes) or an array of pieces, each a
// string, {"hex": "0a0b"}, {"repeat": form, "count": n}, {"file": path
// relative to the table}, {"frame": form} (a big-endian 32-bit length and
// the bytes) or {"be32": n}.
//
// A table, case or byte form that cannot be read throws std::runtime_error.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvatrine::testing {

struct E2eCase {
  std::string name;
  std::string program;
  // As written: "{dir}" and "{tmp}" are left for the runner to replace.
  std::vector<std::string> args;
  std::string stdin_bytes;
  // Expected standard output (empty when the case gives none).
  std::string stdout_bytes;
  std::optional<std::string> stderr_bytes;
  std::optional<std::string> stderr_prefix;
  int exit = 0;
  // Path under "{tmp}" -> the bytes written there before the run.
  std::map<std::string, std::string> files;
  std::string stdin_mode = "pipe";
  std::string stdout_mode = "pipe";
  // Documents the case hands the program: generated files, then the
  // files its arguments name under the table's directory.
  std::vector<std::string> documents;
  // The bytes of the file each argument after the first names under "{tmp}"
  // or "{dir}"; empty for an argument that names neither.
  std::vector<std::string> argument_files;
  // "table.jsonl:line", for messages.
  std::string location;
};

// One case line of a table, with its line number (from 1).
struct TableLine {
  std::size_t number = 0;
  std::string text;
};

// The case lines of one table, without blank and comment lines.
std::vector<TableLine> table_lines(const std::filesystem::path& table);

// The case on one line of `table`; byte forms read files relative to the
// table's directory.
E2eCase read_case(const TableLine& line, const std::filesystem::path& table);

// Every case of the tables in a directory, table by table in name order.
std::vector<E2eCase> read_cases(const std::filesystem::path& directory);

}  // namespace quorvatrine::testing
