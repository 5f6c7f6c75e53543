// Symmetric congruence of the 24 x 24 symmetric fixtures: the self-checked
// factorisation (which includes the independent check) and the check alone,
// for a form with nonzero diagonal and one with a zero diagonal (2x2 pair
// pivots).
#include <benchmark/benchmark.h>

#include <vector>

#include "inertia.hpp"
#include "matrices.hpp"

namespace quorvatrine::bench {
namespace {

// Owned storage of the sizes congruence_workspace_size names.
struct Buffers {
  // Asks the library for the sizes once and allocates everything before timing starts; size.rank
  // nests the sizes of the three vectors that rank() bundles.
  Buffers() {
    auto size = inertia::congruence_workspace_size(ORDER).value();
    permutation.resize(size.permutation);
    lower.resize(size.lower);
    pivots.resize(size.pivots);
    integers.resize(size.rank.integers);
    indices.resize(size.rank.indices);
    rationals.resize(size.rank.rationals);
  }
  // Bundled anew on each call from the same vectors, so repeated factorisations work in one set of
  // storage.
  CongruenceOutput outputs() { return {permutation, lower, pivots}; }
  RankWorkspace rank() { return {integers, indices, rationals}; }

  std::vector<std::size_t> permutation;
  std::vector<Rational128> lower;
  std::vector<PivotBlock> pivots;
  std::vector<i128> integers;
  std::vector<std::size_t> indices;
  std::vector<Rational128> rationals;
};

void congruence(benchmark::State& state, const Entries& (*fixture)()) {
  auto form = view(fixture());
  Buffers buffers;
  // Lives outside the loop because the counters below report the signature found by the last
  // factorisation.
  Inertia inertia;
  for (auto _ : state) {
    auto factored = inertia::symmetric_congruence_into(form, buffers.outputs(), buffers.rank());
    if (!factored) {
      // Returning leaves the timed loop and also skips the counters, since a failed factorisation
      // has no inertia to report.
      state.SkipWithError(factored.error().message().c_str());
      return;
    }
    inertia = factored->inertia();
    benchmark::DoNotOptimize(inertia);
  }
  state.counters["positive"] = static_cast<double>(inertia.positive);
  state.counters["negative"] = static_cast<double>(inertia.negative);
}

// The factorisation runs once, untimed, so the loop measures only the replay of its certificate
// against the same form.
void congruence_check(benchmark::State& state, const Entries& (*fixture)()) {
  auto form = view(fixture());
  Buffers buffers;
  auto factored = inertia::symmetric_congruence_into(form, buffers.outputs(), buffers.rank());
  if (!factored) {
    state.SkipWithError(factored.error().message().c_str());
    return;
  }
  CongruenceCertificate certificate = factored->certificate();
  for (auto _ : state) {
    auto verdict = inertia::check_congruence(form, certificate, buffers.rank());
    // An error result holds no verdict, so that case is tested before is_verified() is read.
    if (!verdict || !verdict->is_verified()) {
      state.SkipWithError("certificate not verified");
      return;
    }
    benchmark::DoNotOptimize(verdict->inertia());
  }
}

// Registered names have the form function/case, such as congruence/zero_diagonal. The comparisons
// in library_main.cpp refer to the two congruence runs by those strings, so a rename has to be
// made in both places.
BENCHMARK_CAPTURE(congruence, symmetric_indefinite, &symmetric_indefinite_matrix);
BENCHMARK_CAPTURE(congruence, zero_diagonal, &symmetric_zero_diagonal_matrix);
BENCHMARK_CAPTURE(congruence_check, symmetric_indefinite, &symmetric_indefinite_matrix);
BENCHMARK_CAPTURE(congruence_check, zero_diagonal, &symmetric_zero_diagonal_matrix);

}  // namespace
}  // namespace quorvatrine::bench
