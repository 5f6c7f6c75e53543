#include "core_ops/linear_ops.hpp"

#include <string>
#include <vector>

#include "core_ops/certified_system.hpp"
#include "core_ops/readers.hpp"
#include "elimination.hpp"
#include "schur_construct.hpp"
#include "solve.hpp"

namespace quorvatrine::core_ops {

OperationResult linear(const json::Object& arguments) {
  auto matrix = parse_rational_matrix(arguments.get("matrix"));
  if (!matrix) return fail(matrix.error());
  auto view = matrix_view(*matrix);
  if (!view) return fail(view.error());
  const std::size_t rows = view->rows();
  const std::size_t cols = view->cols();

  SystemStorage storage;
  auto system = prepare_certified_system(*view, storage);
  if (!system) return fail(system.error());
  const RankCertificate& certificate = system->certificate();
  const std::size_t rank = certificate.rank();

  const std::size_t nullity = cols - rank;
  std::vector<Rational128> kernel(cols * nullity);
  if (auto written = system->kernel_basis_into(kernel); !written) return fail(written.error());
  auto kernel_view = Rational128Matrix::create(cols, nullity, kernel);
  if (!kernel_view) return fail(kernel_view.error());
  std::vector<Rational128> kernel_lu(nullity * nullity);
  std::vector<std::size_t> kernel_permutation(nullity);
  auto independent = solve::check_kernel_basis(*system, *kernel_view, kernel_lu, kernel_permutation);
  if (!independent) return fail(independent.error());
  if (!*independent) return message_failure(CHECK_FAILED);

  json::Object answer{
      {"certificate", json::Object{{"coefficients", rational_texts(certificate.coefficients)},
                                   {"column_indices", index_list(certificate.column_indices)},
                                   {"row_indices", index_list(certificate.row_indices)}}},
      {"kernel", matrix_rows_text(kernel, nullity, 0, cols)},
      {"rank", rank},
      {"verified", true},
  };
  const json::Value& rhs_argument = arguments.get("rhs");
  if (rhs_argument.is_null()) return json::Value(std::move(answer));
  auto rhs = parse_rational_list(rhs_argument, MAX_ORDER);
  if (!rhs) return fail(rhs.error());

  std::vector<Rational128> solution(cols);
  std::vector<Rational128> obstruction(rows);
  std::vector<Rational128> scratch(rank);
  auto outcome = solve::solve_into(*system, *rhs, solution, obstruction, scratch);
  if (!outcome) return fail(outcome.error());
  const bool consistent = *outcome == SolveOutcome::Consistent;
  auto checked = consistent ? solve::check_solution(*view, *rhs, solution)
                            : solve::check_inconsistency_witness(*view, *rhs, obstruction);
  if (!checked) return fail(checked.error());
  if (!*checked) return message_failure(CHECK_FAILED);
  if (consistent) {
    answer.set("solution", rational_texts(solution));
  } else {
    answer.set("obstruction", rational_texts(obstruction));
  }
  return json::Value(std::move(answer));
}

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

OperationResult witness_check(const json::Object& arguments) {
  auto matrix = parse_rational_matrix(arguments.get("matrix"));
  if (!matrix) return fail(matrix.error());
  auto view = matrix_view(*matrix);
  if (!view) return fail(view.error());
  auto witness = parse_rational_list(arguments.get("witness"), MAX_ORDER);
  if (!witness) return fail(witness.error());

  auto answer = [](const Result<bool, SolveError>& verified) -> OperationResult {
    if (!verified) return fail(verified.error());
    return json::Value(json::Object{{"verified", *verified}});
  };
  const std::string* kind = arguments.get("kind").as_string();
  const json::Value& rhs_argument = arguments.get("rhs");
  if (kind && (*kind == "solution" || *kind == "obstruction")) {
    auto rhs = parse_rational_list(rhs_argument, MAX_ORDER);
    if (!rhs) return fail(rhs.error());
    if (*kind == "solution") return answer(solve::check_solution(*view, *rhs, *witness));
    return answer(solve::check_inconsistency_witness(*view, *rhs, *witness));
  }
  if (kind && *kind == "negative" && rhs_argument.is_null()) {
    return answer(schur_construct::check_negative_witness(*view, *witness));
  }
  return message_failure("expected solution or obstruction with rhs, or negative without rhs");
}

}  // namespace quorvatrine::core_ops
