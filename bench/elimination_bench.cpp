// Exact elimination on 24 x 24 matrices of small rationals: a certified rank
// with its independent check (full rank and rank 12), and a determinant.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "elimination.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace {

constexpr std::size_t ORDER = 24;

Rational128 small(std::mt19937_64& engine, i128 magnitude) {
  i128 n = static_cast<i128>(engine() % static_cast<std::uint64_t>(2 * magnitude + 1)) - magnitude;
  i128 d = 1 + static_cast<i128>(engine() % 2);
  return Rational128::create(n, d).value();
}

// Entries n/d with |n| ≤ 1 and d ≤ 2; the first seed whose matrix has full
// rank, so the figure is always of a nonsingular matrix.
std::vector<Rational128> full_rank_matrix() {
  for (std::uint64_t seed = 1;; ++seed) {
    std::mt19937_64 engine(seed);
    std::vector<Rational128> data(ORDER * ORDER);
    for (auto& x : data) x = small(engine, 1);
    std::vector<i128> scratch(ORDER * ORDER);
    auto view = Rational128Matrix::create(ORDER, ORDER, data).value();
    auto nonsingular = elimination::is_nonsingular_with_workspace(view, scratch);
    if (nonsingular.ok() && *nonsingular) return data;
  }
}

// The product of 24 x 12 and 12 x 24 factors of small rationals: rank 12.
std::vector<Rational128> deficient_matrix() {
  constexpr std::size_t INNER = 12;
  std::mt19937_64 engine(7);
  std::vector<Rational128> left(ORDER * INNER), right(INNER * ORDER), data(ORDER * ORDER);
  for (auto& x : left) x = small(engine, 1);
  for (auto& x : right) x = Rational128::from_i128(static_cast<i128>(engine() % 3) - 1);
  for (std::size_t i = 0; i < ORDER; ++i) {
    for (std::size_t j = 0; j < ORDER; ++j) {
      Rational128 s = Rational128::ZERO;
      for (std::size_t k = 0; k < INNER; ++k) s = *s.checked_add(*left[i * INNER + k].checked_mul(right[k * ORDER + j]));
      data[i * ORDER + j] = s;
    }
  }
  return data;
}

void certified_rank(benchmark::State& state, const std::vector<Rational128>& data) {
  auto view = Rational128Matrix::create(ORDER, ORDER, data).value();
  auto size = elimination::rank_workspace_size(ORDER, ORDER).value();
  std::vector<i128> integers(size.integers);
  std::vector<std::size_t> indices(size.indices);
  std::vector<Rational128> rationals(size.rationals);
  std::vector<Rational128> scratch(ORDER * ORDER);
  std::size_t rank = 0;
  for (auto _ : state) {
    auto certificate = elimination::rank_with_certificate(view, {integers, indices, rationals});
    if (!certificate) {
      state.SkipWithError(certificate.error().message().c_str());
      return;
    }
    auto verdict = elimination::check_rank_certificate(view, *certificate, scratch);
    if (!verdict || !verdict->is_verified()) {
      state.SkipWithError("certificate not verified");
      return;
    }
    rank = certificate->rank();
    benchmark::DoNotOptimize(rank);
  }
  state.counters["rank"] = static_cast<double>(rank);
}

void BM_RankWithCertificateFullRank(benchmark::State& state) { certified_rank(state, full_rank_matrix()); }
void BM_RankWithCertificateRank12(benchmark::State& state) { certified_rank(state, deficient_matrix()); }

void BM_Determinant(benchmark::State& state) {
  std::vector<Rational128> data = full_rank_matrix();
  auto view = Rational128Matrix::create(ORDER, ORDER, data).value();
  std::vector<i128> scratch(elimination::determinant_workspace_size(ORDER).value());
  for (auto _ : state) {
    auto determinant = elimination::determinant_with_workspace(view, scratch);
    if (!determinant) {
      state.SkipWithError(determinant.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(determinant->numerator());
  }
}

BENCHMARK(BM_RankWithCertificateFullRank);
BENCHMARK(BM_RankWithCertificateRank12);
BENCHMARK(BM_Determinant);

}  // namespace
}  // namespace quorvatrine
