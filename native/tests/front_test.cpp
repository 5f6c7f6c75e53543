// The request path below the process: module choice, the worker boundary
// and the standard-stream helpers.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "io.hpp"
#include "request.hpp"
#include "worker.hpp"

namespace quorvatrine {
namespace {

TEST(RequestAnswer, ChecksRunInTheirOrder) {
  struct Case {
    std::string input;
    std::string message;
  };
  // Most inputs would also fail a later check, so the message shows which one came first. The run
  // of spaces is over the limit and not JSON either. The second input has 18 characters before its
  // padding, which makes it exactly REQUEST_LIMIT bytes long: that size is still accepted, and so
  // are the trailing spaces. Its argument type is then reported before its unknown module. Names
  // are matched with case and spaces, and a repeated argument key does not stop the request from
  // reaching the operation lookup.
  const Case cases[] = {
      {std::string(request::REQUEST_LIMIT + 1, ' '), "Request exceeds 256 KiB"},
      {R"(["nowhere","x",[]])" + std::string(request::REQUEST_LIMIT - 18, ' '), "Expected named arguments"},
      {R"(["core_ops","linear"])", "Invalid native request"},
      {R"(["core_ops","linear",{},1])", "Invalid native request"},
      {R"({"module":"core_ops"})", "Invalid native request"},
      {R"(["core_ops",1,{}])", "Invalid native request"},
      {R"([null,"x",{}])", "Invalid native request"},
      {R"(["nowhere","x",[]])", "Expected named arguments"},
      {R"(["core_ops","x",null])", "Expected named arguments"},
      {R"(["nowhere","x",{}])", "Unknown native module"},
      {R"(["Core_ops","x",{}])", "Unknown native module"},
      {R"(["core_ops","Linear",{}])", "Unknown finite core operation"},
      {R"(["profiles","",{}])", "unknown mathematical profile operation"},
      {R"(["laws","fit ",{"a":1,"a":2}])", "unknown native law operation"},
  };
  for (const Case& c : cases) {
    NativeOutcome outcome = request::answer(c.input);
    ASSERT_FALSE(outcome.ok()) << c.input;
    EXPECT_EQ(outcome.error(), native_error(c.message)) << c.input.substr(0, 60);
  }
}

TEST(ModuleAnswers, BecomeOutcomesWithoutKind) {
  NativeOutcome error = ModuleAnswer::error("unknown native law operation").into_outcome();
  EXPECT_EQ(error.error(), NativeError("unknown native law operation"));
  EXPECT_FALSE(error.error().kind());
  NativeOutcome value = ModuleAnswer::value(json::Object{{"n", 1}}).into_outcome();
  EXPECT_EQ(json::to_text(*value), R"({"n":1})");
  // An answer holds either a value or a message, and asking for the side it lacks is a programming
  // fault that throws instead of returning an empty result.
  EXPECT_THROW((void)ModuleAnswer::error("x").result(), InternalFault);
  EXPECT_THROW((void)ModuleAnswer::value(json::Value()).message(), InternalFault);
}

// Uses about 16 MiB of stack: more than a default thread has.
int deep(int level) {
  // One frame is 1 MiB, and deep(16) has 17 of them alive at once. Volatile keeps the compiler
  // from dropping the array or the writes to both of its ends.
  volatile char frame[1 << 20];
  frame[0] = static_cast<char>(level);
  frame[sizeof frame - 1] = 1;
  // The innermost call returns 0 and each outer one adds the 1 stored at the end of its frame, so
  // deep(16) gives 16. Reading the frame after the inner call returns keeps it alive across that
  // call.
  return level == 0 ? frame[0] : deep(level - 1) + frame[sizeof frame - 1];
}

TEST(Worker, RunsTheBodyOnALargeStack) {
  NativeOutcome outcome = worker::run([] { return NativeOutcome(json::Value(deep(16))); });
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(json::to_text(*outcome), "16");
}

TEST(Worker, ContainsEveryFaultOfTheBody) {
  // The second text of each pair is a fragment to look for on stderr, since the outcome itself is
  // the same for all of them. The cases cover an explicit invariant fault, a standard library
  // exception, a Result read on its wrong side, and a thrown int, which has no message to report.
  const std::vector<std::pair<std::function<NativeOutcome()>, std::string>> faults = {
      {[]() -> NativeOutcome { throw InternalFault("broken invariant"); }, "broken invariant"},
      {[]() -> NativeOutcome { return json::Value(std::vector<int>{}.at(3)); }, "vector"},
      {[]() -> NativeOutcome {
         Result<int, int> failed = fail(1);
         return json::Value(*failed);
       },
       "Result accessed on the side it does not hold"},
      {[]() -> NativeOutcome { throw 42; }, "unknown exception"},
  };
  for (const auto& [body, report] : faults) {
    testing::internal::CaptureStderr();
    NativeOutcome outcome = worker::run(body);
    // The capture ends before the assertions, so that a failing ASSERT cannot leave stderr
    // redirected for the tests that follow.
    std::string stderr_text = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), native_error("Native calculation failed"));
    EXPECT_NE(stderr_text.find("internal fault"), std::string::npos) << stderr_text;
    EXPECT_NE(stderr_text.find(report), std::string::npos) << stderr_text;
  }
}

// Owns both descriptors and closes what is still open at the end of a test. A closed end is set to
// -1, so closing it early and again in the destructor is harmless; without that mark, the second
// close could hit an unrelated descriptor that has since received the same number.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    read_end = ends[0];
    write_end = ends[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  int read_end, write_end;
};

TEST(StandardStreams, ReadingStopsAtTheBound) {
  Pipe pipe;
  std::string bytes(1000, 'b');
  // 1000 bytes fit into the pipe's buffer, so the write finishes although nobody is reading yet.
  ASSERT_TRUE(io::write_all(pipe.write_end, bytes).ok());
  std::vector<char> storage(5000, 'x');
  auto bounded = io::read_bounded(pipe.read_end, std::span(storage).first(300));
  ASSERT_TRUE(bounded.ok());
  EXPECT_EQ(*bounded, std::string(300, 'b'));
  // The result is a view into the caller's storage, not a copy, and the next line checks that the
  // byte just past the bound of 300 was left alone.
  EXPECT_EQ(bounded->data(), storage.data());
  EXPECT_EQ(storage[300], 'x');
  // With the write end closed, the second read meets the end of input after the remaining 700
  // bytes. If it stayed open, a read that tries to fill all 5000 bytes would wait forever.
  pipe.close_write();
  auto rest = io::read_bounded(pipe.read_end, storage);
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(rest->size(), 700u);
}

TEST(StandardStreams, FailuresCarryTheOsErrorText) {
  Pipe pipe;
  // Reading the write end of a pipe fails; it is open, so this is no empty input.
  char storage[10];
  auto refused = io::read_bounded(pipe.write_end, storage);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), io::OsError(EBADF));
  EXPECT_EQ(refused.error().message(), "Bad file descriptor (os error 9)");

  // By default SIGPIPE ends the process before the write can return. Once it is ignored, writing
  // to a pipe without a reader fails with EPIPE, which is the 32 expected below. The setting stays
  // in force for the rest of the process.
  std::signal(SIGPIPE, SIG_IGN);
  pipe.close_read();
  auto broken = io::write_all(pipe.write_end, "line\n");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(debug_text(broken.error()), "Os { code: 32, description: \"Broken pipe\" }");
  EXPECT_EQ(broken.error().message(), "Broken pipe (os error 32)");
}

TEST(StandardStreams, ADescriptorThatIsNotOpenIsEmptyAndTakesEverything) {
  // Duplicating and closing at once yields a number known to be free. The operating system reports
  // EBADF for it as well, but here the helpers must treat it as empty input and as a sink that
  // drops what it gets, unlike the open but unreadable end in the test above.
  int unused = dup(0);
  ASSERT_GE(unused, 0);
  close(unused);
  char storage[10];
  auto input = io::read_bounded(unused, storage);
  ASSERT_TRUE(input.ok());
  EXPECT_EQ(*input, "");
  EXPECT_TRUE(io::write_all(unused, "dropped\n").ok());
}

}  // namespace
}  // namespace quorvatrine
