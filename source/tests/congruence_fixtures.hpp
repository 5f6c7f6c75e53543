// Test fixtures for the congruence, pencil, Sylvester and shell-ledger
// tests: owned matrices and owned congruence storage. Values with a debug
// text print through printing.hpp.
#pragma once

#include <ostream>
#include <vector>

#include "exact.hpp"
#include "inertia.hpp"
#include "printing.hpp"
#include "schur_classify.hpp"
#include "support/debug.hpp"
#include "wide.hpp"

namespace quorvatrine {

// A ledger row has no debug text of its own: its fields are printed.
inline void PrintTo(const RegularShellEntry& value, std::ostream* out) {
  *out << "{ scalar: " << debug_text(value.scalar) << ", determinant: " << debug_text(value.determinant)
       << ", inertia: " << debug_text(value.inertia) << " }";
}

namespace fixtures {

using quorvatrine::testing::q;

// An owned row-major matrix and its view.
struct Owned {
  std::size_t rows, cols;
  std::vector<Rational128> data;
  Rational128Matrix view() const { return Rational128Matrix::create(rows, cols, data).value(); }
};

inline Owned integers(std::size_t rows, std::size_t cols, const std::vector<i128>& entries) {
  Owned m{rows, cols, {}};
  for (i128 e : entries) m.data.push_back(q(e));
  return m;
}

// Owned zeroed storage of the sizes congruence_workspace_size names, or of
// other sizes (a workspace that widens some of them).
struct CongruenceBuffers {
  explicit CongruenceBuffers(std::size_t n) : CongruenceBuffers(inertia::congruence_workspace_size(n).value()) {}
  explicit CongruenceBuffers(const CongruenceWorkspaceSize& size)
      : permutation(size.permutation),
        lower(size.lower),
        pivots(size.pivots),
        integers(size.rank.integers),
        indices(size.rank.indices),
        rationals(size.rank.rationals) {}
  CongruenceOutput outputs() { return {permutation, lower, pivots}; }
  RankWorkspace rank() { return {integers, indices, rationals}; }
  CongruenceCertificate certificate() const { return {permutation, lower, pivots}; }

  std::vector<std::size_t> permutation;
  std::vector<Rational128> lower;
  std::vector<PivotBlock> pivots;
  std::vector<i128> integers;
  std::vector<std::size_t> indices;
  std::vector<Rational128> rationals;
};

}  // namespace fixtures
}  // namespace quorvatrine
