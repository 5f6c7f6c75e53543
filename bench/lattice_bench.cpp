// Smith and Hermite certificates of a 24 x 24 integer matrix, each
// constructed and then replayed as the lattice operations do, against
// FLINT's fmpz_mat_snf and fmpz_mat_hnf of the same matrix.
//
// The fixed elimination keeps its transforms in checked 128-bit entries,
// which grow quickly on dense inputs; the fixture is the first seed of a
// fixed generator whose matrix (entries -1..1, about one in five nonzero) is
// nonsingular and whose two certificates both fit 128 bits.
#include <benchmark/benchmark.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <random>
#include <vector>

#include "integer_lattice/construct.hpp"
#include "integer_lattice/lattice.hpp"
#include "matrices.hpp"

namespace quorvatrine::bench {
namespace {

using integer_lattice::HermiteCertificate;
using integer_lattice::HermiteScratch;
using integer_lattice::IntegerMatrix;
using integer_lattice::SmithCertificate;
using integer_lattice::SmithScratch;

constexpr std::size_t SQUARE = ORDER * ORDER;
constexpr std::uint64_t WORK_LIMIT = 1000000;

// Storage of both certificates of one matrix.
struct Certificates {
  std::vector<i128> left = std::vector<i128>(SQUARE), left_inverse = std::vector<i128>(SQUARE);
  std::vector<i128> right = std::vector<i128>(SQUARE), right_inverse = std::vector<i128>(SQUARE);
  std::vector<i128> diagonal = std::vector<i128>(ORDER), work = std::vector<i128>(SQUARE);
  std::vector<i128> scratch = std::vector<i128>(SQUARE);

  // Constructs and replays the Smith certificate; false when it does not fit.
  bool smith(const IntegerMatrix& a) {
    if (!integer_lattice::construct::smith_certificate(
             a, SmithScratch{left, left_inverse, right, right_inverse, diagonal}, work, WORK_LIMIT)) {
      return false;
    }
    SmithCertificate certificate{IntegerMatrix{left, ORDER, ORDER}, IntegerMatrix{left_inverse, ORDER, ORDER},
                                 IntegerMatrix{right, ORDER, ORDER}, IntegerMatrix{right_inverse, ORDER, ORDER},
                                 diagonal};
    auto replay = certificate.verify(a, scratch);
    return replay.ok() && replay->has_value() && (*replay)->rank == ORDER;
  }

  // Constructs and replays the Hermite certificate (the form in work).
  bool hermite(const IntegerMatrix& a) {
    if (!integer_lattice::construct::hermite_certificate(a, HermiteScratch{left, left_inverse}, work, WORK_LIMIT)) {
      return false;
    }
    HermiteCertificate certificate{IntegerMatrix{left, ORDER, ORDER}, IntegerMatrix{left_inverse, ORDER, ORDER},
                                   IntegerMatrix{work, ORDER, ORDER}};
    auto replay = certificate.verify(a);
    return replay.ok() && replay->has_value();
  }
};

std::vector<i128> make_sparse_unit() {
  for (std::uint64_t seed = 0;; ++seed) {
    std::mt19937_64 engine(seed);
    std::uniform_int_distribution<int> value(-1, 1), percent(0, 99);
    std::vector<i128> entries(SQUARE);
    for (i128& x : entries) x = percent(engine) < 20 ? value(engine) : 0;
    Certificates certificates;
    const IntegerMatrix a{entries, ORDER, ORDER};
    if (certificates.smith(a) && certificates.hermite(a)) return entries;
  }
}

const std::vector<i128>& sparse_unit_matrix() {
  static const std::vector<i128> entries = make_sparse_unit();
  return entries;
}

void smith_certificate(benchmark::State& state, const std::vector<i128>& (*fixture)()) {
  const IntegerMatrix a{fixture(), ORDER, ORDER};
  Certificates certificates;
  for (auto _ : state) {
    if (!certificates.smith(a)) {
      state.SkipWithError("Smith certificate did not replay");
      return;
    }
    benchmark::DoNotOptimize(certificates.diagonal.data());
  }
}

void hermite_certificate(benchmark::State& state, const std::vector<i128>& (*fixture)()) {
  const IntegerMatrix a{fixture(), ORDER, ORDER};
  Certificates certificates;
  for (auto _ : state) {
    if (!certificates.hermite(a)) {
      state.SkipWithError("Hermite certificate did not replay");
      return;
    }
    benchmark::DoNotOptimize(certificates.work.data());
  }
}

// An owned fmpz_mat holding a fixture, converted outside the timed loop.
class FlintIntegerMatrix {
 public:
  explicit FlintIntegerMatrix(const std::vector<i128>& entries) {
    fmpz_mat_init(matrix_, ORDER, ORDER);
    for (std::size_t i = 0; i < ORDER; ++i) {
      for (std::size_t j = 0; j < ORDER; ++j) {
        fmpz_set_si(fmpz_mat_entry(matrix_, i, j), static_cast<slong>(entries[i * ORDER + j]));
      }
    }
  }
  FlintIntegerMatrix(const FlintIntegerMatrix&) = delete;
  FlintIntegerMatrix& operator=(const FlintIntegerMatrix&) = delete;
  ~FlintIntegerMatrix() { fmpz_mat_clear(matrix_); }

  const fmpz_mat_struct* get() const { return matrix_; }

 private:
  fmpz_mat_t matrix_;
};

void flint_snf(benchmark::State& state, const std::vector<i128>& (*fixture)()) {
  FlintIntegerMatrix matrix(fixture());
  fmpz_mat_t form;
  fmpz_mat_init(form, ORDER, ORDER);
  for (auto _ : state) {
    fmpz_mat_snf(form, matrix.get());
    benchmark::DoNotOptimize(form);
  }
  fmpz_mat_clear(form);
}

void flint_hnf(benchmark::State& state, const std::vector<i128>& (*fixture)()) {
  FlintIntegerMatrix matrix(fixture());
  fmpz_mat_t form;
  fmpz_mat_init(form, ORDER, ORDER);
  for (auto _ : state) {
    fmpz_mat_hnf(form, matrix.get());
    benchmark::DoNotOptimize(form);
  }
  fmpz_mat_clear(form);
}

BENCHMARK_CAPTURE(smith_certificate, sparse_unit, &sparse_unit_matrix);
BENCHMARK_CAPTURE(hermite_certificate, sparse_unit, &sparse_unit_matrix);
BENCHMARK_CAPTURE(flint_snf, sparse_unit, &sparse_unit_matrix);
BENCHMARK_CAPTURE(flint_hnf, sparse_unit, &sparse_unit_matrix);

}  // namespace
}  // namespace quorvatrine::bench
