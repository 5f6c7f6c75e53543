// No request crashes the program or leaves it without its one line: random
// and mutated requests (fixed seed) in process through the worker and the
// renderer, and a few hundred through the built program.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "process.hpp"
#include "request.hpp"
#include "response.hpp"
#include "worker.hpp"

extern char** environ;

namespace quorvatrine {
namespace {

// A source of test requests driven by one random engine, so the sequence depends on the seed and
// on the order of the calls to pick.
class Requests {
 public:
  explicit Requests(unsigned seed) : random_(seed) {}

  // Of eight draws, one gives raw bytes, one gives JSON-like tokens, and six give a seed request
  // with one to four mutations, which gets further into the program than pure noise.
  std::string next() {
    switch (pick(8)) {
      case 0: return random_bytes(pick(64));
      case 1: return random_tokens();
      default: {
        std::string request = SEEDS[pick(std::size(SEEDS))];
        for (int n = 1 + pick(4); n > 0; --n) mutate(request);
        return request;
      }
    }
  }

 private:
  // The seeds are arrays of two names and an object. The last one is an ordinary literal, not a
  // raw one, because its non-ASCII bytes are spelled with escapes.
  static constexpr const char* SEEDS[] = {
      R"(["core_ops","linear",{"matrix":[["1","2"],["2","4"]],"rhs":["1","2"]}])",
      R"(["core_ops","linear",{"matrix":[["1/2",0,"-3"],["2","4","7/9"],["0","0","1"]],"rhs":["1","3",2]}])",
      R"(["core_ops","rank_check",{"matrix":[["1","2"],["2","4"]],"row_indices":[0],"column_indices":[0],"coefficients":["2"]}])",
      R"(["core_ops","witness_check",{"matrix":[["1","0"],["0","-1"]],"witness":["0","1"],"kind":"negative"}])",
      R"(["core_ops","witness_check",{"matrix":[["1","2"],["2","4"]],"witness":["-2","1"],"kind":"obstruction","rhs":["1","3"]}])",
      R"(["core_ops","schur",{"matrix":[["2","0"],["0","0"]],"coupling":["4","0"],"corner":0}])",
      R"(["core_ops","schur",{"matrix":[["0"]],"coupling":["1"],"corner":"-1/3"}])",
      R"(["core_ops","gram",{"x":["1","0"],"y":["1","2"],"weight":1}])",
      R"(["core_ops","inertia",{"matrix":[["0","1","0"],["1","0","0"],["0","0","-5/7"]]}])",
      R"(["core_ops","inertia",{"matrix":[["170141183460469231731687303715884105727","1"],["1","-170141183460469231731687303715884105728"]]}])",
      R"(["profiles","gaussian",{"a":"1/2","b":[1,2.5e3,-0],"c":null,"d":true}])",
      R"(["laws","fit",{"sequence":["1","1","2","3","5"],"nested":{"x":[[[]]],"x":false}}])",
      R"(["core_ops","cookbook",{"s":"\u00e9\ud83d\ude00\n\"\\"}])",
      "[\"x\",\"y\",{\"\xC3\xA9\":\"\xF0\x9F\x98\x80\"}]",
  };
  // Numbers and texts at the edges of the readers and of 128-bit arithmetic.
  static constexpr const char* EXTREMES[] = {
      "\"170141183460469231731687303715884105727\"", "\"-170141183460469231731687303715884105728\"",
      "\"1/170141183460469231731687303715884105727\"", "9007199254740991", "-9007199254740992", "23", "24", "null",
  };
  // The last four bytes are not ASCII, so random picks also produce broken UTF-8. The users of
  // this table take sizeof minus 1 to leave out the terminating null.
  static constexpr char TOKENS[] = "[]{}\",:0123456789-+.eE\\u tfnrl\x80\xC3\xED\xF4";

  // Gives 0 to n - 1, so n must be at least 1: with 0 the range would be 0 to -1, which the
  // distribution does not allow.
  int pick(std::size_t n) { return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(random_); }
  char random_char() { return static_cast<char>(pick(256)); }

  std::string random_bytes(int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out += random_char();
    return out;
  }

  std::string random_tokens() {
    std::string out = "[";
    for (int n = pick(40); n > 0; --n) out += TOKENS[pick(sizeof TOKENS - 1)];
    return out;
  }

  void mutate(std::string& text) {
    // An earlier mutation may have emptied the text, so pick is not called with its size then.
    // Position 0 is still valid for the insertions and the resize below.
    std::size_t at = text.empty() ? 0 : static_cast<std::size_t>(pick(text.size()));
    switch (pick(8)) {
      case 0:
        if (!text.empty()) text[at] = random_char();
        break;
      case 1: text.insert(at, 1, TOKENS[pick(sizeof TOKENS - 1)]); break;
      case 2:
        // erase stops at the end of the text, so the count may reach past it.
        if (!text.empty()) text.erase(at, 1 + pick(4));
        break;
      // Repeats up to 15 bytes in place, which can double keys, commas or brackets.
      case 3: text.insert(at, text.substr(at, pick(16))); break;
      case 4: text.resize(at); break;
      case 5: {
        // Nests 100 to 139 levels deep, to exercise the parser on depth.
        std::size_t depth = 100 + pick(40);
        text.insert(at, std::string(depth, pick(2) ? '[' : '{') + std::string(pick(2) ? depth : 0, ']'));
        break;
      }
      case 6: {
        // Replace the string that starts at or after `at`, so the request often stays valid JSON.
        std::size_t open = text.find('"', at);
        // The test for npos matters: npos + 1 wraps to 0 and would start the search again from the
        // front. With fewer than two quotes from `at` on, the text stays as it is.
        std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        // The span includes both quotes, because the extremes bring their own quotes where they
        // are strings and need none where they are numbers or null.
        if (close != std::string::npos) text.replace(open, close - open + 1, EXTREMES[pick(std::size(EXTREMES))]);
        break;
      }
      default: text.insert(at, std::string(1 + pick(3), ' ')); break;
    }
  }

  // The standard fixes the engine's output for a seed but not how the distribution maps it, so
  // another standard library may produce other requests.
  std::mt19937 random_;
};

// One compact object with "ok", or "error" and perhaps "kind", then one line feed.
void expect_one_line(const std::string& line, const std::string& request) {
  // An empty line would pass the next check: find gives npos, and 0 - 1 wraps to the same value.
  ASSERT_FALSE(line.empty()) << request;
  // The first line feed must be the last byte, which proves both that the line ends in one and
  // that none stands inside.
  ASSERT_EQ(line.find('\n'), line.size() - 1) << request;
  auto parsed = json::parse(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(parsed.ok()) << line;
  const json::Object* object = parsed->as_object();
  ASSERT_TRUE(object) << line;
  bool ok_shape = object->size() == 1 && object->find("ok");
  // The size leaves room for no other key: one entry for "error" alone, two when "kind" is there.
  bool error_shape = object->get("error").is_string() && object->size() == (object->find("kind") ? 2u : 1u);
  EXPECT_TRUE(ok_shape || error_shape) << line;
  // Writing the parsed value again must give the same bytes, so stray spaces or another key order
  // fail here.
  EXPECT_EQ(json::to_text(*parsed) + "\n", line);
}

TEST(Robustness, RandomAndMutatedRequestsInProcess) {
  Requests requests(7331);
  // One buffer serves all rounds, so each line is written over the remains of earlier ones.
  std::vector<char> buffer(response::RESPONSE_LIMIT);
  for (int i = 0; i < 4000; ++i) {
    std::string request = requests.next();
    NativeOutcome outcome = worker::run([&] { return request::answer(request); });
    // A fatal assertion only leaves the helper it stands in; this wrapper makes it end the loop as
    // well.
    ASSERT_NO_FATAL_FAILURE(expect_one_line(std::string(response::render(outcome, buffer)), request));
  }
}

struct ProgramRun {
  std::string output;
  int status = -1;
};

// Runs the program once with `input` on its standard input, and collects its standard output up to
// the end and its exit status. Failing to make the pipes or to start the program throws.
ProgramRun run_program(const std::string& input) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child keeps only the copies on 0 and 1. If it still held in[1], its own input would never
  // come to an end.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  // argv needs writable characters, so the path, which must be a string literal, is copied into an
  // array.
  char program[] = NATIVE_PROGRAM;
  char* argv[] = {program, nullptr};
  pid_t child;
  int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. While it held out[1], the read loop below would never
  // see the end of the output.
  close(in[0]);
  close(out[1]);
  if (spawned != 0) throw std::runtime_error("spawn");
  // The program reads all of its (small) input before it writes.
  std::size_t written = 0;
  while (written < input.size()) {
    ssize_t n = write(in[1], input.data() + written, input.size() - written);
    // A program that stops early breaks the pipe; its output and status are collected all the
    // same.
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // Ends the program's input. This must come before the reading, or both sides would wait for each
  // other.
  close(in[1]);
  ProgramRun run;
  char chunk[4096];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) run.output.append(chunk, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  // Waiting comes after the output is drained, since a child blocked on a full pipe would never
  // exit.
  waitpid(child, &status, 0);
  // A death by signal is reported as a shell does it: signal 11 gives 139, which the check for 0
  // catches.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(Robustness, RandomAndMutatedRequestsThroughTheProgram) {
  // Without this, writing to a program that has already exited would kill the test process instead
  // of making write fail.
  std::signal(SIGPIPE, SIG_IGN);
  Requests requests(1618);
  for (int i = 0; i < 250; ++i) {
    std::string request = requests.next();
    ProgramRun run = run_program(request);
    // A refused request is still a normal answer, so the status must be 0 for malformed input too.
    ASSERT_EQ(run.status, 0) << request;
    ASSERT_NO_FATAL_FAILURE(expect_one_line(run.output, request));
  }
}

// A long array that the operation ignores is parsed all the same: the
// buffers its array leaves behind as it grows go back to the system, so the
// request answers within a 60 MB address space. The address sanitizer
// reserves far more than that for itself.
TEST(Robustness, LongIgnoredArrayAnswersWithinSixtyMegabytes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space";
#else
  std::string request = R"(["core_ops","inertia",{"matrix":[[2]],"ignored":[1)";
  for (int i = 1; i < 120000; ++i) request += ",1";
  request += "]}]";
  // The limit is in kilobytes: 61440 is 60 * 1024. The shell sets it on itself and exec puts the
  // program, passed as $0, in its place, so the limit carries over.
  testing::ProcessRun run =
      testing::run_program("/bin/sh", {"-c", "ulimit -v 61440 && exec \"$0\"", NATIVE_PROGRAM}, request, 65536);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            R"({"ok":{"block_diagonal":[["2"]],"lower":[["1"]],"negative":0,"permutation":[0],"positive":1,)"
            R"("verified":true,"zero":0}})"
            "\n");
#endif
}

}  // namespace
}  // namespace quorvatrine
