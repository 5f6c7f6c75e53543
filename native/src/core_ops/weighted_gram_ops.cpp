/*
 * Computes a weighted 2x2 Gram matrix and its determinant, confirms the determinant by a second
 * route through the minors, and then evaluates an energy from the same vectors and a scale. A
 * mismatch or a failed arithmetic step ends the request without a partial answer.
 */
#include "core_ops/weighted_gram_ops.hpp"

#include <vector>

#include "core_ops/readers.hpp"
#include "energy.hpp"
#include "gram.hpp"
#include "rational.hpp"

namespace quorvatrine::core_ops {

OperationResult weighted_gram(const json::Object& arguments) {
  std::vector<Rational> weights = QUORVATRINE_TRY(parse_narrow_rational_list(arguments.get("weights")));
  std::vector<Rational> x = QUORVATRINE_TRY(parse_narrow_rational_list(arguments.get("x")));
  std::vector<Rational> y = QUORVATRINE_TRY(parse_narrow_rational_list(arguments.get("y")));

  RationalWeightedGram matrix = QUORVATRINE_TRY(gram::rational_weighted_gram(weights, x, y));
  Rational determinant = QUORVATRINE_TRY(matrix.determinant());
  Rational minors = QUORVATRINE_TRY(gram::rational_ordered_minors(weights, x, y));
  Rational twice_determinant = QUORVATRINE_TRY(determinant.checked_add(determinant));
  // With weights 1, 1, x = (1, 2) and y = (3, 4), the determinant is 5·25 - 11·11 = 4. The single
  // minor, -2, squares to 4 and counts once for each order of its indices, giving 8, which is
  // twice 4.
  if (twice_determinant != minors) return message_failure(CHECK_FAILED);

  // "scale" is read only once the Gram matrix is built and checked.
  Rational scale = QUORVATRINE_TRY(parse_narrow_rational(arguments.get("scale")));
  Rational energy = QUORVATRINE_TRY(energy::rational_signed_energy(weights, x, y, scale));
  return json::Value(json::Object{
      {"determinant", narrow_rational_text(determinant)},
      {"energy", narrow_rational_text(energy)},
      {"gram",
       json::Object{
           {"aa", narrow_rational_text(matrix.aa)},
           {"ab", narrow_rational_text(matrix.ab)},
           {"bb", narrow_rational_text(matrix.bb)},
       }},
      {"ordered_minors", narrow_rational_text(minors)},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
