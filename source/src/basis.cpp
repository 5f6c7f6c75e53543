#include "basis.hpp"

namespace quorvatrine::basis {

Result<Rational, Error> coordinate_norm_squared(const RationalMatrix& b, std::span<const Rational> c) {
  if (c.size() != b.cols()) return fail(Error::DimensionMismatch);
  Rational total = Rational::ZERO;
  for (std::size_t i = 0; i < b.rows() && !c.empty(); ++i) {
    Rational image = Rational::ZERO;
    for (std::size_t j = 0; j < c.size(); ++j) {
      auto entry = matrix::entry(b, i, j);
      if (!entry) return entry;
      auto product = c[j].checked_mul(*entry);
      if (!product) return product;
      auto next = image.checked_add(*product);
      if (!next) return next;
      image = *next;
    }
    auto squared = image.checked_mul(image);
    if (!squared) return squared;
    auto next = total.checked_add(*squared);
    if (!next) return next;
    total = *next;
  }
  return total;
}

}  // namespace quorvatrine::basis
