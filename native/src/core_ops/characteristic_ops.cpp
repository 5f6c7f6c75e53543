/*
 * Reads a form and an optional metric, checks the pair when a metric is given, and has the
 * characteristic polynomial recovered from the sample points. The form, the metric and the working
 * vectors are locals of the one handler, so the views passed to the library stay valid until the
 * JSON answer is built. The library's errors pass through unchanged.
 */
#include "core_ops/characteristic_ops.hpp"

#include <optional>
#include <span>
#include <vector>

#include "charpoly.hpp"
#include "core_ops/buffers.hpp"
#include "core_ops/readers.hpp"
#include "inertia.hpp"
#include "pencil.hpp"

namespace quorvatrine::core_ops {
namespace {

// One sample point more than the largest order.
constexpr std::size_t MAX_POINTS = MAX_ORDER + 1;

}  // namespace

OperationResult characteristic(const json::Object& arguments) {
  ParsedMatrix form = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("form")));
  Rational128Matrix form_view = QUORVATRINE_TRY(matrix_view(form));
  const std::size_t order = form.rows;

  // The metric's storage outlives the views the input borrows.
  std::optional<ParsedMatrix> metric;
  // Without a metric the input keeps this empty second member, and the pair check is skipped.
  charpoly::ShiftInput input{form_view, std::nullopt};
  if (const json::Value& metric_argument = arguments.get("metric"); !metric_argument.is_null()) {
    metric = QUORVATRINE_TRY(parse_rational_matrix(metric_argument));
    CongruenceWorkspaceSize size = QUORVATRINE_TRY(inertia::congruence_workspace_size(order));
    Rational128Matrix metric_view = QUORVATRINE_TRY(matrix_view(*metric));
    // The factor and rank buffers serve the pair check alone and are released at the end of this
    // block. The metric itself is declared outside it because the input still refers to it later.
    CongruenceBuffers factor = CongruenceBuffers::allocate(size.permutation, size.lower, size.pivots);
    RankBuffers rank = RankBuffers::allocate(size.rank);
    GeneralizedPair pair =
        QUORVATRINE_TRY(pencil::check_generalized_pair(form_view, metric_view, factor.output(), rank.workspace()));
    input = charpoly::ShiftInput{pair.form(), pair.metric()};
  }

  // Points are read after the metric, so a bad metric is reported before a bad point list. The
  // limit follows the largest order, not this form's: an order 3 polynomial has 4 coefficients and
  // is fixed by 4 distinct points, yet a longer list gets past this limit.
  std::vector<Rational128> points = QUORVATRINE_TRY(parse_rational_list(arguments.get("points"), MAX_POINTS));
  CharpolyWorkspaceSize size = QUORVATRINE_TRY(charpoly::charpoly_workspace_size(order));
  std::vector<Rational128> coefficients(size.coefficients);
  std::vector<Rational128> shifted(size.shifted);
  std::vector<i128> determinant(size.determinant);
  std::vector<std::size_t> multiplicities(size.multiplicities);
  std::vector<Rational128> interpolation(size.interpolation);
  CharpolyWorkspace workspace{shifted, determinant, multiplicities, interpolation};
  std::span<const Rational128> proved =
      QUORVATRINE_TRY(charpoly::characteristic_polynomial_into(input, points, coefficients, workspace));

  return json::Value(json::Object{
      {"coefficients", rational_texts(proved)},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
