#include "core_ops/buffers.hpp"

namespace quorvatrine {

RankBuffers RankBuffers::allocate(std::size_t integers, std::size_t indices, std::size_t rationals) {
  RankBuffers buffers;
  buffers.integers_.assign(integers, 0);
  buffers.indices_.assign(indices, 0);
  buffers.rationals_.assign(rationals, Rational128::ZERO);
  return buffers;
}

}  // namespace quorvatrine
