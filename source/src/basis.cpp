/*
 * Evaluates two quantities in exact Rational arithmetic, passing on the first failing step: the
 * squared length of B·c, built one row image at a time, and the agreement of a polynomial's
 * derivatives with expected values. The functions share no state.
 */
#include "basis.hpp"

#include "polynomial.hpp"

namespace quorvatrine::basis {

Result<Rational, Error> coordinate_norm_squared(const RationalMatrix& b, std::span<const Rational> c) {
  if (c.size() != b.cols()) return fail(Error::DimensionMismatch);
  if (c.empty()) return Rational::ZERO;
  // The coordinates become an n×1 matrix so that each row image is a plain product entry. For rows
  // (1, 1) and (0, 2) with c = (1, 1), the images are 2 and 2 and the total is 8.
  RationalMatrix coordinates = QUORVATRINE_TRY(RationalMatrix::create(c.size(), 1, c));
  Rational total = Rational::ZERO;
  for (std::size_t i = 0; i < b.rows(); ++i) {
    Rational image = QUORVATRINE_TRY(matrix::product_entry(b, coordinates, i, 0));
    Rational squared = QUORVATRINE_TRY(image.checked_mul(image));
    total = QUORVATRINE_TRY(total.checked_add(squared));
  }
  return total;
}

Result<bool, Error> check_polynomial_constraints(std::span<const Rational> coefficients,
                                                 std::span<const Rational> points,
                                                 std::span<const std::uint64_t> orders,
                                                 std::span<const Rational> expected) {
  if (orders.size() != points.size() || expected.size() != points.size()) return fail(Error::DimensionMismatch);
  bool all_hold = true;
  for (std::size_t i = 0; i < points.size(); ++i) {
    Rational value = QUORVATRINE_TRY(polynomial::evaluate_derivative(coefficients, orders[i], points[i]));
    all_hold = all_hold && value == expected[i];
  }
  return all_hold;
}

}  // namespace quorvatrine::basis
