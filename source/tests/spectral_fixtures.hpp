// Test fixtures for prepared metrics and pencils: a metric that owns its
// matrix and factor storage, a pencil that owns its form and metric, owned
// storage of a spectral workspace, and the random metrics and vectors of
// the property tests.
#pragma once

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "congruence_fixtures.hpp"
#include "metric.hpp"
#include "spectral_bounds.hpp"

namespace quorvatrine::fixtures {

constexpr i128 bit(int k) { return static_cast<i128>(1) << k; }

using Vector = std::vector<Rational128>;
// What output storage holds before a call, to show which entries it wrote.
inline const Rational128 untouched = q(7);

// A matrix with the storage of its factor; prepare() borrows both, so the
// fixture stays in place.
struct OwnedMetric {
  explicit OwnedMetric(Owned m) : matrix(std::move(m)), buffers(matrix.rows) {}
  OwnedMetric(const OwnedMetric&) = delete;
  OwnedMetric& operator=(const OwnedMetric&) = delete;

  Result<PreparedMetric, MetricError> prepare() {
    return metric::prepare_metric(matrix.view(), buffers.outputs(), buffers.rank());
  }

  Owned matrix;
  CongruenceBuffers buffers;
};

// A pencil that owns its form, its metric and the metric's factor storage.
struct OwnedPencil {
  OwnedPencil(Owned form_entries, Owned metric_entries)
      : form(std::move(form_entries)), metric(std::move(metric_entries)) {}
  Result<SpectralPencil, SpectralBoundError> create() {
    return SpectralPencil::create(form.view(), metric.prepare().value());
  }
  Owned form;
  OwnedMetric metric;
};

// Zeroed storage of the lengths spectral_workspace_size gives for order n:
// the congruence storage with its integers widened, and the shifted form.
struct SpectralBuffers : CongruenceBuffers {
  explicit SpectralBuffers(std::size_t n) : SpectralBuffers(spectral_bounds::spectral_workspace_size(n).value()) {}
  SpectralWorkspace workspace() { return {shifted, outputs(), rank()}; }

  std::vector<Rational128> shifted;

 private:
  explicit SpectralBuffers(const SpectralWorkspaceSize& size)
      : CongruenceBuffers(CongruenceWorkspaceSize{size.permutation, size.lower, size.pivots,
                                                  {size.integers, size.indices, size.rationals}}),
        shifted(size.shifted) {}
};

// A random symmetric positive definite Cᵀ C + I with small integer C.
inline Owned random_metric(std::mt19937_64& engine, std::size_t n) {
  std::uniform_int_distribution<int> entry(-2, 2);
  std::vector<i128> c(n * n), g(n * n);
  for (i128& x : c) x = entry(engine);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      i128 sum = i == j ? 1 : 0;
      for (std::size_t k = 0; k < n; ++k) sum += c[k * n + i] * c[k * n + j];
      g[i * n + j] = sum;
    }
  }
  return integers(n, n, g);
}

// n fractions a/b, a uniform in [-top, top] and b in [1, bottom]; the
// numerator is drawn first, so every compiler draws the same data.
inline std::vector<Rational128> random_vector(std::mt19937_64& engine, std::size_t n, int top = 6, int bottom = 3) {
  std::uniform_int_distribution<int> numerator(-top, top), denominator(1, bottom);
  std::vector<Rational128> v;
  for (std::size_t i = 0; i < n; ++i) {
    int a = numerator(engine);
    int b = denominator(engine);
    v.push_back(q(a, b));
  }
  return v;
}

}  // namespace quorvatrine::fixtures
