// The Moebius table of 1..256, the longest sequence the arithmetic
// operations accept, against FLINT's sieve n_moebius_mu_vec over the same
// arguments and against FLINT's one-at-a-time n_moebius_mu; and the table
// of the largest Moebius cell plan against FLINT's sieve of the same length.
#include <benchmark/benchmark.h>

#include <flint/ulong_extras.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mobius.hpp"

namespace quorvatrine::bench {
namespace {

// The operations' sequence limit.
constexpr std::size_t TABLE_LIMIT = 256;
// The sieve length of the largest cell plan: height 4096 at ratio 5/4.
constexpr std::size_t LARGEST_CELL_PLAN = 20961281;

void moebius_table(benchmark::State& state, std::size_t limit) {
  std::vector<std::int8_t> table(limit);
  for (auto _ : state) {
    mobius::mobius_table(table);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
}

// n_moebius_mu_vec fills mu(0) .. mu(len − 1), so one slot more covers 1..limit.
void flint_moebius_vector(benchmark::State& state, std::size_t limit) {
  std::vector<int> table(limit + 1);
  for (auto _ : state) {
    n_moebius_mu_vec(table.data(), limit + 1);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
}

void flint_moebius_each(benchmark::State& state, std::size_t limit) {
  std::vector<int> table(limit);
  for (auto _ : state) {
    for (std::size_t k = 0; k < limit; ++k) table[k] = n_moebius_mu(k + 1);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(moebius_table, up_to_256, TABLE_LIMIT);
BENCHMARK_CAPTURE(flint_moebius_vector, up_to_256, TABLE_LIMIT);
BENCHMARK_CAPTURE(flint_moebius_each, up_to_256, TABLE_LIMIT);
BENCHMARK_CAPTURE(moebius_table, largest_cell_plan, LARGEST_CELL_PLAN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flint_moebius_vector, largest_cell_plan, LARGEST_CELL_PLAN)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvatrine::bench
