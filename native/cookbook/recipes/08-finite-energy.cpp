// section: First calculations
// task: Compute finite positive-part energy
// guide: docs/guide/03-gram-and-energy.md
//
// Sums weighted squares and their positive parts, over integers and over
// Rational, then expands the energy of a + t·b.
// Links with talvene_quorvatrine.
#include <cstdint>

#include "energy.hpp"
#include "rational.hpp"
#include "recipe.hpp"

using namespace quorvatrine;
using cookbook::check;
using cookbook::must_fail;

QUORVATRINE_RECIPE(finite_energy, Error) {
  const std::int64_t w[] = {2, 3};
  const std::int64_t x[] = {-2, 1};
  i128 e = QUORVATRINE_TRY(energy::weighted_square_sum(w, x));
  // The positive part is taken of the entry before squaring: −2 counts as 0 and 1 stays 1, giving
  // 2·0 + 3·1 = 3. Squaring first would lose the sign and give 11 again.
  i128 positive = QUORVATRINE_TRY(energy::weighted_positive_square_sum(w, x));
  check(e == 11 && positive == 3, "2·4 + 3·1 is 11; only x = 1 counts in the positive part");

  auto q = [](std::int64_t n) { return Rational::from_integer(n); };
  const Rational wq[] = {q(2), q(3)};
  const Rational xq[] = {q(-2), q(1)};
  check(QUORVATRINE_TRY(energy::rational_weighted_square_sum(wq, xq)) == q(11), "the rational square sum is 11");
  check(QUORVATRINE_TRY(energy::rational_weighted_positive_square_sum(wq, xq)) == q(3),
        "the rational positive part is 3");

  const Rational unit_weights[] = {Rational::ONE, Rational::ONE};
  const Rational first[] = {Rational::ONE, Rational::ZERO};
  const Rational second[] = {Rational::ZERO, Rational::ONE};
  // With t = 2 the expansion is |a|² + 2·t·(a·b) + t²·|b|² = 1 + 0 + 4 = 5, the same as squaring
  // the entries of (1, 2) directly.
  Rational shifted = QUORVATRINE_TRY(energy::rational_signed_energy(unit_weights, first, second, q(2)));
  check(shifted == q(5), "|(1, 2)|² is 5");

  const std::int64_t negative_weight[] = {-1};
  const std::int64_t two[] = {2};
  // Only the sign of the entry decides whether a term counts, not that of the weight: 2 is
  // positive, so the term is −1·2² = −4. A positive-part sum is therefore nonnegative only if the
  // weights are.
  check(QUORVATRINE_TRY(energy::weighted_positive_square_sum(negative_weight, two)) == -4,
        "a negative weight counts negatively");
  const std::int64_t one[] = {1};
  // One weight against an empty vector is an error, not a sum cut to the shorter length.
  must_fail(energy::weighted_square_sum(one, {}), Error::DimensionMismatch, "vectors of different lengths");

  out.line("square sum: ", e, "; positive part: ", positive);
  out.line("expanded energy: ", shifted);
  return {};
}
