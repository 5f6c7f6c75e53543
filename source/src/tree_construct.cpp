#include "tree_construct.hpp"

#include <cstdint>

namespace quorvatrine::tree_construct {
namespace {

using tree::Links;
using tree::UNVISITED;

// Scratch marks of the cover construction after a node is decided.
constexpr std::size_t NOT_CHOSEN = 0;
constexpr std::size_t CHOSEN = 1;

// Subtree states of the cover check.
enum class Covered : std::uint8_t { None, Partly, Fully };

}  // namespace

Result<std::optional<std::size_t>, Error> stopping_cover_into(std::span<const tree::Node> nodes, Rational limit,
                                                              std::size_t delay, std::span<std::size_t> scratch,
                                                              std::span<std::size_t> out) {
  QUORVATRINE_TRY(tree::validate_links(nodes, scratch));
  std::size_t count = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const tree::Node& node = nodes[i];
    std::optional<Links> links = fork_links(node);
    const bool blocked = scratch[i] == UNVISITED;  // an ancestor was chosen
    bool chosen = false;
    if (!links) {
      if (!blocked && node.payment() > limit) return std::optional<std::size_t>();
      chosen = !blocked;
    } else {
      chosen = !blocked && scratch[i] >= delay && node.payment() <= limit;
      if (blocked || chosen) scratch[links->left] = scratch[links->right] = UNVISITED;
    }
    scratch[i] = chosen ? CHOSEN : NOT_CHOSEN;
    count += chosen;
  }
  if (count > out.size()) return fail(Error::DimensionMismatch);
  std::size_t written = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (scratch[i] == CHOSEN) out[written++] = i;
  }
  return std::optional<std::size_t>(count);
}

Result<bool, Error> check_stopping_cover(std::span<const tree::Node> nodes, Rational limit, std::size_t delay,
                                         std::span<const std::size_t> cover, std::span<std::size_t> scratch) {
  QUORVATRINE_TRY(tree::validate_links(nodes, scratch));
  if (cover.size() > nodes.size()) return false;
  for (std::size_t c : cover) {
    if (c >= nodes.size() || scratch[c] == UNVISITED) return false;
    const tree::Node& node = nodes[c];
    if (!node.is_leaf() && scratch[c] < delay) return false;
    if (node.payment() > limit) return false;
    scratch[c] = UNVISITED;  // chosen
  }
  // Bottom up; a node's state overwrites its scratch entry once its own
  // chosen mark has been read, and its children are always read first.
  for (std::size_t i = nodes.size(); i-- > 0;) {
    const bool chosen = scratch[i] == UNVISITED;
    std::optional<Links> links = fork_links(nodes[i]);
    Covered state = chosen ? Covered::Fully : Covered::None;
    if (links) {
      const auto a = static_cast<Covered>(scratch[links->left]);
      const auto b = static_cast<Covered>(scratch[links->right]);
      if (a != Covered::None || b != Covered::None) {
        if (chosen) return false;  // a chosen node with a chosen node below it
        state = a == Covered::Fully && b == Covered::Fully ? Covered::Fully : Covered::Partly;
      }
    }
    scratch[i] = static_cast<std::size_t>(state);
  }
  return static_cast<Covered>(scratch[0]) == Covered::Fully;
}

}  // namespace quorvatrine::tree_construct
