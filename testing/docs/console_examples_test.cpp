// The documentation example harness on small documents of its own: what it
// reads from a console block, what it refuses, and that a run fails on any
// difference in output or exit status.
#include "console_examples.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace quorvatrine::testing::docs {
namespace {

// Needed only by the tests that call check_documentation; the parsing tests start no program.
const Programs PROGRAMS{NATIVE_PROGRAM, VERIFIER_PROGRAM};

// A fresh directory for one test, removed afterwards.
class DocumentTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's directories.
    root_ = std::filesystem::temp_directory_path() /
            ("quorvatrine-docs-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left files under the same name, and documentation_files
    // would pick them up.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // `path` is relative to the tree and may name directories that do not exist yet. Binary mode
  // stores the bytes unchanged, which the frame files rely on.
  void write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << bytes;
  }

  std::filesystem::path root_;
};

// One block holds all four commands, so this also checks that each "$ " line ends the example
// before it.
TEST(ReadExamples, TakesTheThreeCommandFormsWithTheirOutputAndStatus) {
  Document document = read_examples("page.md",
                                    "Intro\n"
                                    "```console\n"
                                    "$ echo '[\"core_ops\",\"x\",{}]' | quorvatrine-mcp-native\n"
                                    "{\"error\":\"Unknown finite core operation\"}\n"
                                    "$ quorvatrine-proof-verifier verify docs/p.json docs/g.json docs/q.json\n"
                                    "{\n"
                                    "}\n"
                                    "[exit 1]\n"
                                    "$ quorvatrine-proof-verifier batch < docs/frames.bin\n"
                                    "$ quorvatrine-proof-verifier\n"
                                    "[exit 2]\n"
                                    "```\n");
  ASSERT_EQ(document.problems, std::vector<std::string>{});
  ASSERT_EQ(document.examples.size(), 4u);

  const Example& native = document.examples[0];
  EXPECT_EQ(native.program, Program::Native);
  EXPECT_EQ(native.line, 3u);
  EXPECT_EQ(native.request, "[\"core_ops\",\"x\",{}]");
  EXPECT_EQ(native.expected_stdout, "{\"error\":\"Unknown finite core operation\"}\n");
  EXPECT_EQ(native.expected_exit, 0);

  const Example& verify = document.examples[1];
  EXPECT_EQ(verify.program, Program::Verifier);
  EXPECT_EQ(verify.args, (std::vector<std::string>{"verify", "docs/p.json", "docs/g.json", "docs/q.json"}));
  // The exit line has been taken off the output, and the two lines before it keep their line
  // feeds.
  EXPECT_EQ(verify.expected_stdout, "{\n}\n");
  EXPECT_EQ(verify.expected_exit, 1);

  const Example& batch = document.examples[2];
  // The "<" and the file name are no arguments; the file is kept apart as input.
  EXPECT_EQ(batch.args, std::vector<std::string>{"batch"});
  EXPECT_EQ(batch.input_file, "docs/frames.bin");
  // The next command follows at once, so the example expects no output at all.
  EXPECT_EQ(batch.expected_stdout, "");

  // The bare program name is a valid command with no words, and its only output line is the exit
  // status.
  EXPECT_EQ(document.examples[3].args, std::vector<std::string>{});
  EXPECT_EQ(document.examples[3].expected_exit, 2);
}

// The cases are a block of another language, a console fence inside a longer backtick fence, one
// inside a tilde fence, and a "$" line outside any fence. The inner fences count as content
// because they cannot close the outer ones.
TEST(ReadExamples, LeavesOtherBlocksAlone) {
  Document document = read_examples("page.md",
                                    "```json\n$ not a command\n```\n"
                                    "````markdown\n```console\n$ rm -rf x\n```\n````\n"
                                    "~~~\n```console\n~~~\n"
                                    "    $ indented code is prose\n");
  EXPECT_EQ(document.problems, std::vector<std::string>{});
  EXPECT_TRUE(document.examples.empty());
}

TEST(ReadExamples, RefusesWhatItCannotRun) {
  struct Case {
    const char* markdown;
    const char* problem;
  };
  // Each expected text is only the start of the message, so several cases stop before the command
  // it repeats. The doubled space fails through its empty word; "$(a)", ">" and "|" fail as words
  // with characters outside the allowed set. An unclosed block is reported at its opening fence,
  // an empty one at the line after it.
  const Case cases[] = {
      {"```console\n$ cat docs/x\n```\n", "page.md:2: unknown command form: cat docs/x"},
      {"```console\n$echo '[]' | quorvatrine-mcp-native\n```\n", "page.md:2: unknown command form: $echo"},
      {"```console\n$ echo '[]' | quorvatrine-mcp-native --x\n```\n", "page.md:2: unknown command form"},
      {"```console\n$ echo '[]'\n```\n", "page.md:2: unknown command form"},
      {"```console\n$ echo \"[]\" | quorvatrine-mcp-native\n```\n", "page.md:2: unknown command form"},
      {"```console\n$ quorvatrine-proof-verifier verify  a b\n```\n", "page.md:2: unknown command form"},
      {"```console\n$ quorvatrine-proof-verifier verify $(a) b c\n```\n", "page.md:2: unknown command form"},
      {"```console\n$ quorvatrine-proof-verifier policy > out\n```\n", "page.md:2: unknown command form"},
      {"```console\n$ quorvatrine-proof-verifier policy | cat\n```\n", "page.md:2: unknown command form"},
      {"```console\n$ quorvatrine-proof-verifier inspect /etc/a b\n```\n",
       "page.md:2: a path must be relative and stay inside the repository: /etc/a"},
      {"```console\n$ quorvatrine-proof-verifier batch < docs/../../f\n```\n",
       "page.md:2: a path must be relative and stay inside the repository: docs/../../f"},
      {"```console\n{\"ok\":1}\n```\n",
       "page.md:2: text before the first command of a console block"},
      {"Text\n```console\n```\n", "page.md:3: console block holds no example"},
      {"```console\n$ quorvatrine-proof-verifier policy\n", "page.md:1: console block is not closed"},
      {"- item\n  ```console\n  $ quorvatrine-proof-verifier policy\n  ```\n",
       "page.md:2: a console block must start at the beginning of its line"},
  };
  for (const Case& c : cases) {
    Document document = read_examples("page.md", c.markdown);
    // Exactly one problem: the lines that follow a bad command must not add more. The assertion
    // also ends the test before problems[0] could be read from an empty list.
    ASSERT_EQ(document.problems.size(), 1u) << c.markdown;
    EXPECT_TRUE(document.problems[0].starts_with(c.problem)) << document.problems[0];
    EXPECT_TRUE(document.examples.empty()) << c.markdown;
  }
}

// The pages are written out of order to show the sorting: "docs/a/deep/c.md" comes before
// "docs/b.md" because "a" sorts before "b". The text file and the page outside docs must not
// appear.
TEST_F(DocumentTree, FindsTheReadmeAndEveryPageUnderDocs) {
  write("README.md", "");
  write("docs/b.md", "");
  write("docs/a/deep/c.md", "");
  write("docs/notes.txt", "");
  write("other/d.md", "");
  EXPECT_EQ(documentation_files(root_),
            (std::vector<std::filesystem::path>{"README.md", "docs/a/deep/c.md", "docs/b.md"}));
}

// Runs one example of each command form against the built programs, so their exact messages are
// part of this test and must change along with them.
TEST_F(DocumentTree, PassesExamplesThatMatchTheirPrograms) {
  // The batch example needs this file to exist, because run_example reads it before starting the
  // verifier. The missing docs/none.json is different: it is a plain argument, so the verifier
  // itself reports it, with exit status 2.
  write("docs/frames/one.bin", "x");
  write("docs/page.md",
        "```console\n"
        "$ echo '[\"nowhere\",\"x\",{}]' | quorvatrine-mcp-native\n"
        "{\"error\":\"Unknown native module\"}\n"
        "$ quorvatrine-proof-verifier inspect docs/none.json docs/none.json\n"
        "{\n"
        "  \"message\": \"No such file or directory (os error 2)\",\n"
        "  \"phase\": \"cli\",\n"
        "  \"status\": \"input_error\"\n"
        "}\n"
        "[exit 2]\n"
        "$ quorvatrine-proof-verifier batch < docs/frames/one.bin\n"
        "{\n"
        "  \"message\": \"unknown batch command\",\n"
        "  \"phase\": \"cli\",\n"
        "  \"status\": \"input_error\"\n"
        "}\n"
        "[exit 2]\n"
        "```\n");
  Report report = check_documentation(root_, PROGRAMS);
  EXPECT_EQ(report.examples, 3u);
  EXPECT_EQ(report.failures, std::vector<std::string>{});
}

// Covers wrong output, a wrong exit status, an unreadable input file and a malformed command, and
// checks that failures keep the order of files and, within these files, of lines.
TEST_F(DocumentTree, FailsOnEveryDifferenceAndNamesItsPlace) {
  write("README.md",
        "# Title\n"
        "```console\n"
        "$ echo '[\"nowhere\",\"x\",{}]' | quorvatrine-mcp-native\n"
        "{\"error\":\"Unknown native modul\"}\n"
        "$ quorvatrine-proof-verifier\n"
        "```\n");
  write("docs/page.md",
        "```console\n"
        "$ echo '[\"nowhere\",\"x\",{}]' | quorvatrine-mcp-native\n"
        "{\"error\":\"Unknown native module\"}\n"
        "[exit 1]\n"
        "$ quorvatrine-proof-verifier batch < docs/missing.bin\n"
        "$ quorvatrine-proof-verifier polcy\n"
        "```\n");
  write("docs/typo.md", "```console\n$ quorvatrine-proof-verifer policy\n```\n");
  Report report = check_documentation(root_, PROGRAMS);
  // Two examples in README.md and three in docs/page.md, the one with the missing input included.
  // The misspelled program name in docs/typo.md never becomes an example, yet it adds a sixth
  // failure to the five.
  EXPECT_EQ(report.examples, 5u);
  ASSERT_EQ(report.failures.size(), 6u);
  EXPECT_EQ(report.failures[0],
            "README.md:3: $ echo '[\"nowhere\",\"x\",{}]' | quorvatrine-mcp-native\n"
            "  standard output differs\n"
            "    expected:\n"
            "      {\"error\":\"Unknown native modul\"}\n"
            "    actual:\n"
            "      {\"error\":\"Unknown native module\"}\n");
  // The usage text goes to standard error, which is not compared.
  EXPECT_EQ(report.failures[1], "README.md:5: $ quorvatrine-proof-verifier\n  exit status 2, expected 0\n");
  // The output matches here, so the message has the exit status line and no output section.
  EXPECT_EQ(report.failures[2],
            "docs/page.md:2: $ echo '[\"nowhere\",\"x\",{}]' | quorvatrine-mcp-native\n"
            "  exit status 0, expected 1\n");
  // Only the beginning is compared, as the rest of the message comes from read_fixture.
  EXPECT_TRUE(report.failures[3].starts_with("docs/page.md:5: $ quorvatrine-proof-verifier batch < docs/missing.bin\n"
                                             "  cannot read "))
      << report.failures[3];
  // "polcy" is a plain word, and the parser has no list of subcommands, so the mistake shows up
  // only when the verifier runs.
  EXPECT_EQ(report.failures[4], "docs/page.md:6: $ quorvatrine-proof-verifier polcy\n  exit status 2, expected 0\n");
  // README.md comes first and then the sorted pages, which puts docs/typo.md last.
  EXPECT_EQ(report.failures[5], "docs/typo.md:2: unknown command form: quorvatrine-proof-verifer policy");
}

TEST_F(DocumentTree, ShowsControlBytesOfBinaryOutput) {
  // One framed request whose policy frame is empty: its reply starts with a
  // status byte and a big-endian length.
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes. As a plain literal the text would end at its first byte,
  // and the file would be empty.
  write("docs/frames.bin", "\x00\x00\x00\x00\x02{}\x00\x00\x00\x02{}\x00\x00\x00\x00"s);
  write("docs/page.md",
        "```console\n"
        "$ quorvatrine-proof-verifier batch < docs/frames.bin\n"
        "x\n"
        "```\n");
  Report report = check_documentation(root_, PROGRAMS);
  ASSERT_EQ(report.failures.size(), 1u);
  // The last length byte is 0x65, or 101, which is the printable letter "e" and so appears
  // unescaped after three \x00. A reply of another length would change this text. The line feed
  // after "{" is a real line break, not an escape.
  EXPECT_NE(report.failures[0].find("    actual:\n      \\x01\\x00\\x00\\x00e{\n"), std::string::npos)
      << report.failures[0];
}

}  // namespace
}  // namespace quorvatrine::testing::docs
