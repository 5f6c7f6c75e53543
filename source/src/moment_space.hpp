// Anchored moment bases on the integer window −D..D.
//
// A sequence on −D..D with a parity is stored by its values at 0..D, or
// 1..D for odd ones, since the rest follows by symmetry. Its moments are then
// sums over j ≥ 0 with a weight w(j) that folds in the mirrored point. Even:
// w(0) = 1, w(j) = 2 for j > 0, and the order-2e moment is
// Σ_j w(j)·f(j)·j^(2e). Odd: w(j) = 2j, and the same sum gives the moment of
// order 2e + 1.
//
// The anchors are the points 1, 2, 3, 4; every other point of 0..D (5..D when
// odd) is free. Row r of a basis is the sequence that is 1 at its free point
// n = point(r), 0 at the other free points, and holds at the anchors the four
// values that cancel the moments of orders 0, 2, 4, 6 (Even) or 1, 3, 5, 7
// (Odd). The value at anchor a is −w(n)/w(a)·ℓ_a(n²), where ℓ_a is the
// Lagrange polynomial on the nodes 1, 4, 9, 16 that is 1 at a² and 0 at the
// others. Each row is re-checked exactly before the next one is built.
// Nothing here allocates; rows live in caller storage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::moment_space {

QUORVATRINE_ENUM(Parity, Even, Odd);

// The values of one basis vector at the anchors 1, 2, 3, 4.
using AnchorRow = std::array<Rational128, 4>;

// A basis over borrowed rows, valid while they are. The row count is the
// number of free points: D − 3 (Even) or D − 4 (Odd), 0 when D is smaller.
struct MomentBasis {
  std::span<const AnchorRow> rows;
  std::size_t degree = 0;
  Parity parity = Parity::Even;

  std::size_t dimension() const { return rows.size(); }
  // The free point row `row` stands for: Even 0, 5, 6, ..., Odd 5, 6, ....
  std::size_t point(std::size_t row) const {
    if (parity == Parity::Odd) return row + 5;
    return row == 0 ? 0 : row + 4;
  }
};

// Writes the anchor rows of the basis of `degree` and `parity` into `rows`.
// Errors: a degree ≥ 2^63 is Overflow; a row count that does not match is
// DimensionMismatch, found before anything is written; a row whose
// arithmetic fails returns that failure; a row that is written but does not
// pass its moment re-check is InvalidDomain. When row r fails, rows 0..r−1
// are written (row r too if only its re-check failed).
Result<MomentBasis, WideError> build_moment_basis_into(std::size_t degree, Parity parity,
                                                        std::span<AnchorRow> rows);

// s + k²; Overflow when k² or the sum does not fit.
Result<Rational128, WideError> shifted_square(const Rational128& s, std::size_t k);

// Whether an even and an odd basis of the same degree match: each free point
// n ≥ 5 and anchor a must give a·c_a^Odd(n) = n·c_a^Even(n). InvalidDomain
// for swapped parities, unequal degrees or a degree below 4.
Result<bool, WideError> check_parity_sequence(const MomentBasis& even, const MomentBasis& odd);

}  // namespace quorvatrine::moment_space
