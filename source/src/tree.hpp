// Finite cost trees: a walker descends from the root; at an eligible fork it
// may stop and pay the fork's cost, else it goes on to the worse (larger
// valued) child; a leaf always stops and pays its value. A node's value is
// the least payment the walker can guarantee from there.
//
// A tree is a slice of nodes rooted at node 0. A fork's children have larger
// indices than the fork, every node but the root is the child of exactly one
// fork, a fork's two children are distinct, and all nodes are reachable, so
// ascending indices run top down and descending ones bottom up. Validating
// links, descending greedily and walking a path are written once, for any
// leaf-or-fork node type.
//
// Comparisons of Rational values are exact cross products in 128 bits, so no
// entry here fails from arithmetic. Depth, value and scratch slices are the
// caller's, exactly one entry per node; a wrong length is DimensionMismatch
// before anything is written.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "error.hpp"
#include "rational.hpp"
#include "support/error_kit.hpp"
#include "support/fault.hpp"
#include "support/result.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(TreeNode, Leaf, Fork);
}  // namespace kinds

namespace tree {

// Marks a node no fork has named yet during validation, and a blocked node
// during the cover construction.
inline constexpr std::size_t UNVISITED = SIZE_MAX;

// The two children of a fork.
struct Links {
  std::size_t left = 0;
  std::size_t right = 0;
  friend constexpr bool operator==(Links, Links) = default;
};

// A node type of leaf-or-fork shape: fork_links(node) answers a fork's
// children and nothing for a leaf.
template <class N>
concept LeafOrFork = requires(const N& node) {
  { fork_links(node) } -> std::same_as<std::optional<Links>>;
};

// The fields of a fork: the cost of stopping there and its children.
struct ForkNode {
  Rational cost;
  std::size_t left = 0;
  std::size_t right = 0;
  auto fields() const {
    return std::tuple(debug::field("cost", cost), debug::field("left", left), debug::field("right", right));
  }
  friend constexpr bool operator==(const ForkNode&, const ForkNode&) = default;
};

// A Leaf with its value, or a Fork.
class Node : public errors::Variant<kinds::TreeNode, errors::Wraps<Rational>, ForkNode> {
 public:
  using Kind = kinds::TreeNode;
  using Variant::Variant;

  static Node leaf(Rational value) { return make<Node, Kind::Leaf>(errors::Wraps<Rational>{value}); }
  static Node fork(Rational cost, std::size_t left, std::size_t right) {
    return make<Node, Kind::Fork>(ForkNode{cost, left, right});
  }

  bool is_leaf() const { return kind() == Kind::Leaf; }
  // A leaf's value or a fork's cost: what stopping here pays.
  Rational payment() const { return is_leaf() ? inner<Kind::Leaf>() : get<Kind::Fork>().cost; }

  friend std::optional<Links> fork_links(const Node& node) {
    if (node.is_leaf()) return std::nullopt;
    const ForkNode& fork = node.get<Kind::Fork>();
    return Links{fork.left, fork.right};
  }

  friend bool operator==(const Node&, const Node&) = default;
};

// Checks the link rules and writes every node's depth (root 0). DimensionMismatch
// for a depths length unlike the node count, InvalidDomain for no nodes or a
// broken link, Overflow for a depth that would reach UNVISITED. A fork's left
// child is marked before its right is checked, so equal children fail on the
// right. After a failure depths hold the partial state.
template <LeafOrFork N>
Result<void, Error> validate_links(std::span<const N> nodes, std::span<std::size_t> depths) {
  if (depths.size() != nodes.size()) return fail(Error::DimensionMismatch);
  if (nodes.empty()) return fail(Error::InvalidDomain);
  std::fill(depths.begin(), depths.end(), UNVISITED);
  depths[0] = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (depths[i] == UNVISITED) return fail(Error::InvalidDomain);
    std::optional<Links> links = fork_links(nodes[i]);
    if (!links) continue;
    const std::size_t child_depth = depths[i] + 1;  // depths[i] < UNVISITED
    if (child_depth == UNVISITED) return fail(Error::Overflow);
    for (std::size_t child : {links->left, links->right}) {
      if (child <= i || child >= nodes.size() || depths[child] != UNVISITED) return fail(Error::InvalidDomain);
      depths[child] = child_depth;
    }
  }
  return {};
}

// The path from the root of a valid tree that steps to the right child
// exactly where right_is_larger(left, right) holds (ties go left), written to
// the front of `path`; answers its length. Indices increase along it, so a
// path slice of one entry per node always holds it.
template <LeafOrFork N, class RightLarger>
std::size_t greedy_descent(std::span<const N> nodes, std::span<std::size_t> path, RightLarger right_is_larger) {
  ensure(path.size() >= nodes.size() && !nodes.empty(), "descent path buffer shorter than the tree");
  std::size_t length = 0;
  std::size_t current = 0;
  for (;;) {
    ensure(length < path.size() && current < nodes.size(), "descent left the valid tree");
    path[length++] = current;
    std::optional<Links> links = fork_links(nodes[current]);
    if (!links) return length;
    current = right_is_larger(links->left, links->right) ? links->right : links->left;
  }
}

// Whether `path` of a valid tree starts at the root, steps from each fork to
// one of its children, ends at the first leaf it reaches, and
// meets(position, index) holds at every node on it.
template <LeafOrFork N, class Meets>
bool walk_path(std::span<const N> nodes, std::span<const std::size_t> path, Meets meets) {
  if (path.empty() || path[0] != 0 || nodes.empty()) return false;
  for (std::size_t j = 0; j < path.size(); ++j) {
    const std::size_t index = path[j];
    if (!meets(j, index)) return false;
    std::optional<Links> links = fork_links(nodes[index]);
    if (j + 1 == path.size()) return !links;
    if (!links) return false;
    if (path[j + 1] != links->left && path[j + 1] != links->right) return false;
  }
  return false;  // unreachable: the loop answers at the last position
}

// Checks the links into depths.
Result<void, Error> validate(std::span<const Node> nodes, std::span<std::size_t> depths);

// The root's value at `delay`; depths and values hold every node's depth and value.
Result<Rational, Error> value(std::span<const Node> nodes, std::size_t delay, std::span<std::size_t> depths,
                              std::span<Rational> values);

// Whether the root's value is at most `limit`.
Result<bool, Error> can_cover(std::span<const Node> nodes, Rational limit, std::size_t delay,
                              std::span<std::size_t> depths, std::span<Rational> values);

// Whether the root's value exceeds `limit`.
Result<bool, Error> has_high_path(std::span<const Node> nodes, Rational limit, std::size_t delay,
                                  std::span<std::size_t> depths, std::span<Rational> values);

// The greedy high path (the larger-valued child at each fork, ties left)
// written to the front of out, and its length; nothing when the root's value
// is at most `limit`. depths serve as the path buffer. DimensionMismatch when
// out is shorter than the path (out untouched).
// `depths` and `out` must not overlap.
Result<std::optional<std::size_t>, Error> high_path_into(std::span<const Node> nodes, Rational limit,
                                                         std::size_t delay, std::span<std::size_t> depths,
                                                         std::span<Rational> values, std::span<std::size_t> out);

// Whether `path` is a root-to-leaf path whose leaf value and whose forks'
// costs at depth at least `delay` all exceed `limit`. Errors only for the
// scratch length and the tree's links.
// `scratch` must not overlap `path`.
Result<bool, Error> check_high_path(std::span<const Node> nodes, Rational limit, std::size_t delay,
                                    std::span<const std::size_t> path, std::span<std::size_t> scratch);

}  // namespace tree
}  // namespace quorvatrine
