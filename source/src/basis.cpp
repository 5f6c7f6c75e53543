#include "basis.hpp"

namespace quorvatrine::basis {

Result<Rational, Error> coordinate_norm_squared(const RationalMatrix& b, std::span<const Rational> c) {
  if (c.size() != b.cols()) return fail(Error::DimensionMismatch);
  if (c.empty()) return Rational::ZERO;
  RationalMatrix coordinates = QUORVATRINE_TRY(RationalMatrix::create(c.size(), 1, c));
  Rational total = Rational::ZERO;
  for (std::size_t i = 0; i < b.rows(); ++i) {
    Rational image = QUORVATRINE_TRY(matrix::product_entry(b, coordinates, i, 0));
    Rational squared = QUORVATRINE_TRY(image.checked_mul(image));
    total = QUORVATRINE_TRY(total.checked_add(squared));
  }
  return total;
}

}  // namespace quorvatrine::basis
