// Charge branches: in a finite binary tree whose leaves carry signed integer
// charges, a root-to-leaf path along which every node's subtree total stays
// at least a premise halved at each step down, ceil(premise / 2^(shift + k))
// at depth k. If the root meets it, the greedy walk into the heavier child
// keeps meeting it all the way down: of two summands, the bigger one is
// never below half of their total.
//
// Links follow the cost-tree rules and are validated, descended and walked
// by the same code (tree.hpp). Scratch and totals are the caller's,
// exactly one entry per node; a wrong length is Tree(DimensionMismatch)
// before anything is written. Pure, allocates nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "error.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "tree.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(ChargeNode, Leaf, Fork);
QUORVATRINE_ENUM(ChargeError, Tree, TotalOverflow, InitialPremise);
}  // namespace kinds

namespace charges {

// The children of a charge fork.
struct ChargeFork {
  std::size_t left = 0;
  std::size_t right = 0;
  auto fields() const { return std::tuple(debug::field("left", left), debug::field("right", right)); }
  friend constexpr bool operator==(const ChargeFork&, const ChargeFork&) = default;
};

// A Leaf with its charge, or a Fork.
class ChargeNode : public errors::Variant<kinds::ChargeNode, errors::Wraps<i128>, ChargeFork> {
 public:
  using Kind = kinds::ChargeNode;
  using Variant::Variant;

  static ChargeNode leaf(i128 charge) { return make<ChargeNode, Kind::Leaf>(errors::Wraps<i128>{charge}); }
  static ChargeNode fork(std::size_t left, std::size_t right) {
    return make<ChargeNode, Kind::Fork>(ChargeFork{left, right});
  }

  bool is_leaf() const { return kind() == Kind::Leaf; }
  i128 charge() const { return inner<Kind::Leaf>(); }

  friend std::optional<tree::Links> fork_links(const ChargeNode& node) {
    if (node.is_leaf()) return std::nullopt;
    const ChargeFork& fork = node.get<Kind::Fork>();
    return tree::Links{fork.left, fork.right};
  }

  friend bool operator==(const ChargeNode&, const ChargeNode&) = default;
};

// The error of charge branches. It has no texts of its own: its message is
// its debug text ("Tree(InvalidDomain)", "TotalOverflow", "InitialPremise").
class ChargeError : public errors::Variant<kinds::ChargeError, errors::Wraps<Error>, errors::None, errors::None> {
 public:
  using Kind = kinds::ChargeError;
  using Variant::Variant;

  static ChargeError tree(Error error) { return make<ChargeError, Kind::Tree>(errors::Wraps<Error>{error}); }
  static ChargeError total_overflow() { return make<ChargeError, Kind::TotalOverflow>(); }
  static ChargeError initial_premise() { return make<ChargeError, Kind::InitialPremise>(); }

  // The wrapped error of Tree.
  Error tree_error() const { return inner<Kind::Tree>(); }

  std::string message() const { return debug_text(*this); }

  friend bool operator==(const ChargeError&, const ChargeError&) = default;
};

// ceil(premise / 2^k) by shifts: the premise for k = 0, 1 or 0 (by the
// premise's sign) once 2^k exceeds its magnitude. Never fails.
i128 scaled_premise(i128 premise, std::size_t k);

// Every node's subtree total into totals (checked sums, TotalOverflow) after
// the links are validated into scratch (Tree wrapping the link errors).
Result<void, ChargeError> subtree_totals_into(std::span<const ChargeNode> nodes, std::span<std::size_t> scratch,
                                              std::span<i128> totals);

// The greedy branch (the child with the larger total, ties left) written to
// the front of out, and its length. InitialPremise when the root misses the
// premise; Tree(DimensionMismatch) when out is shorter than the branch (out
// untouched, scratch holds the branch at its front).
// `scratch` and `out` must not overlap.
Result<std::size_t, ChargeError> charge_branch_into(std::span<const ChargeNode> nodes, i128 premise, std::size_t shift,
                                                    std::span<std::size_t> scratch, std::span<i128> totals,
                                                    std::span<std::size_t> out);

// Whether branch starts at the root, steps from each fork to one of its
// children, ends at the first leaf, and every node on it meets the premise at
// its depth. Errors only for the lengths, the links and the totals.
// `scratch` must not overlap `branch`.
Result<bool, ChargeError> check_charge_branch(std::span<const ChargeNode> nodes, i128 premise, std::size_t shift,
                                              std::span<const std::size_t> branch, std::span<std::size_t> scratch,
                                              std::span<i128> totals);

}  // namespace charges
}  // namespace quorvatrine
