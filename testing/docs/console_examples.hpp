// The worked examples of the Markdown documentation, read from their console
// blocks and run against the built programs.
//
// A console block is a fenced block whose info string is "console", its fence
// at the start of the line. Every example in it starts at a line "$ COMMAND";
// its output is every line after that up to the next "$ " line or the end of
// the block, and a last output line "[exit N]" is the exit status expected
// (0 without one). COMMAND is exactly one of:
//
//   echo 'REQUEST' | quorvatrine-mcp-native   REQUEST and a line feed on stdin
//   quorvatrine-proof-verifier WORD...         the words as the arguments
//   quorvatrine-proof-verifier batch < FILE    the bytes of FILE on stdin
//
// REQUEST holds no single quote. Words and FILE are letters, digits and
// "._/-", one space apart; a path is relative to the repository root and
// stays inside it. Any other "$" line, text before a block's first command,
// a block without a command and an unclosed or indented console fence are
// faults of the document, so that no example can be skipped unnoticed.
//
// Only standard output and the exit status are compared; standard error is
// not part of an example. The programs run with the repository root as their
// working directory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvatrine::testing::docs {

enum class Program { Native, Verifier };

struct Example {
  std::string file;  // as shown in messages
  std::size_t line = 0;  // of its "$ " line, from 1
  Program program = Program::Native;
  std::string request;  // native: the text between the quotes
  std::vector<std::string> args;  // verifier: the arguments
  std::string input_file;  // verifier batch: the file fed to stdin
  std::string expected_stdout;  // every output line with its line feed
  int expected_exit = 0;
};

struct Document {
  std::vector<Example> examples;
  // "file:line: problem", one for each malformed line or block.
  std::vector<std::string> problems;
};

// The examples of one Markdown text; `file` names it in messages.
Document read_examples(const std::string& file, std::string_view text);

// README.md at `root` (when present) and every *.md file under `root`/docs,
// recursively, relative to `root` and sorted.
std::vector<std::filesystem::path> documentation_files(const std::filesystem::path& root);

struct Programs {
  std::string native;
  std::string verifier;
};

// Runs the example from `root`; nothing when its output and exit status are
// as written, else what differs.
std::optional<std::string> run_example(const Example& example, const Programs& programs,
                                       const std::filesystem::path& root);

struct Report {
  std::size_t examples = 0;
  // Malformed documents and failed examples, each a message naming its place.
  std::vector<std::string> failures;
};

// Reads every documentation file under `root` and runs every example.
Report check_documentation(const std::filesystem::path& root, const Programs& programs);

}  // namespace quorvatrine::testing::docs
