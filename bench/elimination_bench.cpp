// Exact elimination on the 24 x 24 fixtures: a certified rank with its
// independent check, the check alone, and the determinant.
#include <benchmark/benchmark.h>

#include <vector>

#include "elimination.hpp"
#include "matrices.hpp"

namespace quorvatrine::bench {
namespace {

// The workspace of a certified rank and the scratch of its check, for one
// ORDER x ORDER matrix.
struct RankBuffers {
  // Must stay the first member: the initialisers below read it, and members are initialised in
  // declaration order.
  RankWorkspaceSize size = elimination::rank_workspace_size(ORDER, ORDER).value();
  std::vector<i128> integers = std::vector<i128>(size.integers);
  std::vector<std::size_t> indices = std::vector<std::size_t>(size.indices);
  std::vector<Rational128> rationals = std::vector<Rational128>(size.rationals);
  // The check works in its own ORDER * ORDER rationals, apart from the workspace in which the
  // certificate was built.
  std::vector<Rational128> scratch = std::vector<Rational128>(ORDER * ORDER);

  RankWorkspace workspace() { return {integers, indices, rationals}; }
};

// An unverified certificate ends the run before its rank can reach the counter. For rank_12 the
// counter can show at most 12, because that fixture is a product through an inner dimension of 12.
void certified_rank(benchmark::State& state, const Entries& (*fixture)()) {
  auto matrix = view(fixture());
  RankBuffers buffers;
  std::size_t rank = 0;
  for (auto _ : state) {
    auto certificate = elimination::rank_with_certificate(matrix, buffers.workspace());
    if (!certificate) {
      state.SkipWithError(certificate.error().message().c_str());
      return;
    }
    auto verdict = elimination::check_rank_certificate(matrix, *certificate, buffers.scratch);
    if (!verdict || !verdict->is_verified()) {
      state.SkipWithError("certificate not verified");
      return;
    }
    rank = certificate->rank();
    benchmark::DoNotOptimize(rank);
  }
  state.counters["rank"] = static_cast<double>(rank);
}

// Builds the certificate once before timing, then replays it against the same matrix. workspace()
// is not handed out again after that, so the loop gives the check only the separate scratch to
// write in.
void rank_check(benchmark::State& state, const Entries& (*fixture)()) {
  auto matrix = view(fixture());
  RankBuffers buffers;
  auto certificate = elimination::rank_with_certificate(matrix, buffers.workspace());
  if (!certificate) {
    state.SkipWithError(certificate.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto verdict = elimination::check_rank_certificate(matrix, *certificate, buffers.scratch);
    if (!verdict || !verdict->is_verified()) {
      state.SkipWithError("certificate not verified");
      return;
    }
    benchmark::DoNotOptimize(verdict);
  }
}

// The integer scratch is sized once and reused by each iteration. For rank_12 the exact value is
// 0, since a 24 x 24 matrix of rank at most 12 is singular.
void determinant(benchmark::State& state, const Entries& (*fixture)()) {
  auto matrix = view(fixture());
  std::vector<i128> scratch(elimination::determinant_workspace_size(ORDER).value());
  for (auto _ : state) {
    auto value = elimination::determinant_with_workspace(matrix, scratch);
    if (!value) {
      state.SkipWithError(value.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(value->numerator());
  }
}

// library_main.cpp pairs these runs with FLINT's by strings such as rank_check/rank_12, so
// function and case names must agree with the ones listed there.
BENCHMARK_CAPTURE(certified_rank, full_rank, &full_rank_matrix);
BENCHMARK_CAPTURE(certified_rank, rank_12, &deficient_matrix);
BENCHMARK_CAPTURE(certified_rank, symmetric_indefinite, &symmetric_indefinite_matrix);
BENCHMARK_CAPTURE(rank_check, full_rank, &full_rank_matrix);
BENCHMARK_CAPTURE(rank_check, rank_12, &deficient_matrix);
BENCHMARK_CAPTURE(determinant, full_rank, &full_rank_matrix);
BENCHMARK_CAPTURE(determinant, rank_12, &deficient_matrix);
BENCHMARK_CAPTURE(determinant, symmetric_indefinite, &symmetric_indefinite_matrix);

}  // namespace
}  // namespace quorvatrine::bench
