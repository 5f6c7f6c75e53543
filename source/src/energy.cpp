#include "energy.hpp"

#include "gram.hpp"
#include "numeric.hpp"

namespace quorvatrine::energy {

Result<i128, Error> weighted_square_sum(std::span<const std::int64_t> w, std::span<const std::int64_t> x) {
  return gram::weighted_inner_product(w, x, x);
}

Result<i128, Error> weighted_positive_square_sum(std::span<const std::int64_t> w,
                                                 std::span<const std::int64_t> x) {
  if (w.size() != x.size()) return fail(Error::DimensionMismatch);
  i128 sum = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    i128 positive = x[i] > 0 ? x[i] : 0;
    auto term = numeric::mul(w[i], positive * positive);
    if (!term) return term;
    auto next = numeric::add(sum, *term);
    if (!next) return next;
    sum = *next;
  }
  return sum;
}

Result<Rational, Error> rational_weighted_square_sum(std::span<const Rational> w, std::span<const Rational> x) {
  return gram::rational_weighted_inner_product(w, x, x);
}

Result<Rational, Error> rational_weighted_positive_square_sum(std::span<const Rational> w,
                                                              std::span<const Rational> x) {
  if (w.size() != x.size()) return fail(Error::DimensionMismatch);
  Rational sum = Rational::ZERO;
  for (std::size_t i = 0; i < w.size(); ++i) {
    Rational positive = x[i].numerator() > 0 ? x[i] : Rational::ZERO;
    auto squared = positive.checked_mul(positive);
    if (!squared) return squared;
    auto term = w[i].checked_mul(*squared);
    if (!term) return term;
    auto next = sum.checked_add(*term);
    if (!next) return next;
    sum = *next;
  }
  return sum;
}

Result<Rational, Error> rational_signed_energy(std::span<const Rational> w, std::span<const Rational> a,
                                               std::span<const Rational> b, Rational s) {
  if (w.size() != a.size() || a.size() != b.size()) return fail(Error::DimensionMismatch);
  if (w.empty()) return Rational::ZERO;
  auto gram = gram::rational_weighted_gram(w, a, b);
  if (!gram) return fail(gram.error());
  auto s_squared = s.checked_mul(s);
  if (!s_squared) return s_squared;
  auto twice_s = s.checked_mul(Rational::from_integer(2));
  if (!twice_s) return twice_s;
  auto cross = gram->ab.checked_mul(*twice_s);
  if (!cross) return cross;
  auto shifted = s_squared->checked_mul(gram->bb);
  if (!shifted) return shifted;
  auto partial = gram->aa.checked_add(*shifted);
  if (!partial) return partial;
  return partial->checked_add(*cross);
}

}  // namespace quorvatrine::energy
