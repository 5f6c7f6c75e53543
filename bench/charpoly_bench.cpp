// The characteristic polynomial det(H − λI) of a 24 x 24 sparse symmetric
// fixture from 25 sampled determinants at small rational shifts,
// interpolated and independently checked.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "charpoly.hpp"
#include "matrices.hpp"

namespace quorvatrine::bench {
namespace {

void characteristic_polynomial(benchmark::State& state, const Entries& (*fixture)()) {
  charpoly::ShiftInput input{view(fixture()), std::nullopt};
  CharpolyWorkspaceSize size = charpoly::charpoly_workspace_size(ORDER).value();
  std::vector<Rational128> coefficients(size.coefficients);
  std::vector<Rational128> shifted(size.shifted);
  std::vector<i128> determinant(size.determinant);
  std::vector<std::size_t> multiplicities(size.multiplicities);
  std::vector<Rational128> interpolation(size.interpolation);
  for (auto _ : state) {
    auto proved = charpoly::characteristic_polynomial_into(input, sample_shifts(), coefficients,
                                                           {shifted, determinant, multiplicities, interpolation});
    if (!proved) {
      state.SkipWithError(proved.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(proved->data());
  }
}

BENCHMARK_CAPTURE(characteristic_polynomial, sparse_symmetric, &sparse_symmetric_matrix);

}  // namespace
}  // namespace quorvatrine::bench
