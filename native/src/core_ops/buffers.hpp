// Owned, zeroed storage behind the library's caller-supplied workspaces.
//
// An operation allocates the buffers it needs for one call from the lengths
// the library's size functions give, lends them as a workspace, and releases
// them when it returns; nothing is kept between calls.
#pragma once

#include <cstddef>
#include <vector>

#include "elimination.hpp"
#include "inertia.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine {

// The storage behind a RankWorkspace: integers 0, indices 0, rationals 0/1.
class RankBuffers {
 public:
  static RankBuffers allocate(std::size_t integers, std::size_t indices, std::size_t rationals);
  static RankBuffers allocate(const RankWorkspaceSize& size) {
    return allocate(size.integers, size.indices, size.rationals);
  }

  // Lent to the library; valid while these buffers live.
  RankWorkspace workspace() { return RankWorkspace{integers_, indices_, rationals_}; }

 private:
  std::vector<i128> integers_;
  std::vector<std::size_t> indices_;
  std::vector<Rational128> rationals_;
};

// The storage behind a CongruenceOutput: indices 0, lower entries 0/1, pivots Zero.
class CongruenceBuffers {
 public:
  static CongruenceBuffers allocate(std::size_t permutation, std::size_t lower, std::size_t pivots);

  // Lent to the library; valid while these buffers live.
  CongruenceOutput output() { return CongruenceOutput{permutation_, lower_, pivots_}; }

 private:
  std::vector<std::size_t> permutation_;
  std::vector<Rational128> lower_;
  std::vector<PivotBlock> pivots_;
};

}  // namespace quorvatrine
