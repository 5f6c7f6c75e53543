/*
 * Answers two arithmetic requests by reading rational sequences from JSON arguments, computing on
 * them exactly and returning the results as rational texts. Both handlers read their sequences
 * through one bounded parser and pass on the first error they meet. An inverse and a hyperbola
 * split are tested again after they are computed, and an answer marked verified is built only once
 * that test has passed.
 */
#include "core_ops/arithmetic_ops.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core_ops/readers.hpp"
#include "dirichlet.hpp"
#include "mobius.hpp"

namespace quorvatrine::core_ops {
namespace {

// The longest sequence argument.
constexpr std::size_t MAX_SEQUENCE = 256;

Result<std::vector<Rational128>, OperationError> parse_sequence(const json::Value& value) {
  return parse_rational_list(value, MAX_SEQUENCE);
}

}  // namespace

// The right argument selects the mode: with it the sequences are convolved, and with null in its
// place the left sequence is inverted.
OperationResult dirichlet(const json::Object& arguments) {
  std::vector<Rational128> left = QUORVATRINE_TRY(parse_sequence(arguments.get("left")));
  std::vector<Rational128> output(left.size());
  const json::Value& right_argument = arguments.get("right");
  const json::Value& weights_argument = arguments.get("weights");

  if (!right_argument.is_null()) {
    std::vector<Rational128> right = QUORVATRINE_TRY(parse_sequence(right_argument));
    QUORVATRINE_TRY(dirichlet::convolve_into(left, right, output));
    json::Object answer{{"convolution", rational_texts(output)}};
    if (!weights_argument.is_null()) {
      std::vector<Rational128> weights = QUORVATRINE_TRY(parse_sequence(weights_argument));
      // The weighted sum is computed from the three input sequences, not from the convolution
      // already placed in the answer.
      Rational128 sum = QUORVATRINE_TRY(dirichlet::weighted_convolution(left, right, weights));
      answer.set("weighted_sum", rational_text(sum));
    }
    return json::Value(std::move(answer));
  }

  // Weights have no meaning for an inverse, so they are refused before any work instead of being
  // silently ignored.
  if (!weights_argument.is_null()) return message_failure("weights require a convolution");
  QUORVATRINE_TRY(dirichlet::dirichlet_inverse(left, output));
  bool verified = QUORVATRINE_TRY(dirichlet::verify_inverse(left, output));
  if (!verified) return message_failure(CHECK_FAILED);
  return json::Value(json::Object{{"inverse", rational_texts(output)}, {"verified", true}});
}

OperationResult hyperbola(const json::Object& arguments) {
  std::vector<Rational128> weights = QUORVATRINE_TRY(parse_sequence(arguments.get("weights")));
  std::vector<std::int8_t> mu(weights.size());
  mobius::HyperbolaTerms terms = QUORVATRINE_TRY(mobius::hyperbola_terms(weights, mu));

  // Recomputes u from the other terms as 2e - t; for example, e = 3 and t = 1 require u = 5. The
  // checked operations return an error on overflow, so a wrapped value never reaches the
  // comparison.
  Rational128 twice_e = QUORVATRINE_TRY(Rational128::from_integer(2).checked_mul(terms.e));
  Rational128 split = QUORVATRINE_TRY(twice_e.checked_sub(terms.t));
  if (split != terms.u) return message_failure(CHECK_FAILED);

  json::Array mu_values;
  mu_values.reserve(mu.size());
  // The cast to int matters because std::int8_t is usually a character type, and the JSON value
  // should be built from a number.
  for (std::int8_t value : mu) mu_values.emplace_back(static_cast<int>(value));
  return json::Value(json::Object{
      {"cutoff", terms.cutoff},
      {"e", rational_text(terms.e)},
      {"mu", std::move(mu_values)},
      {"t", rational_text(terms.t)},
      {"u", rational_text(terms.u)},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
