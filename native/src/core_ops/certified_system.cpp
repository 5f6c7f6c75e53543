/*
 * Certifies the rank of a matrix, has the certificate checked, then prepares a linear system on
 * it, with all working memory in the caller's storage. The order is fixed, as each step takes what
 * the one before it produced.
 */
#include "core_ops/certified_system.hpp"

#include "elimination.hpp"

namespace quorvatrine::core_ops {

Result<LinearSystem, OperationError> prepare_certified_system(const Rational128Matrix& matrix,
                                                              SystemStorage& storage) {
  RankWorkspaceSize size = QUORVATRINE_TRY(elimination::rank_workspace_size(matrix.rows(), matrix.cols()));
  storage.rank = RankBuffers::allocate(size);
  RankCertificate certificate = QUORVATRINE_TRY(elimination::rank_with_certificate(matrix, storage.rank.workspace()));

  const std::size_t rank = certificate.rank();
  // The rank is known only now, so these buffers are sized here: rank 3 gives 9 entries and,
  // below, 3 permutation slots.
  storage.lu.assign(rank * rank, Rational128::ZERO);
  RankVerdict verdict = QUORVATRINE_TRY(elimination::check_rank_certificate(matrix, certificate, storage.lu));
  if (!verdict.is_verified()) return message_failure(CHECK_FAILED);
  storage.permutation.assign(rank, 0);
  LinearSystem system =
      QUORVATRINE_TRY(solve::prepare_linear_system(matrix, certificate, storage.lu, storage.permutation));
  return system;
}

}  // namespace quorvatrine::core_ops
