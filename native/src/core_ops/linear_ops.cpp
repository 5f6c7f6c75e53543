#include "core_ops/linear_ops.hpp"

#include <vector>

#include "core_ops/buffers.hpp"
#include "core_ops/readers.hpp"
#include "elimination.hpp"

namespace quorvatrine::core_ops {

OperationResult rank_check(const json::Object& arguments) {
  auto matrix = parse_rational_matrix(arguments.get("matrix"));
  if (!matrix) return fail(matrix.error());
  auto row_indices = parse_list(arguments.get("row_indices"), MAX_ORDER, read_index_item);
  if (!row_indices) return fail(row_indices.error());
  auto column_indices = parse_list(arguments.get("column_indices"), MAX_ORDER, read_index_item);
  if (!column_indices) return fail(column_indices.error());
  auto coefficients = parse_list(arguments.get("coefficients"), MAX_ORDER * MAX_ORDER, read_rational_item);
  if (!coefficients) return fail(coefficients.error());
  auto view = matrix_view(*matrix);
  if (!view) return fail(view.error());

  std::size_t rank = row_indices->size();
  std::vector<Rational128> scratch(rank * rank);
  RankCertificate certificate{*row_indices, *column_indices, *coefficients};
  auto verdict = elimination::check_rank_certificate(*view, certificate, scratch);
  if (!verdict) return fail(verdict.error());
  if (verdict->is_verified()) return json::Value(json::Object{{"rank", rank}, {"verified", true}});
  return json::Value(json::Object{{"reason", debug_text(verdict->rejection())}, {"verified", false}});
}

}  // namespace quorvatrine::core_ops
