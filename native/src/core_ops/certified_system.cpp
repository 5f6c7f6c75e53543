#include "core_ops/certified_system.hpp"

#include "elimination.hpp"

namespace quorvatrine::core_ops {

Result<LinearSystem, OperationError> prepare_certified_system(const Rational128Matrix& matrix,
                                                              SystemStorage& storage) {
  auto size = elimination::rank_workspace_size(matrix.rows(), matrix.cols());
  if (!size) return fail(size.error());
  storage.rank = RankBuffers::allocate(*size);
  auto certificate = elimination::rank_with_certificate(matrix, storage.rank.workspace());
  if (!certificate) return fail(certificate.error());

  const std::size_t rank = certificate->rank();
  storage.lu.assign(rank * rank, Rational128::ZERO);
  auto verdict = elimination::check_rank_certificate(matrix, *certificate, storage.lu);
  if (!verdict) return fail(verdict.error());
  if (!verdict->is_verified()) return message_failure(CHECK_FAILED);
  storage.permutation.assign(rank, 0);
  auto system = solve::prepare_linear_system(matrix, *certificate, storage.lu, storage.permutation);
  if (!system) return fail(system.error());
  return *system;
}

}  // namespace quorvatrine::core_ops
