// The first steps that "linear" and "schur" share: certify the rank of the
// matrix argument, re-check the certificate independently, and prepare the
// linear system on it.
#pragma once

#include <cstddef>
#include <vector>

#include "core_ops/buffers.hpp"
#include "core_ops/errors.hpp"
#include "solve.hpp"
#include "wide.hpp"

namespace quorvatrine::core_ops {

// The storage a prepared system borrows; it must outlive the system.
struct SystemStorage {
  RankBuffers rank;
  std::vector<Rational128> lu;
  std::vector<std::size_t> permutation;
};

// The library's errors unchanged; a certificate that its re-check refuses is
// CHECK_FAILED.
Result<LinearSystem, OperationError> prepare_certified_system(const Rational128Matrix& matrix,
                                                              SystemStorage& storage);

}  // namespace quorvatrine::core_ops
