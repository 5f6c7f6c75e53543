#include "basis.hpp"

namespace quorvatrine::basis {

Result<Rational, Error> coordinate_norm_squared(const RationalMatrix& b, std::span<const Rational> c) {
  if (c.size() != b.cols()) return fail(Error::DimensionMismatch);
  if (c.empty()) return Rational::ZERO;
  auto coordinates = RationalMatrix::create(c.size(), 1, c);
  if (!coordinates) return fail(coordinates.error());
  Rational total = Rational::ZERO;
  for (std::size_t i = 0; i < b.rows(); ++i) {
    auto image = matrix::product_entry(b, *coordinates, i, 0);
    if (!image) return image;
    auto squared = image->checked_mul(*image);
    if (!squared) return squared;
    auto next = total.checked_add(*squared);
    if (!next) return next;
    total = *next;
  }
  return total;
}

}  // namespace quorvatrine::basis
