// Soak test of whole processes: thousands of random and mutated requests
// (fixed seeds) through the built programs, each checked for its exit
// status, its standard error and the form of what it wrote, by the
// independent checks of output_forms.hpp.
//
// Native requests grow from the standard inputs of the native end-to-end
// tables; each process's line must also equal the line the request path
// answers in process. Verifier runs grow from the command words and the
// documents of the verifier's tables.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_cases.hpp"
#include "json.hpp"
#include "output_forms.hpp"
#include "request.hpp"
#include "response.hpp"
#include "worker.hpp"

extern char** environ;

namespace quorvatrine::testing {
namespace {

// ---- running a program ----

struct ProcessRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

// A run that takes longer than this is a hang.
constexpr auto DEADLINE = std::chrono::seconds(60);

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Runs `program` with `args`, feeding `input` in pieces of at most `chunk`
// bytes while reading both output streams.
ProcessRun run_program(const char* program, const std::vector<std::string>& args, std::string_view input,
                std::size_t chunk) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child;
  int spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) throw std::runtime_error("spawn");
  for (int fd : {in[1], out[0], err[0]}) set_nonblocking(fd);

  ProcessRun run;
  std::size_t written = 0;
  int to_child = in[1];
  if (input.empty()) close(std::exchange(to_child, -1));
  int streams[2] = {out[0], err[0]};
  std::string* sinks[2] = {&run.out, &run.err};
  auto deadline = std::chrono::steady_clock::now() + DEADLINE;
  while (streams[0] >= 0 || streams[1] >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
    pollfd fds[3] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}, {to_child, POLLOUT, 0}};
    if (poll(fds, 3, 100) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (streams[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(streams[i], buffer, sizeof buffer);
      if (n > 0) sinks[i]->append(buffer, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) close(std::exchange(streams[i], -1));
    }
    if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(to_child, input.data() + written, std::min(chunk, input.size() - written));
      if (n > 0) written += static_cast<std::size_t>(n);
      // A program may stop reading early (an oversized request): that ends its input.
      if (written == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) close(std::exchange(to_child, -1));
    }
  }
  for (int fd : {to_child, streams[0], streams[1]})
    if (fd >= 0) close(fd);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// ---- making inputs ----

class Mutator {
 public:
  Mutator(unsigned seed, std::vector<std::string> seeds, std::vector<std::string> tokens)
      : random_(seed), seeds_(std::move(seeds)), tokens_(std::move(tokens)) {}

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  const std::string& any_seed() { return seeds_[pick(seeds_.size())]; }

  // A seed with a few mutations, now and then a random one.
  std::string next() {
    if (pick(16) == 0) return random_bytes(pick(96));
    std::string text = any_seed();
    for (std::size_t n = 1 + pick(4); n > 0; --n) mutate(text);
    return text;
  }

  void mutate(std::string& text) {
    std::size_t at = text.empty() ? 0 : pick(text.size() + 1);
    std::size_t rest = text.size() - at;
    switch (pick(9)) {
      case 0:
        if (rest > 0) text[at] = static_cast<char>(pick(256));
        break;
      case 1: text.insert(at, tokens_[pick(tokens_.size())]); break;
      case 2: text.erase(at, 1 + pick(8)); break;
      case 3: text.insert(at, text.substr(at, pick(24))); break;
      case 4: text.resize(at); break;
      case 5: {  // a piece of another seed
        const std::string& other = any_seed();
        std::size_t from = pick(other.size() + 1);
        text.insert(at, other.substr(from, pick(64)));
        break;
      }
      case 6: {  // deep nesting around the boundaries of the readers
        std::size_t depth = pick(3) == 0 ? pick(16) : 120 + pick(12);
        text.insert(at, std::string(depth, pick(2) ? '[' : '{') + std::string(pick(2) ? depth : 0, ']'));
        break;
      }
      case 7:
        if (rest > 0) text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
        break;
      default: text.insert(at, std::string(1 + pick(3), " \t\n\r"[pick(4)])); break;
    }
  }

  std::string random_bytes(std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out += static_cast<char>(pick(256));
    return out;
  }

 private:
  std::mt19937 random_;
  std::vector<std::string> seeds_;
  std::vector<std::string> tokens_;
};

// ---- the native program ----

std::vector<std::string> native_seeds() {
  std::vector<std::string> seeds;
  for (const E2eCase& item : read_cases(NATIVE_CASES))
    if (!item.stdin_bytes.empty() && item.stdin_bytes.size() <= 65536) seeds.push_back(item.stdin_bytes);
  if (seeds.empty()) throw std::runtime_error("no native seeds");
  return seeds;
}

const std::vector<std::string> NATIVE_TOKENS{
    "[", "]", "{", "}", ",", ":", "\"", "null", "true", "false", "0", "-1", "1/2", "-0", "2.5e3", "1e400",
    "\"core_ops\"", "\"profiles\"", "\"laws\"", "\"linear\"", "\"rank_check\"", "\"inertia\"", "\"gram\"",
    "\"schur\"", "\"witness_check\"", "\"cookbook\"", "\"matrix\":", "\"rhs\":", "\"witness\":",
    "\"170141183460469231731687303715884105727\"", "\"-170141183460469231731687303715884105728\"",
    "\"1/0\"", "\"2/4\"", "\\u0000", "\\ud800", "\\ud83d\\ude00", "\xC3\xA9", "\xED\xA0\x80", "\xF4\x90\x80\x80",
    "\xC0\xAF", "\x80"};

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
  signal(SIGPIPE, SIG_IGN);
  Mutator mutator(GetParam(), native_seeds(), NATIVE_TOKENS);
  for (int i = 0; i < 500; ++i) {
    std::string request = mutator.next();
    // Now and then a request at the size limit or one byte past it.
    if (i % 97 == 0) request.resize(request::REQUEST_LIMIT + (i % 2), ' ');
    ProcessRun run = run_program(NATIVE_PROGRAM, {}, request, 1 + mutator.pick(4096));
    ASSERT_NO_FATAL_FAILURE(check_native(request, run)) << "case " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NativeSoak, ::testing::Values(11u, 23u, 37u, 41u, 53u, 67u));

// ---- the verifier ----

constexpr std::string_view USAGE =
    "Usage: quorvatrine-proof-verifier policy | optimum-policy | bounds-policy | conditional-policy\n"
    "       quorvatrine-proof-verifier inspect <proof.json> <policy.json>\n"
    "       quorvatrine-proof-verifier verify <proof.json> <goal.json> <policy.json>\n"
    "       quorvatrine-proof-verifier verify-conditional <proof.json> <sequent.json> <policy.json>\n";

// The members of a canonical document that is an object, or an empty list.
std::vector<std::string> keys_of(std::string_view document) {
  std::vector<std::string> keys;
  auto parsed = json::parse(document);
  if (const json::Object* object = parsed.ok() ? parsed->as_object() : nullptr)
    for (const json::Member& member : *object) keys.push_back(member.key);
  return keys;
}

// Exit 0 with one canonical document, 1 with an error object, 2 with the
// usage text alone or with the command-line error object.
void check_verifier(const ProcessRun& run) {
  ASSERT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status;
  if (run.status == 2 && run.out.empty()) {
    EXPECT_EQ(run.err, USAGE);
    return;
  }
  EXPECT_EQ(run.err, "");
  CanonicalShape shape = canonical_document(run.out);
  ASSERT_FALSE(shape.problem) << *shape.problem << "\n" << run.out.substr(0, 400);
  if (run.status != 0) {
    EXPECT_EQ(keys_of(run.out), (std::vector<std::string>{"message", "phase", "status"})) << run.out;
  }
  if (run.status == 2) {
    EXPECT_NE(run.out.find("\"status\": \"input_error\""), std::string::npos) << run.out;
  }
}

const std::vector<std::string> COMMAND_WORDS{
    "policy", "optimum-policy", "bounds-policy", "conditional-policy", "batch", "inspect", "verify",
    "verify-conditional", "Policy", "", "-", "policy ", "verify\xff"};

TEST(VerifierSoak, RandomCommandLinesAnswerTheirDocumentOrUsage) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> seeds = COMMAND_WORDS;
  Mutator mutator(4242, seeds, seeds);
  for (int i = 0; i < 400; ++i) {
    std::vector<std::string> args;
    for (std::size_t n = mutator.pick(6); n > 0; --n) {
      std::string word = mutator.any_seed();
      if (mutator.pick(4) == 0) mutator.mutate(word);
      // Words are paths for the commands that take files: none of these exists.
      if (!args.empty() && mutator.pick(2)) word = "/nonexistent/" + word;
      args.push_back(word);
    }
    // An argument holds no zero byte.
    for (std::string& arg : args) arg.erase(std::remove(arg.begin(), arg.end(), '\0'), arg.end());
    ProcessRun run = run_program(VERIFIER_PROGRAM, args, "", 1);
    SCOPED_TRACE(::testing::Message() << "case " << i << ", " << args.size() << " arguments");
    ASSERT_NO_FATAL_FAILURE(check_verifier(run));
  }
}

}  // namespace
}  // namespace quorvatrine::testing
