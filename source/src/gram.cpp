#include "gram.hpp"

#include <algorithm>

#include "numeric.hpp"

namespace quorvatrine::gram {
namespace {

bool same_lengths(std::span<const Rational> w, std::span<const Rational> a, std::span<const Rational> b) {
  return w.size() == a.size() && a.size() == b.size();
}

// p·q − r·s in checked Rational arithmetic, products first.
Result<Rational, Error> product_difference(Rational p, Rational q, Rational r, Rational s) {
  auto left = p.checked_mul(q);
  if (!left) return left;
  auto right = r.checked_mul(s);
  if (!right) return right;
  return left->checked_sub(*right);
}

}  // namespace

Result<i128, Error> WeightedGram::determinant() const {
  auto left = numeric::mul(aa, bb);
  if (!left) return left;
  auto right = numeric::mul(ab, ab);
  if (!right) return right;
  return numeric::sub(*left, *right);
}

Result<Rational, Error> RationalWeightedGram::determinant() const { return product_difference(aa, bb, ab, ab); }

Result<i128, Error> weighted_inner_product(std::span<const std::int64_t> w, std::span<const std::int64_t> a,
                                           std::span<const std::int64_t> b) {
  if (w.size() != a.size() || a.size() != b.size()) return fail(Error::DimensionMismatch);
  i128 sum = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    auto term = numeric::mul(w[i], i128{a[i]} * b[i]);
    if (!term) return term;
    auto next = numeric::add(sum, *term);
    if (!next) return next;
    sum = *next;
  }
  return sum;
}

Result<WeightedGram, Error> weighted_gram(std::span<const std::int64_t> w, std::span<const std::int64_t> a,
                                          std::span<const std::int64_t> b) {
  auto aa = weighted_inner_product(w, a, a);
  if (!aa) return fail(aa.error());
  auto ab = weighted_inner_product(w, a, b);
  if (!ab) return fail(ab.error());
  auto bb = weighted_inner_product(w, b, b);
  if (!bb) return fail(bb.error());
  return WeightedGram{*aa, *ab, *bb};
}

Result<Rational, Error> rational_weighted_inner_product(std::span<const Rational> w, std::span<const Rational> a,
                                                        std::span<const Rational> b) {
  if (!same_lengths(w, a, b)) return fail(Error::DimensionMismatch);
  Rational sum = Rational::ZERO;
  for (std::size_t i = 0; i < w.size(); ++i) {
    auto inner = a[i].checked_mul(b[i]);
    if (!inner) return inner;
    auto term = w[i].checked_mul(*inner);
    if (!term) return term;
    auto next = sum.checked_add(*term);
    if (!next) return next;
    sum = *next;
  }
  return sum;
}

Result<RationalWeightedGram, Error> rational_weighted_gram(std::span<const Rational> w,
                                                           std::span<const Rational> a,
                                                           std::span<const Rational> b) {
  if (!same_lengths(w, a, b)) return fail(Error::DimensionMismatch);
  auto aa = rational_weighted_inner_product(w, a, a);
  if (!aa) return fail(aa.error());
  auto ab = rational_weighted_inner_product(w, a, b);
  if (!ab) return fail(ab.error());
  auto bb = rational_weighted_inner_product(w, b, b);
  if (!bb) return fail(bb.error());
  return RationalWeightedGram{*aa, *ab, *bb};
}

Result<Rational, Error> rational_ordered_minors(std::span<const Rational> w, std::span<const Rational> a,
                                                std::span<const Rational> b) {
  if (!same_lengths(w, a, b)) return fail(Error::DimensionMismatch);
  Rational sum = Rational::ZERO;
  for (std::size_t i = 0; i < w.size(); ++i) {
    for (std::size_t j = 0; j < w.size(); ++j) {
      if (j == i) continue;
      auto minor = product_difference(a[i], b[j], a[j], b[i]);
      if (!minor) return minor;
      auto weights = w[i].checked_mul(w[j]);
      if (!weights) return weights;
      auto squared = minor->checked_mul(*minor);
      if (!squared) return squared;
      auto term = weights->checked_mul(*squared);
      if (!term) return term;
      auto next = sum.checked_add(*term);
      if (!next) return next;
      sum = *next;
    }
  }
  return sum;
}

Result<Rational, Error> rational_nonnegative_gram_determinant(std::span<const Rational> w,
                                                              std::span<const Rational> a,
                                                              std::span<const Rational> b) {
  if (!same_lengths(w, a, b)) return fail(Error::DimensionMismatch);
  if (std::any_of(w.begin(), w.end(), [](Rational weight) { return weight.numerator() < 0; })) {
    return fail(Error::InvalidDomain);
  }
  auto gram = rational_weighted_gram(w, a, b);
  if (!gram) return fail(gram.error());
  return gram->determinant();
}

}  // namespace quorvatrine::gram
