// FLINT's exact rational kernels on the same 24 x 24 fixtures, the baselines
// of the library's figures: rank by reduced row echelon form and by clearing
// row denominators and ranking the integer matrix, the determinant, the
// fraction-free LU of the symmetric forms and the characteristic polynomial
// of a sparse symmetric form. The conversion of the fixture into FLINT's
// types happens once, outside the timed loop.
#include <benchmark/benchmark.h>
#include <flint/fmpq.h>
#include <flint/fmpq_mat.h>
#include <flint/fmpq_poly.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <vector>

#include "matrices.hpp"
#include "polynomials.hpp"

namespace quorvatrine::bench {
namespace {

// FLINT takes no 128-bit integer directly, so the magnitude is passed as two 64-bit halves, high
// half first, and the sign is restored afterwards. For 2^64 + 3 the halves are 1 and 3; for -5
// they are 0 and 5, and the result is then negated.
void set_fmpz(fmpz_t out, i128 value) {
  auto magnitude = static_cast<unsigned __int128>(value < 0 ? -value : value);
  fmpz_set_uiui(out, static_cast<mp_limb_t>(magnitude >> 64), static_cast<mp_limb_t>(magnitude));
  if (value < 0) fmpz_neg(out, out);
}

// An owned fmpq_mat holding a fixture.
class FlintMatrix {
 public:
  // Numerator and denominator are written straight into the entry, with no canonicalising step.
  // FLINT expects lowest terms and a positive denominator, so this relies on Rational128 already
  // holding its value that way. Entries are read row by row: (i, j) is at i * ORDER + j.
  explicit FlintMatrix(const Entries& entries) {
    fmpq_mat_init(matrix_, ORDER, ORDER);
    for (std::size_t i = 0; i < ORDER; ++i) {
      for (std::size_t j = 0; j < ORDER; ++j) {
        const Rational128& x = entries[i * ORDER + j];
        fmpq* entry = fmpq_mat_entry(matrix_, i, j);
        set_fmpz(fmpq_numref(entry), x.numerator());
        set_fmpz(fmpq_denref(entry), x.denominator());
      }
    }
  }
  // The struct points to memory that FLINT allocated; a memberwise copy would share it and both
  // destructors would clear it.
  FlintMatrix(const FlintMatrix&) = delete;
  FlintMatrix& operator=(const FlintMatrix&) = delete;
  ~FlintMatrix() { fmpq_mat_clear(matrix_); }

  // Lends the matrix to FLINT calls that only read it; the pointer is valid as long as this object
  // lives.
  const fmpq_mat_struct* get() const { return matrix_; }

 private:
  fmpq_mat_t matrix_;
};

// The result matrix is initialised once and overwritten by each reduction, so its setup and
// release stay out of the timing. The rank is the return value of the reduction.
void flint_rref_rank(benchmark::State& state, const Entries& (*fixture)()) {
  FlintMatrix matrix(fixture());
  fmpq_mat_t reduced;
  fmpq_mat_init(reduced, ORDER, ORDER);
  slong rank = 0;
  for (auto _ : state) {
    rank = fmpq_mat_rref(reduced, matrix.get());
    benchmark::DoNotOptimize(rank);
  }
  fmpq_mat_clear(reduced);
  state.counters["rank"] = static_cast<double>(rank);
}

// Each row is multiplied by a common denominator of its entries, which is nonzero and so leaves
// the rank unchanged: (1/2, 1, -1) becomes (1, 2, -2). The clearing is inside the timed loop
// because the input of the comparison is the rational matrix.
void flint_integer_rank(benchmark::State& state, const Entries& (*fixture)()) {
  FlintMatrix matrix(fixture());
  fmpz_mat_t cleared;
  fmpz_mat_init(cleared, ORDER, ORDER);
  // One multiplier per row. These are plain C values to the vector, so they are initialised here
  // and cleared by hand before it is destroyed; its destructor would not release what FLINT
  // allocated.
  std::vector<fmpz> multipliers(ORDER);
  for (auto& m : multipliers) fmpz_init(&m);
  slong rank = 0;
  for (auto _ : state) {
    fmpq_mat_get_fmpz_mat_rowwise(cleared, multipliers.data(), matrix.get());
    rank = fmpz_mat_rank(cleared);
    benchmark::DoNotOptimize(rank);
  }
  for (auto& m : multipliers) fmpz_clear(&m);
  fmpz_mat_clear(cleared);
  state.counters["rank"] = static_cast<double>(rank);
}

void flint_determinant(benchmark::State& state, const Entries& (*fixture)()) {
  FlintMatrix matrix(fixture());
  fmpq_t value;
  fmpq_init(value);
  for (auto _ : state) {
    fmpq_mat_det(value, matrix.get());
    benchmark::DoNotOptimize(value);
  }
  fmpq_clear(value);
}

// Clears row denominators as flint_integer_rank does, then factors the integer matrix. The factor
// goes to a separate matrix, and the clearing is repeated and timed in each iteration.
void flint_fflu(benchmark::State& state, const Entries& (*fixture)()) {
  FlintMatrix matrix(fixture());
  fmpz_mat_t cleared, factor;
  fmpz_mat_init(cleared, ORDER, ORDER);
  fmpz_mat_init(factor, ORDER, ORDER);
  std::vector<fmpz> multipliers(ORDER);
  for (auto& m : multipliers) fmpz_init(&m);
  std::vector<slong> permutation(ORDER);
  fmpz_t denominator;
  fmpz_init(denominator);
  slong rank = 0;
  for (auto _ : state) {
    fmpq_mat_get_fmpz_mat_rowwise(cleared, multipliers.data(), matrix.get());
    // The factorisation records its row swaps in this array, so it is reset to the identity to
    // give each iteration the same starting state.
    for (std::size_t i = 0; i < ORDER; ++i) permutation[i] = static_cast<slong>(i);
    // The final 0 turns off the rank check, so the elimination does not give up early on a matrix
    // of less than full rank.
    rank = fmpz_mat_fflu(factor, denominator, permutation.data(), cleared, 0);
    benchmark::DoNotOptimize(rank);
  }
  fmpz_clear(denominator);
  for (auto& m : multipliers) fmpz_clear(&m);
  fmpz_mat_clear(factor);
  fmpz_mat_clear(cleared);
  state.counters["rank"] = static_cast<double>(rank);
}

// det(λI − A), which for an even order is the library's det(A − λI).
void flint_charpoly(benchmark::State& state, const Entries& (*fixture)()) {
  // The two sign conventions differ by the factor (-1)^n, which is 1 for n = 24.
  FlintMatrix matrix(fixture());
  fmpq_poly_t polynomial;
  fmpq_poly_init(polynomial);
  for (auto _ : state) {
    fmpq_mat_charpoly(polynomial, matrix.get());
    benchmark::DoNotOptimize(polynomial);
  }
  fmpq_poly_clear(polynomial);
}

// An owned fmpq_poly holding a polynomial of 64-bit rationals, the baseline of
// the library's dense polynomial product.
class FlintPolynomial {
 public:
  // Index k is the power of the variable, so coefficients[k] belongs to x^k. An fmpq_poly keeps
  // one common denominator for all its coefficients, so they go in through the setter and not by
  // direct writes as in FlintMatrix. The cast to ulong needs a positive denominator.
  explicit FlintPolynomial(const std::vector<Rational>& coefficients) {
    fmpq_poly_init(polynomial_);
    fmpq_t coefficient;
    fmpq_init(coefficient);
    for (std::size_t k = 0; k < coefficients.size(); ++k) {
      fmpq_set_si(coefficient, coefficients[k].numerator(), static_cast<ulong>(coefficients[k].denominator()));
      fmpq_poly_set_coeff_fmpq(polynomial_, static_cast<slong>(k), coefficient);
    }
    fmpq_clear(coefficient);
  }
  // Not copyable for the same reason as FlintMatrix: two owners would clear the same FLINT memory.
  FlintPolynomial(const FlintPolynomial&) = delete;
  FlintPolynomial& operator=(const FlintPolynomial&) = delete;
  ~FlintPolynomial() { fmpq_poly_clear(polynomial_); }

  const fmpq_poly_struct* get() const { return polynomial_; }

 private:
  fmpq_poly_t polynomial_;
};

// Both factors are converted before timing, and product is reused, so the loop measures the
// multiplication alone.
void flint_polynomial_product(benchmark::State& state, const PolynomialPair& (*fixture)()) {
  FlintPolynomial left(fixture().left), right(fixture().right);
  fmpq_poly_t product;
  fmpq_poly_init(product);
  for (auto _ : state) {
    fmpq_poly_mul(product, left.get(), right.get());
    benchmark::DoNotOptimize(product);
  }
  fmpq_poly_clear(product);
}

// library_main.cpp uses these function/case strings as the baselines of its ratios. The case part
// repeats the name used by the library's own benchmark, so that both sides run on the same
// fixture.
BENCHMARK_CAPTURE(flint_rref_rank, full_rank, &full_rank_matrix);
BENCHMARK_CAPTURE(flint_rref_rank, rank_12, &deficient_matrix);
BENCHMARK_CAPTURE(flint_rref_rank, symmetric_indefinite, &symmetric_indefinite_matrix);
BENCHMARK_CAPTURE(flint_integer_rank, full_rank, &full_rank_matrix);
BENCHMARK_CAPTURE(flint_integer_rank, rank_12, &deficient_matrix);
BENCHMARK_CAPTURE(flint_integer_rank, symmetric_indefinite, &symmetric_indefinite_matrix);
BENCHMARK_CAPTURE(flint_determinant, full_rank, &full_rank_matrix);
BENCHMARK_CAPTURE(flint_determinant, rank_12, &deficient_matrix);
BENCHMARK_CAPTURE(flint_determinant, symmetric_indefinite, &symmetric_indefinite_matrix);
BENCHMARK_CAPTURE(flint_fflu, symmetric_indefinite, &symmetric_indefinite_matrix);
BENCHMARK_CAPTURE(flint_fflu, zero_diagonal, &symmetric_zero_diagonal_matrix);
BENCHMARK_CAPTURE(flint_determinant, zero_diagonal, &symmetric_zero_diagonal_matrix);
BENCHMARK_CAPTURE(flint_charpoly, sparse_symmetric, &sparse_symmetric_matrix);
BENCHMARK_CAPTURE(flint_polynomial_product, degree_23, &polynomial_pair);

}  // namespace
}  // namespace quorvatrine::bench
