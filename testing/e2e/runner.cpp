// End-to-end runner: runs built programs on real bytes and compares whole
// outputs with a table of cases.
//
// The tables and their byte forms are described in case_table.hpp; the
// runner writes a case's files into a fresh directory, replaces "{dir}" and
// "{tmp}" in its arguments, runs the program and compares exit status,
// standard output and standard error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_table.hpp"

namespace {

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again: "{dir}/x" with "/a" becomes "/a/x" and the search goes on at index 2. `from`
// must not be empty, or the loop would never end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Doubling the backslash keeps a real newline, shown as \n, distinct from a backslash followed by
// the letter n, shown as \\n. The limit counts input bytes, not the longer escaped text.
std::string shown(const std::string& bytes) {
  std::string out;
  size_t limit = 2000;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    // As an unsigned value, byte 0xff prints as \xff; a negative char would be sign-extended to
    // eight hex digits.
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c >= 127) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

struct Outcome {
  std::string stdout_bytes;
  std::string stderr_bytes;
  // Stays -1 unless the program exits by itself, so a killed program matches no real exit status.
  int exit_status = -1;
  std::string failure;  // the runner's own trouble, or a signal
};

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Forks the program with a pipe on each standard stream, then feeds input and drains both outputs
// in one poll loop until both reach end of file, and only then reaps the child.
Outcome run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
            const std::string& stdin_mode, const std::string& stdout_mode) {
  Outcome outcome;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    outcome.failure = "pipe failed";
    return outcome;
  }
  // With the read end closed before the fork, no process holds it, so the program's first write to
  // stdout meets a broken pipe.
  if (stdout_mode == "broken") close(out_pipe[0]);
  pid_t child = fork();
  if (child == 0) {
    // An ignored signal stays ignored across exec, so the SIG_IGN set in main would otherwise
    // reach the program and change how it meets a broken pipe.
    signal(SIGPIPE, SIG_DFL);
    if (stdin_mode == "closed") {
      close(0);
    } else {
      dup2(in_pipe[0], 0);
    }
    if (stdout_mode == "closed") {
      close(1);
    } else {
      dup2(out_pipe[1], 1);
    }
    dup2(err_pipe[1], 2);
    // A leftover copy of in_pipe[1] in the child would keep its own stdin from ever reaching end
    // of file.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (stdout_mode != "broken") close(out_pipe[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails, which shows as exit status 127. _exit skips flushing the
    // stdio buffers copied from the runner.
    _exit(127);
  }
  // The runner must drop its copies of the child's ends: while it held a write end, reading that
  // output would never report end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  int out_fd = stdout_mode == "broken" ? -1 : out_pipe[0];
  int err_fd = err_pipe[0];
  int in_fd = in_pipe[1];
  // Closing at once gives a program with empty input an immediate end of file; in "closed" mode
  // the child has no descriptor 0 and any input is unused.
  if (stdin_mode == "closed" || input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  // A blocking write of a large input could stall the runner while the child waits for its full
  // stdout pipe to be drained. Only the runner's ends change; the child's stay blocking.
  for (int fd : {in_fd, out_fd, err_fd})
    if (fd >= 0) set_nonblocking(fd);
  size_t written = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (out_fd >= 0 || err_fd >= 0) {
    std::vector<pollfd> fds;
    if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
    if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
    if (err_fd >= 0) fds.push_back({err_fd, POLLIN, 0});
    // The one-second timeout brings a silent program back to the deadline check below.
    if (poll(fds.data(), fds.size(), 1000) < 0) continue;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      outcome.failure = "timed out";
      break;
    }
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in_fd) {
        ssize_t n = write(in_fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // EAGAIN only means the pipe is full, and the next poll retries from `written`. Other
        // errors count as all input sent, which closes the pipe below.
        if (n < 0 && errno != EAGAIN) written = input.size();  // reader gone: stop feeding
        if (written == input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n > 0) {
        (p.fd == out_fd ? outcome.stdout_bytes : outcome.stderr_bytes).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        // A read of 0 is end of file; setting the descriptor to -1 takes it out of the next poll
        // and lets the loop end.
        close(p.fd);
        (p.fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  // Input may be left over when the program closed its outputs early; closing the pipe lets a
  // program still reading stdin finish, so that waitpid can return.
  if (in_fd >= 0) close(in_fd);
  int status = 0;
  waitpid(child, &status, 0);
  // After a timeout the child also dies by a signal, but the "timed out" text already set is kept.
  if (WIFEXITED(status)) {
    outcome.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status) && outcome.failure.empty()) {
    outcome.failure = "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  using quorvatrine::testing::E2eCase;
  // Writing to a program that has stopped reading must fail with EPIPE, which run() handles,
  // rather than kill the runner.
  signal(SIGPIPE, SIG_IGN);
  std::map<std::string, std::string> programs;
  std::vector<std::filesystem::path> tables;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--program" && i + 1 < argc) {
      std::string pair = argv[++i];
      // The split is at the first '=', so the path may contain more of them.
      size_t eq = pair.find('=');
      programs[pair.substr(0, eq)] = pair.substr(eq + 1);
    } else {
      tables.emplace_back(arg);
    }
  }
  int cases = 0, failures = 0;
  for (const auto& table : tables) {
    std::string dir = std::filesystem::absolute(table).parent_path().string();
    for (const quorvatrine::testing::TableLine& line : quorvatrine::testing::table_lines(table)) {
      ++cases;
      std::string where = table.filename().string() + ":" + std::to_string(line.number);
      // A malformed case counts as one failure and the remaining lines still run.
      try {
        E2eCase c = quorvatrine::testing::read_case(line, table);
        // Checked first because programs[c.program] would insert an empty path for an unknown
        // name.
        if (!programs.count(c.program)) throw std::runtime_error("unknown program");
        // The process id and case number keep runners working at the same time apart; remove_all
        // clears what an earlier process with the same id left.
        auto tmp = std::filesystem::temp_directory_path() /
                   ("quorvatrine-e2e-" + std::to_string(getpid()) + "-" + std::to_string(cases));
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directories(tmp);
        for (const auto& [path, bytes] : c.files) {
          std::filesystem::create_directories((tmp / path).parent_path());
          std::ofstream(tmp / path, std::ios::binary) << bytes;
        }
        std::vector<std::string> args;
        for (const std::string& a : c.args)
          args.push_back(replace_all(replace_all(a, "{dir}", dir), "{tmp}", tmp.string()));
        Outcome got = run(programs[c.program], args, c.stdin_bytes, c.stdin_mode, c.stdout_mode);
        std::filesystem::remove_all(tmp);

        std::vector<std::string> problems;
        if (!got.failure.empty()) problems.push_back(got.failure);
        if (got.exit_status != c.exit)
          problems.push_back("exit " + std::to_string(got.exit_status) + ", expected " + std::to_string(c.exit));
        if (got.stdout_bytes != c.stdout_bytes)
          problems.push_back("stdout\n    got:      " + shown(got.stdout_bytes) + "\n    expected: " + shown(c.stdout_bytes));
        // Stdout is compared in every case, stderr only when the case gives its full bytes or a
        // prefix.
        if (c.stderr_bytes && got.stderr_bytes != *c.stderr_bytes)
          problems.push_back("stderr\n    got:      " + shown(got.stderr_bytes) + "\n    expected: " +
                             shown(*c.stderr_bytes));
        // Output shorter than the prefix also differs: "err" does not match "error:".
        if (c.stderr_prefix && got.stderr_bytes.compare(0, c.stderr_prefix->size(), *c.stderr_prefix) != 0)
          problems.push_back("stderr\n    got:      " + shown(got.stderr_bytes) + "\n    expected prefix: " +
                             shown(*c.stderr_prefix));
        if (!problems.empty()) {
          ++failures;
          std::printf("FAIL %s (%s)\n", c.name.c_str(), where.c_str());
          for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
        }
      } catch (const std::exception& e) {
        ++failures;
        std::printf("FAIL %s: malformed case: %s\n", where.c_str(), e.what());
      }
    }
  }
  std::printf("%d cases, %d failed\n", cases, failures);
  // A run without a single case fails too, so an empty table cannot pass.
  return failures == 0 && cases > 0 ? 0 : 1;
}
