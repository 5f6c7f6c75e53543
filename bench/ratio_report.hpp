// The entry of the Google Benchmark programs: runs the registered
// benchmarks with repetitions in random interleaved order (so that load on
// the shared machine falls on both sides of a comparison alike), then prints
// a table of median ratios on standard output (the benchmark lines go to
// standard error).
//
// A Comparison names a subject and a baseline benchmark by their full names;
// its ratio is median(subject) / median(baseline) over the repetitions. Pairs
// whose benchmarks were filtered out or failed print as missing. Flags given
// on the command line override the defaults (15 repetitions of at least
// 0.05 s each, aggregates displayed only).
#pragma once

#include <span>
#include <string_view>

namespace quorvatrine::bench {

struct Comparison {
  std::string_view label;
  std::string_view subject;
  std::string_view baseline;
  double target;  // the ratio aimed at; 0 when there is none
};

int run_with_ratios(int argc, char** argv, std::span<const Comparison> comparisons);

}  // namespace quorvatrine::bench
