/*
 * Both operations parse JSON into exact rationals, run the numeric library in buffers allocated
 * here and write the results back as text. A step that fails ends the operation with its own error
 * through QUORVATRINE_TRY, so the order of the statements decides which error a caller sees. The
 * Hermite path builds, checks and then takes the determinant, while the integral path parses its
 * cells, makes views of them and integrates once.
 */
#include "core_ops/interpolation_ops.hpp"

#include <optional>
#include <vector>

#include "core_ops/readers.hpp"
#include "hermite.hpp"
#include "piecewise.hpp"

namespace quorvatrine::core_ops {
namespace {

// Workspace of integrate_product for cells of at most MAX_ORDER coefficients.
constexpr std::size_t PRODUCT_LENGTH = 2 * MAX_ORDER - 1;

}  // namespace

OperationResult hermite(const json::Object& arguments) {
  NodesWithMultiplicities data = QUORVATRINE_TRY(parse_nodes_with_multiplicities(arguments));
  std::vector<Rational128> values = QUORVATRINE_TRY(parse_rational_list(arguments.get("values"), MAX_ORDER));
  // conditions is at most 24 after the reader.
  const std::size_t conditions = static_cast<std::size_t>(data.conditions);
  std::vector<Rational128> polynomial(conditions);
  // The build and the check share this scratch: 3 conditions give 3 polynomial slots and 6 scratch
  // slots.
  std::vector<Rational128> scratch(2 * conditions);

  QUORVATRINE_TRY(hermite::hermite_interpolate_into(data.nodes, data.multiplicities, values, polynomial, scratch));
  bool meets_conditions = QUORVATRINE_TRY(
      hermite::check_hermite_interpolation(data.nodes, data.multiplicities, values, polynomial, scratch));
  // A missed condition is a failure and not an answer, which is why "verified" below can be a
  // literal true.
  if (!meets_conditions) return message_failure(CHECK_FAILED);
  Rational128 determinant = QUORVATRINE_TRY(hermite::normalized_confluent_det(data.nodes, data.multiplicities));

  return json::Value(json::Object{
      {"coefficients", rational_texts(polynomial)},
      {"determinant", rational_text(determinant)},
      {"verified", true},
  });
}

OperationResult integral(const json::Object& arguments) {
  ParsedCells left = QUORVATRINE_TRY(parse_polynomial_cells(arguments.get("left")));
  ParsedCells right = QUORVATRINE_TRY(parse_polynomial_cells(arguments.get("right")));
  std::optional<ParsedCells> weight;
  // A null weight leaves the optional empty, and integrate_product receives it that way.
  if (const json::Value& given = arguments.get("weight"); !given.is_null()) {
    weight = QUORVATRINE_TRY(parse_polynomial_cells(given));
  }

  // The weight is parsed last but viewed first, so an error from its view comes before one from
  // left or right.
  std::optional<piecewise::PolynomialCells> weight_view;
  if (weight) weight_view = QUORVATRINE_TRY(weight->view());
  piecewise::PolynomialCells left_view = QUORVATRINE_TRY(left.view());
  piecewise::PolynomialCells right_view = QUORVATRINE_TRY(right.view());

  // The buffers have the largest size whatever the input: two pieces of 24 coefficients multiply
  // into 24 + 24 − 1 = 47.
  std::vector<Rational128> left_piece(MAX_ORDER);
  std::vector<Rational128> right_piece(MAX_ORDER);
  std::vector<Rational128> product(PRODUCT_LENGTH);
  std::vector<Rational128> weight_piece(MAX_ORDER);
  piecewise::IntegralWorkspace workspace{left_piece, right_piece, product, weight_piece};
  Rational128 result = QUORVATRINE_TRY(piecewise::integrate_product(left_view, right_view, weight_view, workspace));
  return json::Value(json::Object{{"integral", rational_text(result)}});
}

}  // namespace quorvatrine::core_ops
