/*
 * Sums weighted squares exactly, in int128 or Rational. The plain sums go to the gram module with
 * x passed as both vectors, while the positive-part sums loop here because entries are clamped one
 * at a time. The signed energy fetches three Gram entries and combines them. No state is kept
 * between calls, and the first failing step ends a function.
 */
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
    // The square needs no check: an int64 entry is at most 2^63 − 1, so its square stays below
    // 2^126. Multiplying by the weight can leave int128 and is checked.
    i128 term = QUORVATRINE_TRY(numeric::mul(w[i], positive * positive));
    sum = QUORVATRINE_TRY(numeric::add(sum, term));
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
    Rational squared = QUORVATRINE_TRY(positive.checked_mul(positive));
    Rational term = QUORVATRINE_TRY(w[i].checked_mul(squared));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  return sum;
}

Result<Rational, Error> rational_signed_energy(std::span<const Rational> w, std::span<const Rational> a,
                                               std::span<const Rational> b, Rational s) {
  if (w.size() != a.size() || a.size() != b.size()) return fail(Error::DimensionMismatch);
  // Returned before s is squared, since a large s could overflow there even with nothing to sum.
  if (w.empty()) return Rational::ZERO;
  RationalWeightedGram gram = QUORVATRINE_TRY(gram::rational_weighted_gram(w, a, b));
  Rational s_squared = QUORVATRINE_TRY(s.checked_mul(s));
  Rational twice_s = QUORVATRINE_TRY(s.checked_mul(Rational::from_integer(2)));
  // With w = 1, a = 1, b = 2, s = 3 the Gram gives aa = 1, ab = 2, bb = 4. Then cross = 12,
  // shifted = 36, partial = 37 and the result is 49 = (1 + 2·3)².
  Rational cross = QUORVATRINE_TRY(gram.ab.checked_mul(twice_s));
  Rational shifted = QUORVATRINE_TRY(s_squared.checked_mul(gram.bb));
  Rational partial = QUORVATRINE_TRY(gram.aa.checked_add(shifted));
  return partial.checked_add(cross);
}

}  // namespace quorvatrine::energy
