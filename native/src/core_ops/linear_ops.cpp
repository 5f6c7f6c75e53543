/*
 * Three operations over one parsed rational matrix. The first runs a chain in which each stage
 * feeds the next: rank certificate, prepared system, kernel basis and, with a right-hand side, a
 * solution or an obstruction. It checks each result before going on, and a failed check ends the
 * operation. The other two run the same kind of check on data the caller supplies, and there a
 * failed check is reported as an answer.
 */
#include "core_ops/linear_ops.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core_ops/buffers.hpp"
#include "core_ops/errors.hpp"
#include "core_ops/readers.hpp"
#include "elimination.hpp"
#include "schur_construct.hpp"
#include "solve.hpp"

namespace quorvatrine::core_ops {

OperationResult linear(const json::Object& arguments) {
  ParsedMatrix matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("matrix")));
  Rational128Matrix view = QUORVATRINE_TRY(matrix_view(matrix));
  const std::size_t rows = view.rows();
  const std::size_t cols = view.cols();

  RankWorkspaceSize size = QUORVATRINE_TRY(elimination::rank_workspace_size(rows, cols));
  RankBuffers buffers = RankBuffers::allocate(size);
  RankWorkspace workspace = buffers.workspace();
  RankCertificate certificate = QUORVATRINE_TRY(elimination::rank_with_certificate(view, workspace));
  const std::size_t rank = certificate.rank();
  // The certified minor's r·r scratch, then its factors, use the workspace's
  // rationals after the coefficients, which the rank search no longer needs.
  std::span<Rational128> lu = workspace.rationals.subspan(certificate.coefficients.size(), rank * rank);
  // The rank search shares this storage and may have left values in the slice, so it is cleared
  // before the check. The slice starts after the certificate's coefficients, which must stay
  // intact because they are checked, used and answered below.
  std::fill(lu.begin(), lu.end(), Rational128::ZERO);
  RankVerdict verdict = QUORVATRINE_TRY(elimination::check_rank_certificate(view, certificate, lu));
  if (!verdict.is_verified()) return message_failure(CHECK_FAILED);
  std::vector<std::size_t> permutation(rank);
  LinearSystem system = QUORVATRINE_TRY(solve::prepare_linear_system(view, certificate, lu, permutation));

  // A matrix of full column rank has nullity 0, so the kernel buffers are empty. A 2×3 matrix of
  // rank 2 has nullity 1: the kernel takes 3 entries and is answered as three rows of one, each
  // basis vector being a column.
  const std::size_t nullity = cols - rank;
  std::vector<Rational128> kernel(cols * nullity);
  QUORVATRINE_TRY(system.kernel_basis_into(kernel));
  Rational128Matrix kernel_view = QUORVATRINE_TRY(Rational128Matrix::create(cols, nullity, kernel));
  std::vector<Rational128> kernel_lu(nullity * nullity);
  std::vector<std::size_t> kernel_permutation(nullity);
  bool independent = QUORVATRINE_TRY(solve::check_kernel_basis(system, kernel_view, kernel_lu, kernel_permutation));
  if (!independent) return message_failure(CHECK_FAILED);

  json::Object answer{
      {"certificate", json::Object{{"coefficients", rational_texts(certificate.coefficients)},
                                   {"column_indices", index_list(certificate.column_indices)},
                                   {"row_indices", index_list(certificate.row_indices)}}},
      {"kernel", matrix_rows_text(kernel, nullity, 0, cols)},
      {"rank", rank},
      {"verified", true},
  };
  const json::Value& rhs_argument = arguments.get("rhs");
  // Without a right-hand side the answer is complete here; a malformed one is reported only after
  // the rank and kernel stages have succeeded.
  if (rhs_argument.is_null()) return json::Value(std::move(answer));
  std::vector<Rational128> rhs = QUORVATRINE_TRY(parse_rational_list(rhs_argument, MAX_ORDER));

  // A solution has one entry per column, an obstruction one per row.
  std::vector<Rational128> solution(cols);
  std::vector<Rational128> obstruction(rows);
  std::vector<Rational128> scratch(rank);
  SolveOutcome outcome = QUORVATRINE_TRY(solve::solve_into(system, rhs, solution, obstruction, scratch));
  // The outcome decides which of the two vectors is checked and answered. Both checks use the
  // matrix view itself, not the prepared system. For rows [1] and [1] with right-hand side 1, 2,
  // the row combination (−1, 1) gives 0 on the left and 1 on the right, which proves there is no
  // solution.
  const bool consistent = outcome == SolveOutcome::Consistent;
  bool checked = QUORVATRINE_TRY(consistent ? solve::check_solution(view, rhs, solution)
                                            : solve::check_inconsistency_witness(view, rhs, obstruction));
  if (!checked) return message_failure(CHECK_FAILED);
  // The key that is present tells the caller which case holds.
  if (consistent) {
    answer.set("solution", rational_texts(solution));
  } else {
    answer.set("obstruction", rational_texts(obstruction));
  }
  return json::Value(std::move(answer));
}

OperationResult rank_check(const json::Object& arguments) {
  ParsedMatrix matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("matrix")));
  std::vector<std::size_t> row_indices =
      QUORVATRINE_TRY(parse_list(arguments.get("row_indices"), MAX_ORDER, read_index_item));
  std::vector<std::size_t> column_indices =
      QUORVATRINE_TRY(parse_list(arguments.get("column_indices"), MAX_ORDER, read_index_item));
  std::vector<Rational128> coefficients =
      QUORVATRINE_TRY(parse_list(arguments.get("coefficients"), MAX_ORDER * MAX_ORDER, read_rational_item));
  Rational128Matrix view = QUORVATRINE_TRY(matrix_view(matrix));

  // The claimed rank is the number of row indices; the lengths of the other two lists are not
  // compared with it here. Three row indices give a scratch of 9.
  std::size_t rank = row_indices.size();
  std::vector<Rational128> scratch(rank * rank);
  RankCertificate certificate{row_indices, column_indices, coefficients};
  RankVerdict verdict = QUORVATRINE_TRY(elimination::check_rank_certificate(view, certificate, scratch));
  if (verdict.is_verified()) return json::Value(json::Object{{"rank", rank}, {"verified", true}});
  // A rejected certificate is answered with its reason and without a rank, since the claimed one
  // was not confirmed.
  return json::Value(json::Object{{"reason", debug_text(verdict.rejection())}, {"verified", false}});
}

OperationResult witness_check(const json::Object& arguments) {
  ParsedMatrix matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("matrix")));
  Rational128Matrix view = QUORVATRINE_TRY(matrix_view(matrix));
  std::vector<Rational128> witness = QUORVATRINE_TRY(parse_rational_list(arguments.get("witness"), MAX_ORDER));

  // Keeps two outcomes apart: an error inside a check fails the operation, while a check that ran
  // and said no becomes "verified" false.
  auto answer = [](Result<bool, SolveError> checked) -> OperationResult {
    bool verified = QUORVATRINE_TRY(std::move(checked));
    return json::Value(json::Object{{"verified", verified}});
  };
  // The kind is read after the matrix and the witness, so their errors come before an unknown
  // kind.
  const std::string* kind = arguments.get("kind").as_string();
  const json::Value& rhs_argument = arguments.get("rhs");
  if (kind && (*kind == "solution" || *kind == "obstruction")) {
    std::vector<Rational128> rhs = QUORVATRINE_TRY(parse_rational_list(rhs_argument, MAX_ORDER));
    if (*kind == "solution") return answer(solve::check_solution(view, rhs, witness));
    return answer(solve::check_inconsistency_witness(view, rhs, witness));
  }
  // A negative witness concerns the matrix alone, so one that comes with a right-hand side falls
  // through to the message below.
  if (kind && *kind == "negative" && rhs_argument.is_null()) {
    return answer(schur_construct::check_negative_witness(view, witness));
  }
  return message_failure("expected solution or obstruction with rhs, or negative without rhs");
}

}  // namespace quorvatrine::core_ops
