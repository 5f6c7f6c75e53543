// Whole-process latency: wall time from starting a program to reaping it,
// with its request written to a standard-input pipe beforehand and its
// standard output read to the end, as a host that starts one process per
// request sees it. Every case runs once per round, rounds alternate over all
// cases (in an order rotated each round), and each figure is a median or
// 90th percentile over the rounds, also as a ratio to the static floor
// program measured in the same rounds.
//
//   process_bench [--runs N] [--filter TEXT] [--dynamic-native PATH]
//                 [--dynamic-verifier PATH]
//
// --dynamic-* add the same cases for another build of a program (the
// dynamically linked one) so that both link choices are measured together.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "matrices.hpp"

extern char** environ;

namespace quorvatrine::bench {
namespace {

struct Case {
  std::string label;
  std::vector<std::string> command;  // program path, then its arguments
  std::string input;                 // standard input bytes
  std::string expected_prefix;       // the start of a correct output
  int expected_status = 0;
  double target = 0;  // ratio of the median to the floor's median aimed at; 0 when none
};

// What the rounds measured of one case.
struct Samples {
  std::vector<double> seconds;
  std::string first_output;
  std::size_t failures = 0;
};

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "process_bench: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Run {
  double seconds;
  int status;
  std::string output;
};

// One process: the request is in its standard-input pipe before it starts
// (the pipe is widened to hold it), its output is read while it runs.
Run run_once(const Case& c) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) die("pipe");
  if (c.input.size() > 65536 && fcntl(in[1], F_SETPIPE_SZ, static_cast<int>(c.input.size())) < 0) die("pipe size");
  for (std::size_t done = 0; done < c.input.size();) {
    ssize_t put = write(in[1], c.input.data() + done, c.input.size() - done);
    if (put < 0) die("write request");
    done += static_cast<std::size_t>(put);
  }
  close(in[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& word : c.command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  Run run{0, -1, {}};
  double start = now();
  pid_t child;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) die(argv[0]);
  close(in[0]);
  close(out[1]);
  char buffer[65536];
  for (;;) {
    ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      die("read response");
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) die("waitpid");
  }
  run.seconds = now() - start;
  close(out[0]);
  posix_spawn_file_actions_destroy(&actions);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double fraction) {
  std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

std::string matrix_json(const Entries& entries) {
  std::string text = "[";
  for (std::size_t i = 0; i < ORDER; ++i) {
    text += i == 0 ? "[" : ",[";
    for (std::size_t j = 0; j < ORDER; ++j) {
      text += j == 0 ? "\"" : ",\"";
      text += to_string(entries[i * ORDER + j]);
      text += '"';
    }
    text += ']';
  }
  return text + "]";
}

std::string rhs_json() {
  std::string text = "[";
  for (std::size_t i = 0; i < ORDER; ++i) text += (i == 0 ? "\"" : ",\"") + std::to_string(i % 5) + "\"";
  return text + "]";
}

std::string loadavg() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void add_native_cases(std::vector<Case>& cases, const std::string& program, const std::string& suffix) {
  const std::string linear_small = R"(["core_ops","linear",{"matrix":[["1","2"],["2","4"]],"rhs":["1","2"]}])";
  const std::string linear_24 =
      R"(["core_ops","linear",{"matrix":)" + matrix_json(full_rank_matrix()) + R"(,"rhs":)" + rhs_json() + "}]";
  const std::string inertia_24 =
      R"(["core_ops","inertia",{"matrix":)" + matrix_json(symmetric_indefinite_matrix()) + "}]";
  cases.push_back({"native: small linear" + suffix, {program}, linear_small, "{\"ok\":", 0, 1.3});
  cases.push_back({"native: 24x24 linear" + suffix, {program}, linear_24, "{\"ok\":", 0, 0});
  cases.push_back({"native: 24x24 inertia" + suffix, {program}, inertia_24, "{\"ok\":", 0, 2});
  cases.push_back({"native: invalid request" + suffix, {program}, "[\"core_ops\"", "{\"error\":", 0, 0});
}

void print_time(double seconds) { std::printf(" %8.3f ms", seconds * 1e3); }

}  // namespace

int run(int argc, char** argv) {
  std::size_t runs = 300;
  std::string filter;
  std::optional<std::string> dynamic_native, dynamic_verifier;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "process_bench: %s needs a value\n", flag.c_str());
      return 2;
    }
    std::string value = argv[++i];
    if (flag == "--runs") {
      runs = std::stoul(value);
    } else if (flag == "--filter") {
      filter = value;
    } else if (flag == "--dynamic-native") {
      dynamic_native = value;
    } else if (flag == "--dynamic-verifier") {
      dynamic_verifier = value;
    } else {
      std::fprintf(stderr, "process_bench: unknown flag %s\n", flag.c_str());
      return 2;
    }
  }

  std::vector<Case> cases;
  cases.push_back({"floor: static C program", {FLOOR_PROGRAM}, R"(["core_ops","linear",{}])", "{\"ok\":true}", 0, 0});
  add_native_cases(cases, NATIVE_PROGRAM, "");
  if (dynamic_native) add_native_cases(cases, *dynamic_native, " (dynamic)");
  (void)dynamic_verifier;
  std::erase_if(cases, [&](const Case& c) { return c.label.rfind("floor", 0) != 0 && c.label.find(filter) == std::string::npos; });

  std::printf("process latency: %zu rounds of %zu cases, load average %s\n", runs, cases.size(), loadavg().c_str());
  std::fflush(stdout);
  std::vector<Samples> samples(cases.size());
  for (std::size_t round = 0; round < runs; ++round) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      std::size_t index = (k + round) % cases.size();
      const Case& c = cases[index];
      Samples& s = samples[index];
      Run result = run_once(c);
      if (round == 0) s.first_output = result.output;
      if (result.status != c.expected_status || result.output.rfind(c.expected_prefix, 0) != 0) ++s.failures;
      s.seconds.push_back(result.seconds);
    }
  }

  for (Samples& s : samples) std::sort(s.seconds.begin(), s.seconds.end());
  double floor_median = percentile(samples.front().seconds, 0.5);
  double floor_p90 = percentile(samples.front().seconds, 0.9);
  std::printf("load average after: %s\n\n", loadavg().c_str());
  std::printf("%-40s %11s %11s %9s %9s %8s\n", "case", "median", "p90", "x floor", "x fl.p90", "target");
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    double median = percentile(samples[k].seconds, 0.5);
    double p90 = percentile(samples[k].seconds, 0.9);
    std::printf("%-40.40s", c.label.c_str());
    print_time(median);
    print_time(p90);
    std::printf(" %8.2fx %8.2fx", median / floor_median, p90 / floor_p90);
    if (c.target > 0) std::printf(" %7.2fx", c.target);
    std::printf("\n");
  }
  std::printf("\nfirst response of each case (unexpected status or start counted over all rounds):\n");
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Samples& s = samples[k];
    std::string head = s.first_output.substr(0, 96);
    std::erase(head, '\n');
    std::string failures = s.failures == 0 ? "" : "  [" + std::to_string(s.failures) + " unexpected]";
    std::printf("  %-40.40s %s%s%s\n", cases[k].label.c_str(), head.c_str(), s.first_output.size() > 96 ? "..." : "",
                failures.c_str());
  }
  return 0;
}

}  // namespace quorvatrine::bench

int main(int argc, char** argv) { return quorvatrine::bench::run(argc, argv); }
