/*
 * Tests exact integration of products of piecewise polynomials, with an optional weight, and the
 * validation of their knots. Cells owns the numbers and hands out a checked view, Workspace owns
 * the scratch slices, and integrate() joins both for one call to piecewise::integrate_product. The
 * cases cover values on mismatched knots, the order in which errors and zero shortcuts apply, and
 * the smallest workspace that is enough.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "exact.hpp"
#include "piecewise.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Poly = std::vector<Rational128>;

// Owned knots and cells with the borrowed view over them.
struct Cells {
  Poly knots;
  std::vector<Poly> cells;
  // Spans into the inner vectors of cells. Moving a Cells keeps those buffers and the spans stay
  // valid; a copy's spans still point at the source's cells, so the source has to outlive the
  // copy.
  std::vector<std::span<const Rational128>> views;

  Cells(Poly k, std::vector<Poly> c) : knots(std::move(k)), cells(std::move(c)) {
    // Walks the member, not the parameter, which has been moved from by now.
    for (const Poly& cell : cells) views.emplace_back(cell);
  }
  // Validation happens here and not in the constructor, so a test can build bad knots and inspect
  // the error.
  Result<piecewise::PolynomialCells, WideError> view() const {
    return piecewise::PolynomialCells::create(knots, views);
  }
};

// Workspace slices of the given lengths.
struct Workspace {
  Poly left, right, product, weight;
  Workspace(std::size_t l, std::size_t r, std::size_t p, std::size_t w) : left(l), right(r), product(p), weight(w) {}
  piecewise::IntegralWorkspace slices() { return {left, right, product, weight}; }
};

// The workspace is taken by value so that its slices stay alive for the call. The default leaves
// room for two factors of 24 coefficients, whose product has 24 + 24 − 1 = 47.
Result<Rational128, WideError> integrate(const Cells& left, const Cells& right, const std::optional<Cells>& weight,
                                         Workspace workspace = Workspace(24, 24, 47, 24)) {
  std::optional<piecewise::PolynomialCells> weight_view;
  if (weight) weight_view = weight->view().value();
  return piecewise::integrate_product(left.view().value(), right.view().value(), weight_view, workspace.slices());
}

TEST(PiecewiseIntegral, IntegratesOverTheCommonRefinement) {
  struct Case {
    Cells left;
    Cells right;
    std::optional<Cells> weight;
    Rational128 expected;
  };
  // Coefficients are in a local variable that runs from 0 to 1 across each cell. In the third case
  // {0, 1} on [0, 2] means x/2, so the integral is ∫₀¹ x/2 dx + ∫₁² 2·(x/2) dx = 1/4 + 3/2 = 7/4.
  const Case cases[] = {
      {Cells({q(0), q(1)}, {{q(0), q(1)}}), Cells({q(0), q(1)}, {{q(1), q(-1)}}), std::nullopt, q(1, 6)},
      {Cells({q(0), q(2)}, {{q(0), q(1)}}), Cells({q(0), q(2)}, {{q(1)}}), std::nullopt, q(1)},
      {Cells({q(0), q(1), q(2)}, {{q(1)}, {q(2)}}), Cells({q(0), q(2)}, {{q(0), q(1)}}), std::nullopt, q(7, 4)},
      {Cells({q(0), q(1)}, {{q(1)}}), Cells({q(0), q(1)}, {{q(1)}}), Cells({q(0), q(1)}, {{q(0), q(2)}}), q(1)},
      {Cells({q(0), q(1)}, {{q(0), q(1)}}), Cells({q(0), q(1)}, {{q(1), q(-1)}}), Cells({q(0), q(1)}, {{q(2)}}),
       q(1, 3)},
      // u² on [0, 3] against 1 on [0, 1], [1, 3] and the weight u on [0, 2],
      // [2, 3]: ∫₀² (x/3)²·(x/2) dx + ∫₂³ (x/3)²·(x − 2) dx = 2/9 + 43/108.
      {Cells({q(0), q(3)}, {{q(0), q(0), q(1), q(0)}}), Cells({q(0), q(1), q(3)}, {{q(1)}, {q(1)}}),
       Cells({q(0), q(2), q(3)}, {{q(0), q(1)}, {q(0), q(1)}}), q(67, 108)},
  };
  for (const Case& c : cases) {
    auto got = integrate(c.left, c.right, c.weight);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, c.expected);
  }
}

TEST(PiecewiseIntegral, ChecksEndKnotsThenZeroFactorsThenTheWorkspace) {
  const Cells unit({q(0), q(1)}, {{q(0), q(1)}});
  const Cells wide({q(0), q(2)}, {{q(0), q(1)}});
  const Cells zero({q(0), q(1)}, {{q(0), q(0)}});
  EXPECT_EQ(integrate(unit, wide, std::nullopt).error(), WideError::InvalidDomain);
  EXPECT_EQ(integrate(unit, unit, wide).error(), WideError::InvalidDomain);
  // The zero factor does not rescue mismatched end knots, since the ends are compared first.
  EXPECT_EQ(integrate(zero, wide, std::nullopt).error(), WideError::InvalidDomain);

  // A factor or weight zero everywhere answers 0 even with no workspace.
  EXPECT_EQ(*integrate(zero, unit, std::nullopt, Workspace(0, 0, 0, 0)), q(0));
  EXPECT_EQ(*integrate(unit, zero, unit, Workspace(0, 0, 0, 0)), q(0));
  EXPECT_EQ(*integrate(unit, unit, zero, Workspace(0, 0, 0, 0)), q(0));

  // Three coefficients times two need slices of 3, 2 and 4. The next four calls each make one
  // slice one short, and the exact fit then gives ∫ (u + u² + u³) du = 1/2 + 1/3 + 1/4 = 13/12.
  const Cells quadratic({q(0), q(1)}, {{q(1), q(1), q(1)}});
  EXPECT_EQ(integrate(quadratic, unit, std::nullopt, Workspace(2, 2, 4, 0)).error(), WideError::DimensionMismatch);
  EXPECT_EQ(integrate(quadratic, unit, std::nullopt, Workspace(3, 1, 4, 0)).error(), WideError::DimensionMismatch);
  EXPECT_EQ(integrate(quadratic, unit, std::nullopt, Workspace(3, 2, 3, 0)).error(), WideError::DimensionMismatch);
  EXPECT_EQ(integrate(quadratic, unit, unit, Workspace(3, 2, 4, 1)).error(), WideError::DimensionMismatch);
  EXPECT_EQ(*integrate(quadratic, unit, std::nullopt, Workspace(3, 2, 4, 0)), q(13, 12));

  // The constant term of the product is the square of the largest i128, beyond what the result can
  // hold.
  const Cells huge({q(0), q(1)}, {{q(I128_MAX), q(1)}});
  EXPECT_EQ(integrate(huge, huge, std::nullopt).error(), WideError::Overflow);
}

TEST(PolynomialCells, NeedsOneMoreKnotThanCellsStrictlyIncreasing) {
  EXPECT_EQ(Cells({q(0), q(0)}, {{q(1)}}).view().error(), WideError::InvalidDomain);
  EXPECT_EQ(Cells({q(0), q(2), q(1)}, {{q(1)}, {q(1)}}).view().error(), WideError::InvalidDomain);
  EXPECT_EQ(Cells({q(0), q(1), q(2)}, {{q(1)}}).view().error(), WideError::DimensionMismatch);
  // One knot and no cells satisfies the count rule, yet it is refused: at least one cell is
  // needed.
  EXPECT_EQ(Cells({q(0)}, {}).view().error(), WideError::DimensionMismatch);
  EXPECT_EQ(Cells({}, {}).view().error(), WideError::DimensionMismatch);
  // A cell with an empty coefficient list is accepted.
  EXPECT_TRUE(Cells({q(-1, 2), q(0), q(7)}, {{q(1)}, {}}).view().ok());
}

}  // namespace
}  // namespace quorvatrine
