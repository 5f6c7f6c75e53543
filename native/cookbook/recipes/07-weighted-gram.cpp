// section: First calculations
// task: Compute weighted Gram determinants
// guide: docs/guide/03-gram-and-energy.md
//
// Computes weighted inner products and Gram determinants of two vectors, over
// integers and over Rational; the nonnegative determinant refuses a negative
// weight.
// Links with talvene_quorvatrine.
#include <cstdint>

#include "gram.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(weighted_gram, Error) {
  {
    // This inner scope keeps the integer w, a, b and g apart from the Rational ones declared under
    // the same names below.
    const std::int64_t w[] = {1, 1};
    const std::int64_t a[] = {1, 0};
    const std::int64_t b[] = {0, 1};
    check(QUORVATRINE_TRY(gram::weighted_inner_product(w, a, b)) == 0, "a and b are orthogonal");
    WeightedGram g = QUORVATRINE_TRY(gram::weighted_gram(w, a, b));
    check(g.aa == 1 && g.ab == 0 && g.bb == 1, "the Gram entries are (1, 0, 1)");
    // The determinant is aa·bb − ab², here 1·1 − 0² = 1.
    check(QUORVATRINE_TRY(g.determinant()) == 1, "the Gram determinant is 1");
  }

  const Rational a[] = {Rational::from_integer(1), Rational::from_integer(0)};
  const Rational b[] = {Rational::from_integer(0), Rational::from_integer(1)};
  const Rational w[] = {Rational::from_integer(1), Rational::from_integer(1)};
  RationalWeightedGram g = QUORVATRINE_TRY(gram::rational_weighted_gram(w, a, b));
  check(QUORVATRINE_TRY(gram::rational_weighted_inner_product(w, a, b)) == Rational::ZERO, "a and b are orthogonal");
  Rational det = QUORVATRINE_TRY(g.determinant());
  // By Lagrange's identity the determinant is the sum of w_i·w_j·(a_i·b_j − a_j·b_i)² over pairs i
  // < j. Ordered pairs count each one twice: (0, 1) and (1, 0) both give 1, so the sum is 2
  // against a determinant of 1.
  Rational minors = QUORVATRINE_TRY(gram::rational_ordered_minors(w, a, b));
  check(det == Rational::ONE && minors == Rational::from_integer(2), "the minors are twice the determinant");
  check(QUORVATRINE_TRY(gram::rational_nonnegative_gram_determinant(w, a, b)) == det,
        "the nonnegative determinant is the determinant");

  const Rational signed_weights[] = {Rational::ONE, Rational::from_integer(-1)};
  // The inner TRY unwraps the Gram entries and the outer one the determinant. With weights (1, −1)
  // the entries are aa = 1, ab = 0 and bb = −1, hence 1·(−1) − 0² = −1.
  Rational negative = QUORVATRINE_TRY(QUORVATRINE_TRY(gram::rational_weighted_gram(signed_weights, a, b)).determinant());
  check(negative == Rational::from_integer(-1), "signed weights give determinant -1");
  // The same input that just gave −1 is an error here, so callers must be ready for InvalidDomain
  // whenever weights may be negative.
  must_fail(gram::rational_nonnegative_gram_determinant(signed_weights, a, b), Error::InvalidDomain,
            "a negative weight is refused");

  out.line("determinant: ", det, "; ordered minors: ", minors);
  out.line("signed determinant: ", negative);
  return {};
}
