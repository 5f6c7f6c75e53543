/*
 * Integrates a product by sweeping left to right over the intervals between merged knots, with one
 * cursor per input marking its current cell. On each interval the current cells are rewritten in a
 * shared coordinate z from 0 to 1, the two factors are multiplied, and the result is integrated
 * against the weight and scaled by the interval's width. The workspace slices are reused on every
 * interval, so a piece is valid only until the next rewrite into its slice.
 */
#include "piecewise.hpp"

#include <algorithm>
#include <cstddef>

#include "jets.hpp"
#include "support/int128.hpp"

namespace quorvatrine::piecewise {
namespace {

std::size_t largest_trimmed_length(const PolynomialCells& input) {
  std::size_t largest = 0;
  for (std::span<const Rational128> cell : input.cells()) largest = std::max(largest, trimmed_length(cell));
  return largest;
}

// One input's walk over the refinement: its current cell.
struct Cursor {
  // Borrowed, so the input must outlive the cursor.
  const PolynomialCells* input;
  std::size_t cell = 0;

  // Requires cell to be below the number of cells.
  const Rational128& next_knot() const { return input->knots()[cell + 1]; }
};

// The current cell of `at` on [c, c + s] as a polynomial in z, x = c + s·z:
// the first (trimmed length) entries of `scratch`, empty for a zero cell.
Result<std::span<const Rational128>, WideError> reexpress(const Cursor& at, const Rational128& c,
                                                          const Rational128& s, std::span<Rational128> scratch) {
  std::span<const Rational128> coefficients = at.input->cells()[at.cell];
  const std::size_t length = trimmed_length(coefficients);
  std::span<Rational128> piece = scratch.first(length);
  // A zero or constant cell is the same in every coordinate, so the shift and its divisions are
  // skipped.
  if (length <= 1) {
    std::copy_n(coefficients.begin(), length, piece.begin());
    return std::span<const Rational128>(piece);
  }
  const Rational128& start = at.input->knots()[at.cell];
  Rational128 width = QUORVATRINE_TRY(at.next_knot().checked_sub(start));
  Rational128 offset = QUORVATRINE_TRY(c.checked_sub(start));
  // In the cell's own coordinate u = t + ratio·z. For a cell on [0, 4] with c = 1 and s = 2, t =
  // 1/4 and ratio = 1/2, so u² becomes 1/16 + z/4 + z²/4.
  Rational128 t = QUORVATRINE_TRY(offset.checked_div(width));
  QUORVATRINE_TRY(jets::taylor_shift_into(coefficients.first(length), t, piece));
  Rational128 ratio = QUORVATRINE_TRY(s.checked_div(width));
  Rational128 scale = ratio;
  for (std::size_t k = 1; k < length; ++k) {
    // scale is ratio^k; multiplying at the start of the step avoids computing a power beyond the
    // last one used, which could overflow needlessly.
    if (k > 1) scale = QUORVATRINE_TRY(scale.checked_mul(ratio));
    piece[k] = QUORVATRINE_TRY(piece[k].checked_mul(scale));
  }
  return std::span<const Rational128>(piece);
}

// ∫₀¹ product(z)·weight(z) dz, summing p_i·w_j / (i + j + 1) over nonzero
// coefficients.
Result<Rational128, WideError> unit_integral(std::span<const Rational128> product,
                                             std::span<const Rational128> weight) {
  // An empty product leaves this at zero. For 1 + z against the weight z the terms are 1/2 and
  // 1/3, giving 5/6.
  Rational128 sum = Rational128::ZERO;
  for (std::size_t i = 0; i < product.size(); ++i) {
    if (product[i].is_zero()) continue;
    for (std::size_t j = 0; j < weight.size(); ++j) {
      if (weight[j].is_zero()) continue;
      Rational128 term = QUORVATRINE_TRY(product[i].checked_mul(weight[j]));
      // i + j + 1 stays below the workspace lengths, far inside 128 bits.
      term = QUORVATRINE_TRY(term.checked_div(Rational128::from_integer(static_cast<i128>(i + j + 1))));
      sum = QUORVATRINE_TRY(sum.checked_add(term));
    }
  }
  return sum;
}

}  // namespace

Result<PolynomialCells, WideError> PolynomialCells::create(std::span<const Rational128> knots,
                                                            std::span<const std::span<const Rational128>> cells) {
  if (cells.empty() || knots.size() != cells.size() + 1) return fail(WideError::DimensionMismatch);
  for (std::size_t k = 1; k < knots.size(); ++k) {
    // Equal knots are refused too: a cell of zero width would make reexpress divide by zero.
    if (!(knots[k - 1] < knots[k])) return fail(WideError::InvalidDomain);
  }
  return PolynomialCells(knots, cells);
}

Result<Rational128, WideError> integrate_product(const PolynomialCells& left, const PolynomialCells& right,
                                                 const std::optional<PolynomialCells>& weight,
                                                 const IntegralWorkspace& workspace) {
  const Rational128& first = left.knots().front();
  const Rational128& last = left.knots().back();
  if (right.knots().front() != first || right.knots().back() != last) return fail(WideError::InvalidDomain);
  if (weight && (weight->knots().front() != first || weight->knots().back() != last)) {
    return fail(WideError::InvalidDomain);
  }

  const std::size_t left_length = largest_trimmed_length(left);
  const std::size_t right_length = largest_trimmed_length(right);
  // This return also keeps right_length − 1 below from wrapping.
  if (left_length == 0 || right_length == 0) return Rational128::ZERO;
  const std::size_t weight_length = weight ? largest_trimmed_length(*weight) : 0;
  if (weight && weight_length == 0) return Rational128::ZERO;

  // Checking against the longest cells once lets each later first() call take its piece without a
  // check of its own.
  if (workspace.left.size() < left_length || workspace.right.size() < right_length) {
    return fail(WideError::DimensionMismatch);
  }
  std::optional<std::size_t> product_length = sizes::sum(left_length, right_length - 1);
  if (!product_length) return fail(WideError::Overflow);
  if (workspace.product.size() < *product_length || (weight && workspace.weight.size() < weight_length)) {
    return fail(WideError::DimensionMismatch);
  }

  // A missing weight becomes the one-coefficient polynomial 1, so both cases share unit_integral.
  static constexpr Rational128 UNIT_WEIGHT[] = {Rational128::ONE};
  Cursor at_left{&left};
  Cursor at_right{&right};
  std::optional<Cursor> at_weight;
  if (weight) at_weight = Cursor{&*weight};

  Rational128 c = first;
  Rational128 sum = Rational128::ZERO;
  while (c != last) {
    // The nearest next knot ends the interval, so no input changes cell inside it. Knots 0, 1, 3
    // and 0, 2, 3 give the intervals [0, 1], [1, 2] and [2, 3].
    Rational128 e = std::min(at_left.next_knot(), at_right.next_knot());
    if (at_weight) e = std::min(e, at_weight->next_knot());
    Rational128 s = QUORVATRINE_TRY(e.checked_sub(c));

    std::span<const Rational128> left_piece = QUORVATRINE_TRY(reexpress(at_left, c, s, workspace.left));
    std::span<const Rational128> right_piece = QUORVATRINE_TRY(reexpress(at_right, c, s, workspace.right));
    std::span<Rational128> product;
    // If either piece is zero the product stays empty, as the length formula needs both pieces
    // nonempty; the interval then adds 0.
    if (!left_piece.empty() && !right_piece.empty()) {
      product = workspace.product.first(left_piece.size() + right_piece.size() - 1);
      QUORVATRINE_TRY(jets::truncated_product_into(left_piece, right_piece, product));
    }
    std::span<const Rational128> weight_piece = UNIT_WEIGHT;
    if (at_weight) weight_piece = QUORVATRINE_TRY(reexpress(*at_weight, c, s, workspace.weight));

    Rational128 piece_integral = QUORVATRINE_TRY(unit_integral(product, weight_piece));
    // Since x = c + s·z, dx is s·dz.
    Rational128 scaled = QUORVATRINE_TRY(piece_integral.checked_mul(s));
    sum = QUORVATRINE_TRY(sum.checked_add(scaled));

    // Every cursor whose cell ends at e must advance, several at once on a shared knot; one left
    // behind would offer e again and give a zero-width interval. At the last knot all of them run
    // out together, and the loop ends before next_knot is read again.
    if (at_left.next_knot() == e) ++at_left.cell;
    if (at_right.next_knot() == e) ++at_right.cell;
    if (at_weight && at_weight->next_knot() == e) ++at_weight->cell;
    c = e;
  }
  return sum;
}

}  // namespace quorvatrine::piecewise
