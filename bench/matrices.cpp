/*
 * Builds the matrices and sample shifts that the benchmarks share, each on first use and then kept
 * for the rest of the program. Most makers try seeds 1, 2, 3 and so on, and return the first
 * candidate that the library's own kernels accept, so the fixtures depend on those kernels as well
 * as on the generator. Random values come from raw mt19937_64 output reduced by a remainder, a
 * sequence the C++ standard fixes, so a given seed yields the same candidate everywhere. The
 * sparse symmetric search also needs the sample shifts, which are built on demand in the middle of
 * it.
 */
#include "matrices.hpp"

#include <cstdint>
#include <random>

#include "charpoly.hpp"
#include "elimination.hpp"
#include "inertia.hpp"

namespace quorvatrine::bench {
namespace {

// Draws a numerator in -magnitude..magnitude and a denominator of 1 or 2. With magnitude 1,
// engine() % 3 gives 0..2, shifted to -1..1, so the results are -1, -1/2, 0, 1/2 and 1. Numerator
// first, then denominator: swapping the draws would change the fixtures.
Rational128 small(std::mt19937_64& engine, i128 magnitude) {
  i128 n = static_cast<i128>(engine() % static_cast<std::uint64_t>(2 * magnitude + 1)) - magnitude;
  i128 d = 1 + static_cast<i128>(engine() % 2);
  return Rational128::create(n, d).value();
}

Entries make_full_rank() {
  for (std::uint64_t seed = 1;; ++seed) {
    std::mt19937_64 engine(seed);
    Entries data(ORDER * ORDER);
    for (auto& x : data) x = small(engine, 1);
    std::vector<i128> scratch(ORDER * ORDER);
    auto nonsingular = elimination::is_nonsingular_with_workspace(view(data), scratch);
    // A candidate whose test returns an error is passed over just like a singular one.
    if (nonsingular.ok() && *nonsingular) return data;
  }
}

// The product of a 24 x 12 and a 12 x 24 matrix has rank at most 12.
Entries make_deficient() {
  constexpr std::size_t INNER = 12;
  std::mt19937_64 engine(7);
  Entries left(ORDER * INNER), right(INNER * ORDER), data(ORDER * ORDER);
  for (auto& x : left) x = small(engine, 1);
  for (auto& x : right) x = Rational128::from_integer(static_cast<i128>(engine() % 3) - 1);
  for (std::size_t i = 0; i < ORDER; ++i) {
    for (std::size_t j = 0; j < ORDER; ++j) {
      Rational128 s = Rational128::ZERO;
      // The checked results are dereferenced without a test because they stay tiny: each product
      // is a multiple of 1/2 between -1 and 1, so twelve of them sum to a value in -12..12.
      for (std::size_t k = 0; k < INNER; ++k) s = *s.checked_add(*left[i * INNER + k].checked_mul(right[k * ORDER + j]));
      data[i * ORDER + j] = s;
    }
  }
  return data;
}

// True when the self-checked congruence of `data` fits 128 bits and has
// eigenvalues of both signs.
bool factors_indefinite(const Entries& data) {
  auto size = inertia::congruence_workspace_size(ORDER).value();
  std::vector<std::size_t> permutation(size.permutation);
  std::vector<Rational128> lower(size.lower);
  std::vector<PivotBlock> pivots(size.pivots);
  std::vector<i128> integers(size.rank.integers);
  std::vector<std::size_t> indices(size.rank.indices);
  std::vector<Rational128> rationals(size.rank.rationals);
  auto factored = inertia::symmetric_congruence_into(view(data), {permutation, lower, pivots},
                                                     {integers, indices, rationals});
  // ok() comes first because a failed factorisation has no inertia to read.
  return factored.ok() && factored->inertia().positive > 0 && factored->inertia().negative > 0;
}

// Draws the lower triangle with entries -2..2 and mirrors it, which makes the matrix symmetric by
// construction.
Entries make_symmetric(bool zero_diagonal) {
  for (std::uint64_t seed = 1;; ++seed) {
    std::mt19937_64 engine(seed);
    Entries data(ORDER * ORDER);
    for (std::size_t i = 0; i < ORDER; ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        i128 value = static_cast<i128>(engine() % 5) - 2;
        // The draw above is made even when it is discarded, so for one seed both variants have the
        // same off-diagonal entries.
        if (zero_diagonal && i == j) value = 0;
        data[i * ORDER + j] = data[j * ORDER + i] = Rational128::from_integer(value);
      }
    }
    if (factors_indefinite(data)) return data;
  }
}

// Collects the fractions a/b in [-2, 2] with b up to 4, each value once: 2/4 reduces to 1/2, whose
// denominator is not 4, so it is skipped. The counts for b = 1..4 are 5 + 4 + 8 + 8 = 25, the
// number of points that fixes a polynomial of degree 24.
Entries make_sample_shifts() {
  Entries shifts;
  for (i128 b = 1; b <= 4; ++b) {
    for (i128 a = -2 * b; a <= 2 * b; ++a) {
      auto shift = Rational128::create(a, b).value();
      if (shift.denominator() == b) shifts.push_back(shift);
    }
  }
  return shifts;
}

// True when the checked characteristic polynomial of `data` at the sample
// shifts fits 128 bits.
bool charpoly_fits(const Entries& data) {
  auto size = charpoly::charpoly_workspace_size(ORDER).value();
  Entries coefficients(size.coefficients), shifted(size.shifted), interpolation(size.interpolation);
  std::vector<i128> determinant(size.determinant);
  std::vector<std::size_t> multiplicities(size.multiplicities);
  return charpoly::characteristic_polynomial_into({view(data), std::nullopt}, sample_shifts(), coefficients,
                                                  {shifted, determinant, multiplicities, interpolation})
      .ok();
}

Entries make_sparse_symmetric() {
  for (std::uint64_t seed = 1;; ++seed) {
    std::mt19937_64 engine(seed);
    Entries data(ORDER * ORDER);
    for (std::size_t i = 0; i < ORDER; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        // Entries next to the diagonal are always present and use no draw for it; the others
        // appear about one time in ten. The diagonal itself is never assigned.
        bool present = j + 1 == i || engine() % 10 == 0;
        i128 value = present ? (engine() % 2 == 0 ? 1 : -1) : 0;
        data[i * ORDER + j] = data[j * ORDER + i] = Rational128::from_integer(value);
      }
    }
    if (charpoly_fits(data)) return data;
  }
}

}  // namespace

// The local static is built once, on the first call, and the reference stays valid afterwards. The
// benchmarks call their fixture before the timed loop, which keeps the seed search out of the
// measurement.
const Entries& full_rank_matrix() {
  static const Entries data = make_full_rank();
  return data;
}

const Entries& deficient_matrix() {
  static const Entries data = make_deficient();
  return data;
}

const Entries& symmetric_indefinite_matrix() {
  static const Entries data = make_symmetric(false);
  return data;
}

const Entries& symmetric_zero_diagonal_matrix() {
  static const Entries data = make_symmetric(true);
  return data;
}

const Entries& sparse_symmetric_matrix() {
  static const Entries data = make_sparse_symmetric();
  return data;
}

const Entries& sample_shifts() {
  static const Entries shifts = make_sample_shifts();
  return shifts;
}

// Expects ORDER * ORDER entries in row order, as the matrix makers above produce; sample_shifts()
// has a different length and is not a matrix.
Rational128Matrix view(const Entries& entries) { return Rational128Matrix::create(ORDER, ORDER, entries).value(); }

}  // namespace quorvatrine::bench
