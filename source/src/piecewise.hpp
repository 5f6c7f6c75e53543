// Exact integrals of products of piecewise polynomials over their common
// interval, optionally times a piecewise weight; the factors may have
// different interior knots and are integrated over the common refinement.
//
// Cell i of a PolynomialCells is a coefficient list (lowest degree first,
// trailing zeros allowed) in the cell's normalized coordinate
// u = (x − knot_i) / (knot_(i+1) − knot_i), so a cell is re-expressed on any
// sub-interval by a Taylor shift and a rescaling. Nothing is allocated: the
// caller's IntegralWorkspace holds all scratch, its lengths bounded by the
// longest trimmed cells (index of the last nonzero coefficient plus one).
#pragma once

#include <optional>
#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace piecewise {

// A borrowed piecewise polynomial: strictly increasing knots, one more than
// the cells.
class PolynomialCells {
 public:
  // DimensionMismatch unless there is a cell and one knot more than cells;
  // then InvalidDomain at the first neighbouring knots that do not increase.
  static Result<PolynomialCells, WideError> create(std::span<const Rational128> knots,
                                                    std::span<const std::span<const Rational128>> cells);

  std::span<const Rational128> knots() const { return knots_; }
  std::span<const std::span<const Rational128>> cells() const { return cells_; }

 private:
  PolynomialCells(std::span<const Rational128> knots, std::span<const std::span<const Rational128>> cells)
      : knots_(knots), cells_(cells) {}

  std::span<const Rational128> knots_;
  std::span<const std::span<const Rational128>> cells_;
};

// Scratch of integrate_product, with L, R and W the longest trimmed cells
// of left, right and weight: left ≥ L, right ≥ R, product ≥ L + R − 1,
// weight ≥ W when a weight is given (may be empty otherwise).
struct IntegralWorkspace {
  std::span<Rational128> left;
  std::span<Rational128> right;
  std::span<Rational128> product;
  std::span<Rational128> weight;
};

// ∫ left·right·weight dx from the first knot to the last, the weight 1 when
// absent. InvalidDomain when the end knots differ; a factor (or weight)
// zero on every cell gives 0 before the workspace is checked; then
// DimensionMismatch for a short workspace (Overflow when L + R − 1 does not
// fit); Overflow in the arithmetic leaves the workspace partly written.
// No workspace span may overlap another or the cells' storage.
Result<Rational128, WideError> integrate_product(const PolynomialCells& left, const PolynomialCells& right,
                                                 const std::optional<PolynomialCells>& weight,
                                                 const IntegralWorkspace& workspace);

}  // namespace piecewise
}  // namespace quorvatrine
