/*
 * Runs the registered benchmarks through a reporter that keeps each median while still printing
 * the usual lines, then turns those medians into a table of ratios. Everything a reporter collects
 * arrives during the run, so the table can only be built after it, by looking up the two names of
 * each comparison. A negative time stands for a missing median from lookup to printing.
 */
#include "ratio_report.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace quorvatrine::bench {
namespace {

// The console output, plus each benchmark's median over its repetitions,
// in seconds per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Only the median aggregate is kept, so a run with a single repetition, which has no
      // aggregates, leaves its comparisons missing.
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || run.error_occurred) continue;
      // The adjusted time is in the run's own unit; dividing by units per second gives seconds,
      // e.g. 2500 ns / 1e9 = 2.5e-6, so benchmarks with different units compare correctly.
      medians_[run.run_name.str()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median in seconds, or a negative value when nothing was recorded.
  double median(std::string_view name) const {
    auto found = medians_.find(std::string(name));
    return found == medians_.end() ? -1 : found->second;
  }

 private:
  std::map<std::string, double> medians_;
};

std::string load_average() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  char text[64] = "unknown";
  if (file) {
    if (!std::fgets(text, sizeof text, file)) std::snprintf(text, sizeof text, "unknown");
    std::fclose(file);
  }
  std::string line = text;
  // Cuts at the third space, keeping the three averages: "0.52 0.58 0.59 1/467 999" gives "0.52
  // 0.58 0.59". For "unknown" each find gives npos, npos + 1 wraps to 0, and the whole text stays.
  return line.substr(0, line.find(' ', line.find(' ', line.find(' ') + 1) + 1));
}

// Each branch prints 13 characters, which keeps the columns aligned: 0.00025 gives 250.00 us,
// 0.0025 gives 2.500 ms.
void print_time(double seconds) {
  if (seconds < 0) {
    std::printf(" %12s", "missing");
  } else if (seconds < 1e-3) {
    std::printf(" %9.2f us", seconds * 1e6);
  } else {
    std::printf(" %9.3f ms", seconds * 1e3);
  }
}

}  // namespace

int run_with_ratios(int argc, char** argv, std::span<const Comparison> comparisons) {
  std::vector<char*> arguments{argv[0]};
  std::string repetitions = "--benchmark_repetitions=15";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string min_time = "--benchmark_min_time=0.05";
  std::string aggregates = "--benchmark_display_aggregates_only=true";
  arguments.insert(arguments.end(), {repetitions.data(), interleaving.data(), min_time.data(), aggregates.data()});
  arguments.insert(arguments.end(), argv + 1, argv + argc);  // later flags win
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  // The per-benchmark lines go to standard error, the ratio table alone to
  // standard output.
  std::string load_before = load_average();
  RecordingReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("load average before %s, after %s\n", load_before.c_str(), load_average().c_str());
  std::printf("%-48s %12s %12s %8s %8s\n", "comparison (median of repetitions)", "subject", "baseline", "ratio",
              "target");
  for (const Comparison& comparison : comparisons) {
    double subject = reporter.median(comparison.subject);
    double baseline = reporter.median(comparison.baseline);
    // The label is a string_view with no promised terminator, hence the copy; longer labels are
    // cut at 48 characters.
    std::printf("%-48.48s", std::string(comparison.label).c_str());
    print_time(subject);
    print_time(baseline);
    // Tested before dividing, since two missing medians would give -1 / -1 and print as 1.00x.
    if (subject < 0 || baseline < 0) {
      std::printf(" %8s", "-");
    } else {
      std::printf(" %7.2fx", subject / baseline);
    }
    if (comparison.target > 0) std::printf(" %7.2fx", comparison.target);
    std::printf("\n");
  }
  return 0;
}

}  // namespace quorvatrine::bench
