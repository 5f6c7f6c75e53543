/*
 * Starts a program with its three standard streams on pipes and moves bytes through them in one
 * poll loop, until both output streams end or the deadline passes. The loop's state is the
 * parent's three descriptors, with -1 for a closed one, and the count of input bytes written.
 * Afterwards the descriptors still open are closed and the child is reaped, which gives the
 * status.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace quorvatrine::testing {
namespace {

// A run that takes longer than this is a hang.
constexpr auto DEADLINE = std::chrono::seconds(60);

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

ProcessRun run_program(const char* program, const std::vector<std::string>& args, std::string_view input,
                       std::size_t chunk) {
  // A program may exit before it has read all its input; the write that
  // follows must fail with EPIPE here, not end the test. The program itself
  // starts with the default action, as a host would start it.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The duplicates on 0, 1 and 2 are made first, then the child drops the pipe ends. If it kept
  // in[1], it would itself hold its input open and never read an end of file.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child;
  int spawned = posix_spawn(&child, program, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held out[1] or err[1], its reads would not see the end of that stream, even
  // after the child exits.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) throw std::runtime_error("spawn");
  // POLLOUT does not promise room for a whole chunk, and a blocking write could wait on a child
  // that itself waits for its output to be read.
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
    // poll ignores a negative descriptor and leaves its revents at 0, so closed streams keep their
    // slots. The 100 ms limit brings the loop back to the deadline check when nothing happens.
    pollfd fds[3] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}, {to_child, POLLOUT, 0}};
    if (poll(fds, 3, 100) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hangup may come without POLLIN; the read then returns 0, which closes the stream.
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

}  // namespace quorvatrine::testing
