// Stopping covers of finite cost trees: the topmost cover within a limit,
// built top down, and an independent check of any proposed cover.
//
// A cover is a set of eligible nodes (leaves, and forks of depth at least
// `delay`) whose payments are at most the limit, none below another, that
// every root-to-leaf path meets. One exists exactly when the root's value at
// that delay is at most the limit (tree::can_cover).
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "error.hpp"
#include "rational.hpp"
#include "support/result.hpp"
#include "tree.hpp"

namespace quorvatrine::tree_construct {

// The topmost cover: a node is chosen when it is eligible, within the limit
// and no ancestor was chosen. Its indices go to the front of out in
// ascending order and the count is answered; nothing when an open leaf
// exceeds the limit (out untouched). scratch needs one entry per node;
// DimensionMismatch when out is shorter than the cover (out untouched).
// `scratch` and `out` must not overlap.
Result<std::optional<std::size_t>, Error> stopping_cover_into(std::span<const tree::Node> nodes, Rational limit,
                                                              std::size_t delay, std::span<std::size_t> scratch,
                                                              std::span<std::size_t> out);

// Whether `cover`, in any order, is a stopping cover. Errors only for the
// scratch length and the tree's links.
// `scratch` must not overlap `cover`.
Result<bool, Error> check_stopping_cover(std::span<const tree::Node> nodes, Rational limit, std::size_t delay,
                                         std::span<const std::size_t> cover, std::span<std::size_t> scratch);

}  // namespace quorvatrine::tree_construct
