/*
 * Evaluates a tree stored as a flat array of nodes from the leaves up, and compares the root's
 * value with a limit. The two yes/no queries and the path search all start from value, which fills
 * the caller's depths and values buffers. The path search then descends by those values, while
 * check_high_path tests a given path from the payments alone.
 */
#include "tree.hpp"

#include <algorithm>

namespace quorvatrine::tree {

Result<void, Error> validate(std::span<const Node> nodes, std::span<std::size_t> depths) {
  return validate_links(nodes, depths);
}

Result<Rational, Error> value(std::span<const Node> nodes, std::size_t delay, std::span<std::size_t> depths,
                              std::span<Rational> values) {
  if (depths.size() != nodes.size() || values.size() != nodes.size()) return fail(Error::DimensionMismatch);
  QUORVATRINE_TRY(validate_links(nodes, depths));
  // Children must be settled before their fork, so this backward sweep relies on child indices
  // being larger than the parent's.
  for (std::size_t i = nodes.size(); i-- > 0;) {
    const Node& node = nodes[i];
    std::optional<Links> links = fork_links(node);
    if (!links) {
      values[i] = node.payment();
      continue;
    }
    // Ties take the right child and the cost: the same number either way.
    Rational worse = values[links->left] > values[links->right] ? values[links->left] : values[links->right];
    // A fork may use its own payment only from depth delay on. A root paying 3 over leaves paying
    // 5 and 2 is worth 3 with delay 0, but 5 with delay 1.
    if (depths[i] >= delay && node.payment() <= worse) worse = node.payment();
    values[i] = worse;
  }
  return values[0];
}

Result<bool, Error> can_cover(std::span<const Node> nodes, Rational limit, std::size_t delay,
                              std::span<std::size_t> depths, std::span<Rational> values) {
  Rational root = QUORVATRINE_TRY(value(nodes, delay, depths, values));
  return root <= limit;
}

// The exact opposite of can_cover: a root equal to the limit is covered and has no high path.
Result<bool, Error> has_high_path(std::span<const Node> nodes, Rational limit, std::size_t delay,
                                  std::span<std::size_t> depths, std::span<Rational> values) {
  Rational root = QUORVATRINE_TRY(value(nodes, delay, depths, values));
  return root > limit;
}

Result<std::optional<std::size_t>, Error> high_path_into(std::span<const Node> nodes, Rational limit,
                                                         std::size_t delay, std::span<std::size_t> depths,
                                                         std::span<Rational> values, std::span<std::size_t> out) {
  Rational root = QUORVATRINE_TRY(value(nodes, delay, depths, values));
  if (root <= limit) return std::optional<std::size_t>();
  std::span<const Rational> settled = values;
  // A fork worth more than the limit has a larger child that is too, so following larger values
  // stays above it. The depths are no longer needed and their buffer receives the path.
  const std::size_t length = greedy_descent(
      nodes, depths, [&](std::size_t left, std::size_t right) { return settled[right] > settled[left]; });
  // Tested before copying, so a short out is left untouched.
  if (length > out.size()) return fail(Error::DimensionMismatch);
  std::copy_n(depths.begin(), length, out.begin());
  return std::optional<std::size_t>(length);
}

Result<bool, Error> check_high_path(std::span<const Node> nodes, Rational limit, std::size_t delay,
                                    std::span<const std::size_t> path, std::span<std::size_t> scratch) {
  QUORVATRINE_TRY(validate_links(nodes, scratch));
  // Position j on a root path is depth j.
  return walk_path(nodes, path, [&](std::size_t depth, std::size_t index) {
    const Node& node = nodes[index];
    // Forks above the delay pass whatever they pay, but a leaf must exceed the limit at any depth,
    // just as value counts it.
    return (!node.is_leaf() && depth < delay) || node.payment() > limit;
  });
}

}  // namespace quorvatrine::tree
