// The 24 x 24 rational matrices every kernel benchmark measures, so that the
// library and FLINT run on the same entries.
//
// Each fixture is deterministic: the first seed of a fixed generator whose
// matrix has the wanted property, so every run measures the same data.
#pragma once

#include <cstddef>
#include <vector>

#include "wide.hpp"

namespace quorvatrine::bench {

inline constexpr std::size_t ORDER = 24;

// Row-major ORDER x ORDER entries.
using Entries = std::vector<Rational128>;

// Entries n/d with |n| ≤ 1 and d ≤ 2, nonsingular.
const Entries& full_rank_matrix();
// The product of 24 x 12 and 12 x 24 factors of small rationals: rank 12.
const Entries& deficient_matrix();
// Symmetric, entries in −2..2, indefinite; its congruence fits 128 bits.
const Entries& symmetric_indefinite_matrix();
// The same kind with a zero diagonal, which forces 2x2 pair pivots.
const Entries& symmetric_zero_diagonal_matrix();
// Symmetric, entries in −1..1: a signed path plus about one entry in ten
// off it, so that det(H − σI) at every shift of sample_shifts() and the
// checked characteristic polynomial fit 128 bits.
const Entries& sparse_symmetric_matrix();
// The ORDER + 1 shifts a/b in [−2, 2] with b ≤ 4, in lowest terms.
const Entries& sample_shifts();

Rational128Matrix view(const Entries& entries);

}  // namespace quorvatrine::bench
