// Symmetric congruence of 24 x 24 symmetric matrices of small integers: the
// self-checked factorisation (which includes the independent check) and the
// check alone, for a form with nonzero diagonal and one with a zero
// diagonal (2x2 pair pivots).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "inertia.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

constexpr std::size_t ORDER = 24;

// Owned storage of the sizes congruence_workspace_size names.
struct Buffers {
  Buffers() {
    auto size = inertia::congruence_workspace_size(ORDER).value();
    permutation.resize(size.permutation);
    lower.resize(size.lower);
    pivots.resize(size.pivots);
    integers.resize(size.rank.integers);
    indices.resize(size.rank.indices);
    rationals.resize(size.rank.rationals);
  }
  CongruenceOutput outputs() { return {permutation, lower, pivots}; }
  RankWorkspace rank() { return {integers, indices, rationals}; }

  std::vector<std::size_t> permutation;
  std::vector<Rational128> lower;
  std::vector<PivotBlock> pivots;
  std::vector<i128> integers;
  std::vector<std::size_t> indices;
  std::vector<Rational128> rationals;
};

// Entries in −2..2, optionally with a zero diagonal; the first seed whose
// factorisation fits 128 bits, so the figures are always of a full run.
std::vector<Rational128> symmetric_form(bool zero_diagonal) {
  for (std::uint64_t seed = 1;; ++seed) {
    std::mt19937_64 engine(seed);
    std::vector<Rational128> data(ORDER * ORDER);
    for (std::size_t i = 0; i < ORDER; ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        i128 value = static_cast<i128>(engine() % 5) - 2;
        if (zero_diagonal && i == j) value = 0;
        data[i * ORDER + j] = data[j * ORDER + i] = Rational128::from_i128(value);
      }
    }
    Buffers buffers;
    auto view = Rational128Matrix::create(ORDER, ORDER, data).value();
    if (inertia::symmetric_congruence_into(view, buffers.outputs(), buffers.rank()).ok()) return data;
  }
}

void factor(benchmark::State& state, bool zero_diagonal) {
  std::vector<Rational128> data = symmetric_form(zero_diagonal);
  auto view = Rational128Matrix::create(ORDER, ORDER, data).value();
  Buffers buffers;
  Inertia inertia;
  for (auto _ : state) {
    auto factored = inertia::symmetric_congruence_into(view, buffers.outputs(), buffers.rank());
    if (!factored) {
      state.SkipWithError(factored.error().message().c_str());
      return;
    }
    inertia = factored->inertia();
    benchmark::DoNotOptimize(inertia);
  }
  state.counters["positive"] = static_cast<double>(inertia.positive);
  state.counters["negative"] = static_cast<double>(inertia.negative);
}

void check(benchmark::State& state, bool zero_diagonal) {
  std::vector<Rational128> data = symmetric_form(zero_diagonal);
  auto view = Rational128Matrix::create(ORDER, ORDER, data).value();
  Buffers buffers;
  auto factored = inertia::symmetric_congruence_into(view, buffers.outputs(), buffers.rank());
  if (!factored) {
    state.SkipWithError(factored.error().message().c_str());
    return;
  }
  CongruenceCertificate certificate = factored->certificate();
  for (auto _ : state) {
    auto verdict = inertia::check_congruence(view, certificate, buffers.rank());
    if (!verdict || !verdict->is_verified()) {
      state.SkipWithError("certificate not verified");
      return;
    }
    benchmark::DoNotOptimize(verdict->inertia());
  }
}

void BM_CongruenceWithCheck(benchmark::State& state) { factor(state, false); }
void BM_CongruenceWithCheckZeroDiagonal(benchmark::State& state) { factor(state, true); }
void BM_CongruenceCheckOnly(benchmark::State& state) { check(state, false); }
void BM_CongruenceCheckOnlyZeroDiagonal(benchmark::State& state) { check(state, true); }

BENCHMARK(BM_CongruenceWithCheck);
BENCHMARK(BM_CongruenceWithCheckZeroDiagonal);
BENCHMARK(BM_CongruenceCheckOnly);
BENCHMARK(BM_CongruenceCheckOnlyZeroDiagonal);

}  // namespace
}  // namespace quorvatrine
