// Anchored moment bases on the integer window −D..D.
//
// An even or odd sequence on −D..D is known by its values at 0..D (at 1..D
// when odd). Its moments reduce to sums over the nonnegative points j with
// the point weight w(j): Even w(0) = 1 and w(j) = 2 otherwise, moment of
// order 2e = Σ_j w(j)·f(j)·j^(2e); Odd w(j) = 2j, moment of order 2e + 1 =
// Σ_j w(j)·f(j)·j^(2e).
//
// The anchors are the points 1, 2, 3, 4; every other point of 0..D (5..D when
// odd) is free. Row r of a basis is the sequence that is 1 at its free point
// n = point(r), 0 at the other free points, and holds at the anchors the four
// values that cancel the moments of orders 0, 2, 4, 6 (Even) or 1, 3, 5, 7
// (Odd): −w(n)/w(a) times the Lagrange basis polynomial of the node a² over
// the nodes 1, 4, 9, 16, at n². Each row is re-checked exactly before the
// next one is built. Nothing here allocates; rows live in caller storage.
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
// Overflow for a degree of 2^63 or more, DimensionMismatch for a wrong row
// count (before any write), a row's arithmetic failure, or InvalidDomain
// when a written row fails its moment re-check. A failing row r leaves rows
// 0..r−1 written (and row r after a failed re-check).
Result<MomentBasis, WideError> build_moment_basis_into(std::size_t degree, Parity parity,
                                                        std::span<AnchorRow> rows);

// s + k²; Overflow when k² or the sum does not fit.
Result<Rational128, WideError> shifted_square(const Rational128& s, std::size_t k);

// Whether the even and the odd basis of one degree agree row by row: for each
// free point n ≥ 5 and anchor a, a·c_a^Odd(n) = n·c_a^Even(n). InvalidDomain
// for swapped parities, unequal degrees or a degree below 4.
Result<bool, WideError> check_parity_sequence(const MomentBasis& even, const MomentBasis& odd);

}  // namespace quorvatrine::moment_space
