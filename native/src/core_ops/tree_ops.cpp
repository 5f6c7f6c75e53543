/*
 * Evaluates a cost tree and backs the result with a list of node indices that proves on which side
 * of the limit it falls. The nodes are parsed first, then the root value is computed, then a cover
 * is sought, and a path only if there is no cover. Either witness must pass its own check before
 * it is answered. The calls share one set of buffers, each with an entry per node.
 */
#include "core_ops/tree_ops.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core_ops/readers.hpp"
#include "rational.hpp"
#include "tree.hpp"
#include "tree_construct.hpp"

namespace quorvatrine::core_ops {
namespace {

constexpr std::size_t MAX_NODES = 1023;
// Children are named by position in the node list, so the last possible index is 1022.
constexpr std::uint64_t MAX_CHILD_INDEX = MAX_NODES - 1;
constexpr std::uint64_t MAX_DELAY = 1023;

// [cost] is a leaf with that value, [cost, left, right] a fork. Whether the
// links form a tree is left to the library.
Result<tree::Node, OperationError> read_node(const json::Value& value) {
  const json::Array* entries = QUORVATRINE_TRY(expect_list(value, 3));
  // The cap of 3 above still lets through an empty list and a pair; both are refused here.
  if (entries->size() != 1 && entries->size() != 3) return message_failure("expected [cost] or [cost, left, right]");
  Rational cost = QUORVATRINE_TRY(parse_narrow_rational((*entries)[0]));
  if (entries->size() == 1) return tree::Node::leaf(cost);
  // The bound is that of the longest permitted list, not of this one: among three nodes, a child
  // index of 5 still passes here.
  std::uint64_t left = QUORVATRINE_TRY(parse_bounded_nonnegative((*entries)[1], MAX_CHILD_INDEX));
  std::uint64_t right = QUORVATRINE_TRY(parse_bounded_nonnegative((*entries)[2], MAX_CHILD_INDEX));
  return tree::Node::fork(cost, static_cast<std::size_t>(left), static_cast<std::size_t>(right));
}

// "verified" is written as a constant, so call this only after the witness has passed its check.
json::Value witness_answer(Rational value, const char* kind, std::span<const std::size_t> indices) {
  return json::Value(json::Object{
      {"indices", index_list(indices)},
      {"kind", std::string(kind)},
      {"value", narrow_rational_text(value)},
      {"verified", true},
  });
}

}  // namespace

OperationResult tree(const json::Object& arguments) {
  std::vector<tree::Node> nodes =
      QUORVATRINE_TRY(parse_list<tree::Node>(arguments.get("nodes"), MAX_NODES, read_node));
  Rational limit = QUORVATRINE_TRY(parse_narrow_rational(arguments.get("limit")));
  std::uint64_t delay_argument = QUORVATRINE_TRY(parse_bounded_nonnegative(arguments.get("delay"), MAX_DELAY));
  const auto delay = static_cast<std::size_t>(delay_argument);

  std::vector<std::size_t> depths(nodes.size()), out(nodes.size());
  std::vector<Rational> values(nodes.size());
  Rational root = QUORVATRINE_TRY(tree::value(nodes, delay, depths, values));

  std::optional<std::size_t> cover =
      QUORVATRINE_TRY(tree_construct::stopping_cover_into(nodes, limit, delay, depths, out));
  if (cover) {
    // The optional holds how many entries at the front of out were filled. The view borrows out,
    // so out must stay unchanged until the answer is built.
    std::span<const std::size_t> indices = std::span<const std::size_t>(out).first(*cover);
    bool valid = QUORVATRINE_TRY(tree_construct::check_stopping_cover(nodes, limit, delay, indices, depths));
    if (!valid) return message_failure(CHECK_FAILED);
    return witness_answer(root, "cover", indices);
  }
  std::optional<std::size_t> path = QUORVATRINE_TRY(tree::high_path_into(nodes, limit, delay, depths, values, out));
  // With neither a cover nor a path there is nothing to prove the verdict, so the request fails
  // even though the root value is known.
  if (!path) return message_failure("missing path above threshold");
  std::span<const std::size_t> indices = std::span<const std::size_t>(out).first(*path);
  bool valid = QUORVATRINE_TRY(tree::check_high_path(nodes, limit, delay, indices, depths));
  if (!valid) return message_failure(CHECK_FAILED);
  return witness_answer(root, "high_path", indices);
}

}  // namespace quorvatrine::core_ops
