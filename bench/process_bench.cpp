// Whole-process latency: wall time from starting a program to reaping it,
// with its request written to a standard-input pipe beforehand and its
// standard output read to the end, as a host that starts one process per
// request sees it. A sample of a case is one process, or several run one
// after another. Rounds alternate over all cases (in an order rotated each
// round); a cheap case takes one sample in every round, a costly one in
// fewer rounds spread evenly over all of them, so that every case spends
// about the same time sampling and the slowest ones do not set the length of
// the run. Each figure is a median or 90th percentile over a case's samples;
// the comparisons divide the figures of two cases sampled over the same
// rounds, most of them by the static floor program's.
//
//   process_bench [--runs N] [--budget SECONDS] [--filter TEXT]
//                 [--dynamic-native PATH] [--dynamic-verifier PATH]
//
// --runs is the number of rounds (the samples of a cheap case), --budget the
// sampling time that sets a costly case's share of them from its sample in
// the first round, which every case takes: rounds = budget / cost, at least
// MIN_ROUNDS.
// --dynamic-* add the same cases for another build of a program (the
// dynamically linked one) so that both link choices are measured together.
// --filter keeps the cases whose label contains TEXT, and the floor.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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
  std::size_t processes = 1;         // run one after another for one sample
};

// The figures of `subject` over those of `baseline`.
struct Comparison {
  std::string subject;
  std::string baseline;
  double target = 0;  // the median ratio aimed at; 0 when there is none
};

// What the rounds measured of one case.
struct Samples {
  std::size_t rounds = 0;  // the rounds that take a sample of the case
  std::vector<double> seconds;
  std::string first_output;
  std::size_t failures = 0;
};

// The fewest samples of a case however costly it is, enough for a stable
// 90th percentile.
constexpr std::size_t MIN_ROUNDS = 30;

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

const std::string FLOOR = "floor: static C program";

// A dense 24 x 24 pencil H − λG with the eigenvalues −11 … 12: H = Qᵀ D Q and
// G = Qᵀ Q for the unit upper triangular Q of ones, D = diag(−11, …, 12), so
// G(i, j) = min(i, j) + 1 is positive definite. From [−8, 8] every midpoint is
// an integer until the 13th eigenvalue, 1, is hit at the fourth, so every
// probe's exact congruence fits 128 bits; at this order a probe with a larger
// denominator overflows, so the 64 allowed steps end at the tie.
std::string eigenvalue_request() {
  Entries form(ORDER * ORDER);
  Entries metric(ORDER * ORDER);
  for (std::size_t i = 0; i < ORDER; ++i) {
    for (std::size_t j = 0; j < ORDER; ++j) {
      i128 prefix = 0;  // Σ_{k ≤ min(i, j)} D(k)
      for (std::size_t k = 0; k <= std::min(i, j); ++k) prefix += static_cast<i128>(k) - 11;
      form[i * ORDER + j] = Rational128::from_integer(prefix);
      metric[i * ORDER + j] = Rational128::from_integer(static_cast<i128>(std::min(i, j)) + 1);
    }
  }
  return R"(["core_ops","eigenvalue",{"form":)" + matrix_json(form) + R"(,"metric":)" + matrix_json(metric) +
         R"(,"index":13,"lower":"-8","upper":"8","steps":64}])";
}

// "sparse_frequency" at its limits: 64 distinct keys, each of the 32 largest
// primes below 65536 (up to 127 trial divisions apiece), so validation takes
// most of its trial budget, the duplicate search its sorted route and the
// balanced product merges all 2048 terms.
std::string sparse_frequency_request() {
  std::vector<std::uint64_t> primes;
  for (std::uint64_t n = 65535; primes.size() < 32; n -= 2) {
    bool prime = true;
    for (std::uint64_t d = 3; d * d <= n && prime; d += 2) prime = n % d != 0;
    if (prime) primes.insert(primes.begin(), n);
  }
  std::string text = R"(["core_ops","sparse_frequency",{"keys":[)";
  for (std::size_t k = 0; k < 64; ++k) {
    text += k == 0 ? "[" : ",[";
    for (std::size_t j = 0; j < primes.size(); ++j) {
      auto exponent = static_cast<std::int64_t>(1 + (k * 32 + j) % 1000);
      if ((k + j) % 2 != 0) exponent = -exponent;
      text += (j == 0 ? "[" : ",[") + std::to_string(primes[j]) + "," + std::to_string(exponent) + "]";
    }
    text += ']';
  }
  return text + "]}]";
}

// "tree" at its node limit: the complete tree of 1023 nodes, forks of cost 1
// over leaves of 5, with the delay at the deepest forks, so the value, the
// cover of all 256 of them and its check each visit every node.
std::string tree_request() {
  std::string text = R"(["core_ops","tree",{"nodes":[)";
  for (std::size_t i = 0; i < 1023; ++i) {
    if (i > 0) text += ',';
    text += 2 * i + 2 < 1023 ? "[1," + std::to_string(2 * i + 1) + "," + std::to_string(2 * i + 2) + "]" : "[5]";
  }
  return text + R"(],"limit":2,"delay":8}])";
}

// "shift" on 24 x 24 inputs: the form is G(i, j) = min(i, j) + 1 on the first
// 12 axes and −1/8 on the other 12; the basis spans the first 12 axes by the
// lower triangle of ones L, so the coordinates are [L⁻¹ | 0] (1 on the
// diagonal, −1 below it). The leakage is 12/64 = 3/16 ≤ (1/2)², the shift
// 2 = 4·(1/2) and the shifted core Lᵀ·G·L + (11/6)·LᵀL is positive definite,
// so every step of the check runs and the certificate is verified.
std::string shift_request() {
  constexpr std::size_t CORE = ORDER / 2;
  auto text = [](std::size_t rows, std::size_t cols, auto entry) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows; ++i) {
      out += i == 0 ? "[" : ",[";
      for (std::size_t j = 0; j < cols; ++j) out += (j == 0 ? "\"" : ",\"") + std::string(entry(i, j)) + "\"";
      out += ']';
    }
    return out + "]";
  };
  std::string form = text(ORDER, ORDER, [](std::size_t i, std::size_t j) {
    if (i < CORE && j < CORE) return std::to_string(std::min(i, j) + 1);
    return std::string(i == j ? "-1/8" : "0");
  });
  std::string basis = text(ORDER, CORE, [](std::size_t i, std::size_t j) { return i < CORE && i >= j ? "1" : "0"; });
  std::string coordinates =
      text(CORE, ORDER, [](std::size_t i, std::size_t j) { return i == j ? "1" : j + 1 == i ? "-1" : "0"; });
  return R"(["core_ops","shift",{"form":)" + form + R"(,"basis":)" + basis + R"(,"coordinates":)" + coordinates +
         R"(,"leakage_bound":"1/2","shift":2}])";
}

// The largest Moebius cell plan: height 4096 at ratio 5/4 sieves 20961281
// entries.
std::string finite_mobius_request() { return R"(["profiles","finite_mobius",{"height":4096,"p":5,"q":4}])"; }

// A product at the bit limit: two 8192-bit operands (10^2466 - 1) whose
// product has 16384 bits, the most "bits" allows.
std::string arbitrary_arithmetic_request() {
  const std::string operand(2466, '9');
  return R"(["profiles","arbitrary_arithmetic",{"bits":16384,"operation":"multiply","left":")" + operand +
         R"(","right":")" + operand + R"("}])";
}

// "bank" or "audit" of 1024 sources, the most a memory holds: each a 2 x 2
// Fibonacci system with its minimal law, so each source takes an orbit check
// and a Hankel elimination (two of each in "audit").
std::string bank_request(const char* operation) {
  std::string models, laws;
  for (int i = 0; i < 1024; ++i) {
    const std::string name = 's' + std::to_string(1000 + i);
    models += (i == 0 ? "\"" : ",\"") + name +
              R"(":{"matrix":[["1","1"],["1","0"]],"output":["1","0"],"initial":["1","0"]})";
    laws += (i == 0 ? "\"" : ",\"") + name + R"(":["-1","-1","1"])";
  }
  return std::string(R"(["laws",")") + operation + R"(",{"models":{)" + models + R"(},"laws":{)" + laws + "}}]";
}

// "observable" at dimension 128: the cyclic shift with output e_0, whose
// minimal law t^128 - 1 takes all 129 Krylov rows, with the basis and 4096
// terms from the certificate and by direct evolution.
std::string observable_request() {
  constexpr int N = 128;
  std::string matrix = "[";
  for (int i = 0; i < N; ++i) {
    matrix += i == 0 ? "[" : ",[";
    for (int j = 0; j < N; ++j) matrix += std::string(j == 0 ? "" : ",") + (j == (i + 1) % N ? "\"1\"" : "\"0\"");
    matrix += ']';
  }
  std::string output = "[\"1\"", initial = "[\"0\"";
  for (int i = 1; i < N; ++i) {
    output += ",\"0\"";
    initial += ",\"" + std::to_string(i) + "\"";
  }
  return R"(["laws","observable",{"matrix":)" + matrix + "],\"output\":" + output + "],\"initial\":" + initial +
         R"(],"include_basis":true,"count":4096}])";
}

void add_native_cases(std::vector<Case>& cases, std::vector<Comparison>& comparisons, const std::string& program,
                      const std::string& suffix) {
  const std::string linear_small = R"(["core_ops","linear",{"matrix":[["1","2"],["2","4"]],"rhs":["1","2"]}])";
  const std::string linear_24 =
      R"(["core_ops","linear",{"matrix":)" + matrix_json(full_rank_matrix()) + R"(,"rhs":)" + rhs_json() + "}]";
  const std::string inertia_24 =
      R"(["core_ops","inertia",{"matrix":)" + matrix_json(symmetric_indefinite_matrix()) + "}]";
  cases.push_back({"native: small linear" + suffix, {program}, linear_small, "{\"ok\":"});
  cases.push_back({"native: 24x24 linear" + suffix, {program}, linear_24, "{\"ok\":"});
  cases.push_back({"native: 24x24 inertia" + suffix, {program}, inertia_24, "{\"ok\":"});
  cases.push_back({"native: 24x24 eigenvalue, 64 steps" + suffix, {program}, eigenvalue_request(), "{\"ok\":"});
  cases.push_back({"native: sparse_frequency, 64 x 32 terms" + suffix, {program}, sparse_frequency_request(),
                   "{\"ok\":"});
  cases.push_back({"native: tree, 1023 nodes" + suffix, {program}, tree_request(), "{\"ok\":"});
  cases.push_back({"native: 24x24 shift, core of 12" + suffix, {program}, shift_request(),
                   "{\"ok\":{\"core_inertia\":{\"negative\":0,\"positive\":12,\"zero\":0}"});
  cases.push_back({"native: invalid request" + suffix, {program}, "[\"core_ops\"", "{\"error\":"});
  cases.push_back({"native: bank, 1024 sources" + suffix, {program}, bank_request("bank"), "{\"ok\":{\"count\":1024"});
  cases.push_back({"native: audit, 1024 sources" + suffix, {program}, bank_request("audit"),
                   "{\"ok\":{\"alterations_rejected\":1024"});
  cases.push_back({"native: observable, dimension 128" + suffix, {program}, observable_request(), "{\"ok\":{\"basis\""});
  cases.push_back({"native: finite_mobius, height 4096" + suffix, {program}, finite_mobius_request(), "{\"ok\":{\"cells\""});
  cases.push_back({"native: arbitrary_arithmetic, 16384-bit product" + suffix, {program}, arbitrary_arithmetic_request(),
                   "{\"ok\":{\"remaining_work\""});
  comparisons.push_back({"native: small linear" + suffix, FLOOR, 1.3});
  comparisons.push_back({"native: 24x24 linear" + suffix, FLOOR, 0});
  comparisons.push_back({"native: 24x24 inertia" + suffix, FLOOR, 2});
  comparisons.push_back({"native: 24x24 eigenvalue, 64 steps" + suffix, FLOOR, 0});
  comparisons.push_back({"native: sparse_frequency, 64 x 32 terms" + suffix, FLOOR, 0});
  comparisons.push_back({"native: tree, 1023 nodes" + suffix, FLOOR, 0});
  comparisons.push_back({"native: invalid request" + suffix, FLOOR, 0});
  comparisons.push_back({"native: bank, 1024 sources" + suffix, FLOOR, 0});
  comparisons.push_back({"native: audit, 1024 sources" + suffix, FLOOR, 0});
  comparisons.push_back({"native: observable, dimension 128" + suffix, FLOOR, 0});
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "process_bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string frame(const std::string& document) {
  auto n = static_cast<std::uint32_t>(document.size());
  std::string bytes{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
  return bytes + document;
}

// A small closed proof of the verifier's tests, its goal and the default
// policy: one "verify" process, 100 of them, and one batch of 100.
void add_verifier_cases(std::vector<Case>& cases, std::vector<Comparison>& comparisons, const std::string& program,
                        const std::string& suffix) {
  const std::string proof = VERIFIER_FIXTURES "/core-proof.json";
  const std::string goal = VERIFIER_FIXTURES "/core-goal.json";
  const std::string policy = VERIFIER_POLICY;
  std::string request = std::string(1, '\0') + frame(read_file(proof)) + frame(read_file(goal)) + frame(read_file(policy));
  std::string batch;
  for (int i = 0; i < 100; ++i) batch += request;
  const std::string single = "verifier: verify" + suffix;
  const std::string singles = "verifier: 100 verify processes" + suffix;
  const std::string batched = "verifier: batch of 100" + suffix;
  cases.push_back({single, {program, "verify", proof, goal, policy}, "", "{\n  \"format\""});
  cases.push_back({singles, {program, "verify", proof, goal, policy}, "", "{\n  \"format\"", 100});
  cases.push_back({batched, {program, "batch"}, batch, std::string(1, '\0')});
  comparisons.push_back({single, FLOOR, 1.5});
  comparisons.push_back({batched, singles, 0});
}

void print_time(double seconds) { std::printf(" %8.3f ms", seconds * 1e3); }

// One sample of `c` into `s`: its processes one after another, their wall
// times summed; an unexpected status or start counts as a failure.
void take_sample(const Case& c, Samples& s) {
  double seconds = 0;
  for (std::size_t p = 0; p < c.processes; ++p) {
    Run result = run_once(c);
    if (s.seconds.empty() && p == 0) s.first_output = result.output;
    if (result.status != 0 || result.output.rfind(c.expected_prefix, 0) != 0) ++s.failures;
    seconds += result.seconds;
  }
  s.seconds.push_back(seconds);
}

// The rounds of `runs` that sample a case whose first sample took `cost`.
std::size_t rounds_for(double cost, double budget, std::size_t runs) {
  double wanted = std::ceil(budget / std::max(cost, 1e-9));
  std::size_t rounds = wanted < static_cast<double>(runs) ? static_cast<std::size_t>(wanted) : runs;
  return std::clamp(rounds, std::min(MIN_ROUNDS, runs), runs);
}

}  // namespace

int run(int argc, char** argv) {
  std::size_t runs = 300;
  double budget = 8;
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
    } else if (flag == "--budget") {
      budget = std::stod(value);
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

  if (runs == 0 || !(budget > 0)) {
    std::fprintf(stderr, "process_bench: --runs and --budget must be positive\n");
    return 2;
  }

  std::vector<Case> cases;
  std::vector<Comparison> comparisons;
  cases.push_back({FLOOR, {FLOOR_PROGRAM}, R"(["core_ops","linear",{}])", "{\"ok\":true}"});
  add_native_cases(cases, comparisons, NATIVE_PROGRAM, "");
  add_verifier_cases(cases, comparisons, VERIFIER_PROGRAM, "");
  if (dynamic_native) {
    add_native_cases(cases, comparisons, *dynamic_native, " (dynamic)");
    comparisons.push_back({"native: small linear (dynamic)", "native: small linear", 0});
  }
  if (dynamic_verifier) {
    add_verifier_cases(cases, comparisons, *dynamic_verifier, " (dynamic)");
    comparisons.push_back({"verifier: verify (dynamic)", "verifier: verify", 0});
  }
  std::erase_if(cases, [&](const Case& c) { return c.label != FLOOR && c.label.find(filter) == std::string::npos; });

  std::printf("process latency: %zu rounds of %zu cases, costly cases in fewer (about %g s of samples, at least "
              "%zu), load average %s\n",
              runs, cases.size(), budget, MIN_ROUNDS, loadavg().c_str());
  std::fflush(stdout);
  std::vector<Samples> samples(cases.size());
  for (std::size_t round = 0; round < runs; ++round) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      std::size_t index = (k + round) % cases.size();
      Samples& s = samples[index];
      // Exactly s.rounds of the rounds qualify, evenly spaced, round 0 first.
      if (round > 0 && round * s.rounds % runs >= s.rounds) continue;
      take_sample(cases[index], s);
      if (round == 0) s.rounds = rounds_for(s.seconds.front(), budget, runs);
    }
  }
  for (Samples& s : samples) std::sort(s.seconds.begin(), s.seconds.end());
  std::printf("load average after: %s\n\n", loadavg().c_str());

  std::printf("%-44s %11s %11s %7s\n", "case (one sample)", "median", "p90", "samples");
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::printf("%-44.44s", cases[k].label.c_str());
    print_time(percentile(samples[k].seconds, 0.5));
    print_time(percentile(samples[k].seconds, 0.9));
    std::printf(" %7zu\n", samples[k].seconds.size());
  }

  auto find = [&](const std::string& label) -> const Samples* {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      if (cases[k].label == label) return &samples[k];
    }
    return nullptr;
  };
  std::printf("\n%-72s %8s %8s %8s\n", "comparison", "median", "p90", "target");
  for (const Comparison& c : comparisons) {
    const Samples* subject = find(c.subject);
    const Samples* baseline = find(c.baseline);
    if (!subject || !baseline) continue;
    std::string label = c.subject + " / " + c.baseline;
    std::printf("%-72.72s %7.2fx %7.2fx", label.c_str(),
                percentile(subject->seconds, 0.5) / percentile(baseline->seconds, 0.5),
                percentile(subject->seconds, 0.9) / percentile(baseline->seconds, 0.9));
    if (c.target > 0) std::printf(" %7.2fx", c.target);
    if (subject->failures > 0 || baseline->failures > 0) std::printf("  (unexpected outputs)");
    std::printf("\n");
  }

  std::printf("\nfirst output of each case (samples with an unexpected status or start are counted):\n");
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Samples& s = samples[k];
    std::string head;
    for (char ch : s.first_output.substr(0, 80)) head += ch == '\n' ? ' ' : (ch >= 32 && ch < 127 ? ch : '.');
    std::string failures = s.failures == 0 ? "" : "  [" + std::to_string(s.failures) + " unexpected]";
    std::printf("  %-44.44s %s%s%s\n", cases[k].label.c_str(), head.c_str(), s.first_output.size() > 80 ? "..." : "",
                failures.c_str());
  }
  return 0;
}

}  // namespace quorvatrine::bench

int main(int argc, char** argv) { return quorvatrine::bench::run(argc, argv); }
