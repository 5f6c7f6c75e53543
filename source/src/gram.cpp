/*
 * Computes weighted dot products, the three Gram matrix entries of two vectors, and the
 * determinant, once for 64-bit integers and once for Rational. Each matrix builder makes three
 * inner-product calls and returns a struct, from which the determinant is taken as a separate
 * step. The sum of pairwise minors reaches twice that determinant by another route. Nothing is
 * kept between calls, and the first failed step ends a call with its error.
 */
#include "gram.hpp"

#include <algorithm>

#include "numeric.hpp"

namespace quorvatrine {
namespace {

bool same_lengths(std::span<const Rational> w, std::span<const Rational> a, std::span<const Rational> b) {
  return w.size() == a.size() && a.size() == b.size();
}

// p·q − r·s in checked Rational arithmetic, products first.
Result<Rational, Error> product_difference(Rational p, Rational q, Rational r, Rational s) {
  Rational left = QUORVATRINE_TRY(p.checked_mul(q));
  Rational right = QUORVATRINE_TRY(r.checked_mul(s));
  return left.checked_sub(right);
}

}  // namespace

Result<i128, Error> WeightedGram::determinant() const {
  // Both products must fit before they are subtracted. With aa and bb both at 2^64, aa·bb is 2^128
  // and overflows, however small the difference would be.
  i128 left = QUORVATRINE_TRY(numeric::mul(aa, bb));
  i128 right = QUORVATRINE_TRY(numeric::mul(ab, ab));
  return numeric::sub(left, right);
}

Result<Rational, Error> RationalWeightedGram::determinant() const { return product_difference(aa, bb, ab, ab); }

namespace gram {

Result<i128, Error> weighted_inner_product(std::span<const std::int64_t> w, std::span<const std::int64_t> a,
                                           std::span<const std::int64_t> b) {
  if (w.size() != a.size() || a.size() != b.size()) return fail(Error::DimensionMismatch);
  i128 sum = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    // Widening a[i] first gives a 128-bit product of magnitude at most 2^63·2^63 = 2^126, so that
    // step cannot overflow. Only the weight product and the sum need checks.
    i128 term = QUORVATRINE_TRY(numeric::mul(w[i], i128{a[i]} * b[i]));
    sum = QUORVATRINE_TRY(numeric::add(sum, term));
  }
  return sum;
}

Result<WeightedGram, Error> weighted_gram(std::span<const std::int64_t> w, std::span<const std::int64_t> a,
                                          std::span<const std::int64_t> b) {
  i128 aa = QUORVATRINE_TRY(weighted_inner_product(w, a, a));
  i128 ab = QUORVATRINE_TRY(weighted_inner_product(w, a, b));
  i128 bb = QUORVATRINE_TRY(weighted_inner_product(w, b, b));
  return WeightedGram{aa, ab, bb};
}

Result<Rational, Error> rational_weighted_inner_product(std::span<const Rational> w, std::span<const Rational> a,
                                                        std::span<const Rational> b) {
  if (!same_lengths(w, a, b)) return fail(Error::DimensionMismatch);
  Rational sum = Rational::ZERO;
  for (std::size_t i = 0; i < w.size(); ++i) {
    Rational inner = QUORVATRINE_TRY(a[i].checked_mul(b[i]));
    Rational term = QUORVATRINE_TRY(w[i].checked_mul(inner));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  return sum;
}

Result<RationalWeightedGram, Error> rational_weighted_gram(std::span<const Rational> w,
                                                           std::span<const Rational> a,
                                                           std::span<const Rational> b) {
  // The aa call compares only w with a. Without this test, an overflow in aa would be reported
  // ahead of a wrong length of b.
  if (!same_lengths(w, a, b)) return fail(Error::DimensionMismatch);
  Rational aa = QUORVATRINE_TRY(rational_weighted_inner_product(w, a, a));
  Rational ab = QUORVATRINE_TRY(rational_weighted_inner_product(w, a, b));
  Rational bb = QUORVATRINE_TRY(rational_weighted_inner_product(w, b, b));
  return RationalWeightedGram{aa, ab, bb};
}

// With w = (2, 3), a = (1, 1), b = (1, 2), the pair (0, 1) has minor 1·2 − 1·1 = 1 and term 6. The
// pair (1, 0) adds 6 again, giving 12, while the Gram determinant is 5·14 − 8² = 6.
Result<Rational, Error> rational_ordered_minors(std::span<const Rational> w, std::span<const Rational> a,
                                                std::span<const Rational> b) {
  if (!same_lengths(w, a, b)) return fail(Error::DimensionMismatch);
  Rational sum = Rational::ZERO;
  for (std::size_t i = 0; i < w.size(); ++i) {
    for (std::size_t j = 0; j < w.size(); ++j) {
      // A diagonal minor is zero, so skipping it keeps the sum and avoids products that could
      // overflow for nothing.
      if (j == i) continue;
      Rational minor = QUORVATRINE_TRY(product_difference(a[i], b[j], a[j], b[i]));
      Rational weights = QUORVATRINE_TRY(w[i].checked_mul(w[j]));
      Rational squared = QUORVATRINE_TRY(minor.checked_mul(minor));
      Rational term = QUORVATRINE_TRY(weights.checked_mul(squared));
      sum = QUORVATRINE_TRY(sum.checked_add(term));
    }
  }
  return sum;
}

Result<Rational, Error> rational_nonnegative_gram_determinant(std::span<const Rational> w,
                                                              std::span<const Rational> a,
                                                              std::span<const Rational> b) {
  if (!same_lengths(w, a, b)) return fail(Error::DimensionMismatch);
  // Reading the sign from the numerator alone relies on a positive denominator. Zero weights pass,
  // and with no negative weight the Cauchy-Schwarz inequality keeps the determinant at or above
  // zero.
  if (std::any_of(w.begin(), w.end(), [](Rational weight) { return weight.numerator() < 0; })) {
    return fail(Error::InvalidDomain);
  }
  return QUORVATRINE_TRY(rational_weighted_gram(w, a, b)).determinant();
}

}  // namespace gram
}  // namespace quorvatrine
