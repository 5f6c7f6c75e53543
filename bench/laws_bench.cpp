// The law companions at their limits: the screening of 1024 saved laws of
// 65 taps against 4096 terms, each law failing only at its last window, so
// every window of every law is summed; the observed system of dimension
// 128 whose minimal law has order 128: its certificate, the re-verification
// and 4096 terms both from the certificate and by direct evolution; and the
// checks that banking 1024 sources makes, each a 2 x 2 Fibonacci system
// whose law is checked on its orbit and found minimal there.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "discovery.hpp"
#include "screen.hpp"
#include "theorems.hpp"

namespace quorvatrine::bench {
namespace {

void screen_saved_laws_at_limits(benchmark::State& state) {
  // Zeros and a final 1: every law holds on all windows but the last.
  std::vector<i128> terms(theorems::MAX_TERMS, 0);
  terms.back() = 1;
  std::vector<theorems::Law> saved(theorems::MAX_SAVED_LAWS, theorems::Law(theorems::MAX_ORDER + 1));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    for (std::size_t j = 0; j < theorems::MAX_ORDER; ++j) saved[i][j] = static_cast<i128>((i + j) % 7) - 3;
    saved[i].back() = 1;
  }
  for (auto _ : state) {
    auto outcome = theorems::screen_saved_laws(terms, saved, theorems::MAX_ORDER, theorems::MAX_ORDER);
    if (!outcome || outcome->kind() != theorems::ScreenOutcome::Kind::NoLaw) state.SkipWithError("unexpected screen");
    benchmark::DoNotOptimize(outcome);
  }
}

void observed_system_dimension_128(benchmark::State& state) {
  // The cyclic shift: c A^j walks through the unit rows, so the minimal law
  // is t^128 - 1.
  constexpr std::size_t N = discovery::MAX_DIMENSION;
  std::vector<discovery::Row> matrix(N, discovery::Row(N, 0));
  for (std::size_t i = 0; i < N; ++i) matrix[i][(i + 1) % N] = 1;
  discovery::Row output(N, 0), initial(N);
  output[0] = 1;
  for (std::size_t i = 0; i < N; ++i) initial[i] = static_cast<i128>(i);
  for (auto _ : state) {
    auto certificate = discovery::minimal_observable_certificate(matrix, output);
    if (!certificate || certificate->order() != N) state.SkipWithError("unexpected certificate");
    if (!discovery::verify_observable_certificate(*certificate, matrix, output).ok()) state.SkipWithError("rejected");
    auto reduced = discovery::reduced_observable_terms(*certificate, initial, discovery::MAX_TERMS);
    auto direct = discovery::generate_observable_terms(matrix, output, initial, discovery::MAX_TERMS);
    if (!reduced || !direct || *reduced != *direct) state.SkipWithError("terms disagree");
    benchmark::DoNotOptimize(reduced);
  }
}

void bank_checks_of_1024_sources(benchmark::State& state) {
  const std::vector<theorems::Row> matrix = {{1, 1}, {1, 0}};
  const std::vector<i128> output = {1, 0}, initial = {1, 0};
  const theorems::Law law = {-1, -1, 1};
  for (auto _ : state) {
    for (int source = 0; source < 1024; ++source) {
      auto minimal = theorems::check_minimal_orbit_law(matrix, output, initial, law);
      if (!minimal || !*minimal) state.SkipWithError("law not minimal");
      benchmark::DoNotOptimize(minimal);
    }
  }
}

BENCHMARK(screen_saved_laws_at_limits)->Unit(benchmark::kMillisecond);
BENCHMARK(bank_checks_of_1024_sources)->Unit(benchmark::kMillisecond);
BENCHMARK(observed_system_dimension_128)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvatrine::bench
