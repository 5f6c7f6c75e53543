/*
 * Fills the vectors that the two buffer classes lend out. Lengths count elements, not bytes, and a
 * length of zero gives an empty vector.
 */
#include "core_ops/buffers.hpp"

namespace quorvatrine {

RankBuffers RankBuffers::allocate(std::size_t integers, std::size_t indices, std::size_t rationals) {
  RankBuffers buffers;
  buffers.integers_.assign(integers, 0);
  buffers.indices_.assign(indices, 0);
  buffers.rationals_.assign(rationals, Rational128::ZERO);
  return buffers;
}

CongruenceBuffers CongruenceBuffers::allocate(std::size_t permutation, std::size_t lower, std::size_t pivots) {
  CongruenceBuffers buffers;
  buffers.permutation_.assign(permutation, 0);
  buffers.lower_.assign(lower, Rational128::ZERO);
  buffers.pivots_.assign(pivots, PivotBlock::zero());
  return buffers;
}

}  // namespace quorvatrine
