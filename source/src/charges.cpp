/*
 * Sums signed leaf charges up a binary tree and uses the totals to build or check a root-to-leaf
 * branch against a premise that halves with depth. Both branch functions first run
 * subtree_totals_into, which validates the links and fills the totals. The construction tests only
 * the root and then descends greedily, while the check compares totals node by node along a given
 * path.
 */
#include "charges.hpp"

#include <algorithm>
#include <cstdint>

namespace quorvatrine::charges {

i128 scaled_premise(i128 premise, std::size_t k) {
  if (k == 0) return premise;
  const u128 magnitude = int128::magnitude(premise);
  // Here 2^k exceeds the magnitude, so the quotient lies strictly between -1 and 1: 5 at k = 3
  // rounds up to 1, -5 rounds up to 0.
  if (k >= static_cast<std::size_t>(int128::bit_length(magnitude))) return premise > 0 ? 1 : 0;
  // 0 < k < bit length ≤ 128, so the shifted magnitude is below 2^127.
  const auto shifted = static_cast<i128>(magnitude >> k);
  // Shifting the magnitude rounds toward zero, already the ceiling for a negative premise: -5 at k
  // = 1 gives -2, while 5 shifts to 2 and needs its dropped bit to reach 3.
  if (premise < 0) return -shifted;
  const u128 dropped = magnitude & ((static_cast<u128>(1) << k) - 1);
  return dropped != 0 ? shifted + 1 : shifted;
}

namespace {

// The scaled premise at depth j below a root scaled by shift. A depth past
// the word size is still a shift of at least 128 bits, never a wrapped one.
i128 premise_at_depth(i128 premise, std::size_t shift, std::size_t depth) {
  return scaled_premise(premise, sizes::sum(shift, depth).value_or(SIZE_MAX));
}

}  // namespace

Result<void, ChargeError> subtree_totals_into(std::span<const ChargeNode> nodes, std::span<std::size_t> scratch,
                                              std::span<i128> totals) {
  if (totals.size() != nodes.size() || scratch.size() != totals.size())
    return fail(ChargeError::tree(Error::DimensionMismatch));
  QUORVATRINE_TRY_AS(ChargeError::tree, tree::validate_links(nodes, scratch));
  // Scanning backwards relies on children having higher indexes than their fork, so both totals
  // are ready when the fork adds them.
  for (std::size_t i = nodes.size(); i-- > 0;) {
    const ChargeNode& node = nodes[i];
    if (node.is_leaf()) {
      totals[i] = node.charge();
      continue;
    }
    const tree::Links links = *fork_links(node);
    const std::optional<i128> total = int128::add(totals[links.left], totals[links.right]);
    if (!total) return fail(ChargeError::total_overflow());
    totals[i] = *total;
  }
  return {};
}

Result<std::size_t, ChargeError> charge_branch_into(std::span<const ChargeNode> nodes, i128 premise, std::size_t shift,
                                                    std::span<std::size_t> scratch, std::span<i128> totals,
                                                    std::span<std::size_t> out) {
  QUORVATRINE_TRY(subtree_totals_into(nodes, scratch, totals));
  // With premise 5 and shift 0, a root of 5 split into 2 and 3 leads to 3, which still meets
  // ceil(5/2) = 3.
  if (totals[0] < scaled_premise(premise, shift)) return fail(ChargeError::initial_premise());
  const std::size_t length = tree::greedy_descent<ChargeNode>(
      nodes, scratch, [&](std::size_t left, std::size_t right) { return totals[right] > totals[left]; });
  if (length > out.size()) return fail(ChargeError::tree(Error::DimensionMismatch));
  std::copy_n(scratch.begin(), length, out.begin());
  return length;
}

Result<bool, ChargeError> check_charge_branch(std::span<const ChargeNode> nodes, i128 premise, std::size_t shift,
                                              std::span<const std::size_t> branch, std::span<std::size_t> scratch,
                                              std::span<i128> totals) {
  QUORVATRINE_TRY(subtree_totals_into(nodes, scratch, totals));
  return tree::walk_path<ChargeNode>(nodes, branch, [&](std::size_t depth, std::size_t index) {
    return totals[index] >= premise_at_depth(premise, shift, depth);
  });
}

}  // namespace quorvatrine::charges
