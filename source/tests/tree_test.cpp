/*
 * Exercises trees stored as node arrays, where a fork may be stopped at its own payment once its
 * depth reaches a delay, and a leaf at any depth. The value of a tree is a leaf's payment, or the
 * worse child's value, lowered to the fork's payment where stopping is allowed. When the value is
 * at most a limit, a cover of stopping nodes exists; otherwise a root-to-leaf path exists on which
 * no node can stop within the limit. Hand-made trees pin verdicts, witnesses and errors, and
 * BruteForce recomputes the same answers from the definitions for random trees.
 */
#include "tree.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "exact.hpp"
#include "tree_construct.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;
using tree::Node;

using Nodes = std::vector<Node>;
using Indices = std::vector<std::size_t>;

// Root fork of cost 2 over the leaves 1 and 3.
const Nodes SMALL{Node::fork(q64(2), 1, 2), Node::leaf(q64(1)), Node::leaf(q64(3))};

// The result has two layers: an error, which fails the test here, and an empty optional, which
// means that no cover exists. The plain EXPECT is needed because gtest's ASSERT macros return void
// and cannot be used in a function with a result. On success the first count entries of out are
// the cover.
std::optional<Indices> cover_of(const Nodes& nodes, Rational limit, std::size_t delay) {
  Indices scratch(nodes.size()), out(nodes.size());
  auto count = tree_construct::stopping_cover_into(nodes, limit, delay, scratch, out);
  EXPECT_TRUE(count.ok());
  if (!count.ok() || !*count) return std::nullopt;
  out.resize(**count);
  return out;
}

// Same two-layer reading as cover_of, with a values buffer added because the path search also
// fills in subtree values.
std::optional<Indices> high_path_of(const Nodes& nodes, Rational limit, std::size_t delay) {
  Indices depths(nodes.size()), out(nodes.size());
  std::vector<Rational> values(nodes.size());
  auto length = tree::high_path_into(nodes, limit, delay, depths, values, out);
  EXPECT_TRUE(length.ok());
  if (!length.ok() || !*length) return std::nullopt;
  out.resize(**length);
  return out;
}

bool cover_accepted(const Nodes& nodes, Rational limit, std::size_t delay, const Indices& cover) {
  Indices scratch(nodes.size());
  return tree_construct::check_stopping_cover(nodes, limit, delay, cover, scratch).value();
}

bool path_accepted(const Nodes& nodes, Rational limit, std::size_t delay, const Indices& path) {
  Indices scratch(nodes.size());
  return tree::check_high_path(nodes, limit, delay, path, scratch).value();
}

TEST(Tree, ThreeNodeValuesAndVerdicts) {
  Indices depths(3);
  std::vector<Rational> values(3);
  ASSERT_TRUE(tree::validate(SMALL, depths));
  EXPECT_EQ(depths, (Indices{0, 1, 1}));
  // With delay 0 the root may stop, so its value is min(2, max(1, 3)) = 2. With delay 1 it may
  // not, and the value is max(1, 3) = 3.
  EXPECT_EQ(*tree::value(SMALL, 0, depths, values), q64(2));
  EXPECT_EQ(values, (std::vector<Rational>{q64(2), q64(1), q64(3)}));
  EXPECT_EQ(*tree::value(SMALL, 1, depths, values), q64(3));

  // A limit equal to the value still counts as covered, so can_cover holds at 2 and has_high_path,
  // its exact opposite, does not.
  EXPECT_TRUE(*tree::can_cover(SMALL, q64(2), 0, depths, values));
  EXPECT_FALSE(*tree::has_high_path(SMALL, q64(2), 0, depths, values));
  EXPECT_FALSE(*tree::can_cover(SMALL, q64(2), 1, depths, values));
  EXPECT_TRUE(*tree::has_high_path(SMALL, q64(2), 1, depths, values));
}

TEST(Tree, ThreeNodeWitnesses) {
  EXPECT_EQ(cover_of(SMALL, q64(2), 0), (Indices{0}));
  EXPECT_EQ(high_path_of(SMALL, q64(2), 0), std::nullopt);
  EXPECT_EQ(cover_of(SMALL, q64(2), 1), std::nullopt);  // the open leaf 2 exceeds the limit
  EXPECT_EQ(high_path_of(SMALL, q64(2), 1), (Indices{0, 2}));

  struct Case {
    Indices witness;
    bool accepted;
  };
  // Node 2 pays 3, above the limit; {0, 1} holds a node together with its ancestor; {0, 0} repeats
  // a node; the empty list leaves both leaves unmet.
  for (const Case& c : std::vector<Case>{{{0}, true}, {{1, 2}, false}, {{0, 1}, false}, {{0, 0}, false}, {{}, false}}) {
    EXPECT_EQ(cover_accepted(SMALL, q64(2), 0, c.witness), c.accepted) << ::testing::PrintToString(c.witness);
  }
  // The root at depth 0 cannot stop under delay 1, so {0, 2} is high because leaf 2 pays 3. Leaf 1
  // pays only 1; {0} stops short of a leaf, {2} does not start at the root, and {0, 2, 1} runs on
  // past a leaf.
  const std::vector<Case> paths{{{0, 2}, true}, {{0, 1}, false}, {{0}, false}, {{2}, false}, {{0, 2, 1}, false}};
  for (const Case& c : paths) {
    EXPECT_EQ(path_accepted(SMALL, q64(2), 1, c.witness), c.accepted) << ::testing::PrintToString(c.witness);
  }
  // A leaf cover below a root that may not stop; a cover longer than the tree.
  EXPECT_TRUE(cover_accepted(SMALL, q64(3), 1, {2, 1}));
  // The root's payment 2 is within the limit 3, so it is the delay that rules it out.
  EXPECT_FALSE(cover_accepted(SMALL, q64(3), 1, {0}));
  EXPECT_FALSE(cover_accepted(SMALL, q64(3), 1, {1, 2, 7, 7}));
  EXPECT_FALSE(cover_accepted(SMALL, q64(3), 1, {1, 5}));
}

TEST(Tree, LinkRules) {
  const Rational one = q64(1);
  // A valid array is not empty, and its forks name two different children, both in range and after
  // their parent, so that each node except the root is named exactly once.
  const std::vector<Nodes> invalid{
      {},
      {Node::fork(one, 1, 1), Node::leaf(one), Node::leaf(one)},                  // equal children
      {Node::fork(one, 1, 2), Node::fork(one, 0, 2), Node::leaf(one)},            // child not after its parent
      {Node::fork(one, 1, 3), Node::leaf(one), Node::leaf(one)},                  // child out of range
      {Node::leaf(one), Node::leaf(one)},                                         // never named
      {Node::fork(one, 1, 2), Node::fork(one, 2, 3), Node::leaf(one), Node::leaf(one)},  // named twice
  };
  // The buffers match each array's length, so the error can come only from the links.
  for (const Nodes& nodes : invalid) {
    Indices depths(nodes.size()), out(nodes.size());
    std::vector<Rational> values(nodes.size());
    EXPECT_EQ(tree::validate(nodes, depths).error(), Error::InvalidDomain);
    EXPECT_EQ(tree::value(nodes, 0, depths, values).error(), Error::InvalidDomain);
    EXPECT_EQ(tree_construct::stopping_cover_into(nodes, one, 0, depths, out).error(), Error::InvalidDomain);
    EXPECT_EQ(tree::check_high_path(nodes, one, 0, Indices{0}, depths).error(), Error::InvalidDomain);
  }
  // Equal children fail on the right child, after the left was marked.
  Indices depths(3);
  EXPECT_FALSE(tree::validate(invalid[1], depths));
  // The buffer started out as zeros, so validate itself must have written UNVISITED before it
  // marked nodes.
  EXPECT_EQ(depths, (Indices{0, 1, tree::UNVISITED}));
}

TEST(Tree, SliceLengths) {
  Indices short_depths(2), depths(3), none;
  std::vector<Rational> values(3), short_values(2);
  EXPECT_EQ(tree::validate(SMALL, short_depths).error(), Error::DimensionMismatch);
  EXPECT_EQ(tree::value(SMALL, 0, depths, short_values).error(), Error::DimensionMismatch);
  EXPECT_EQ(tree::value(SMALL, 0, short_depths, values).error(), Error::DimensionMismatch);
  // With an empty buffer for an empty tree the lengths agree, so the tree itself is what is
  // refused.
  EXPECT_EQ(tree::validate(Nodes{}, none).error(), Error::InvalidDomain);
  // Too short an out fails for a witness that exists and is untouched; no
  // witness is no error.
  Indices out(1, 99);
  EXPECT_EQ(tree_construct::stopping_cover_into(SMALL, q64(2), 0, depths, none).error(), Error::DimensionMismatch);
  EXPECT_EQ(*tree_construct::stopping_cover_into(SMALL, q64(2), 1, depths, none), std::nullopt);
  EXPECT_EQ(tree::high_path_into(SMALL, q64(2), 1, depths, values, out).error(), Error::DimensionMismatch);
  // The value 99 is a sentinel: it shows that the search wrote nothing before it found out too
  // short for the two entries of {0, 2}.
  EXPECT_EQ(out, (Indices{99}));
  EXPECT_EQ(*tree::high_path_into(SMALL, q64(2), 0, depths, values, none), std::nullopt);
  EXPECT_EQ(tree_construct::check_stopping_cover(SMALL, q64(2), 0, Indices{0}, short_depths).error(),
            Error::DimensionMismatch);
}

TEST(Tree, SingleLeafAndTies) {
  const Nodes leaf{Node::leaf(q64(-1, 2))};
  // A leaf may stop whatever the delay, so delay 7 changes nothing for a lone leaf at depth 0.
  for (std::size_t delay : {std::size_t{0}, std::size_t{7}}) {
    Indices depths(1);
    std::vector<Rational> values(1);
    EXPECT_EQ(*tree::value(leaf, delay, depths, values), q64(-1, 2));
    EXPECT_EQ(cover_of(leaf, q64(-1, 2), delay), (Indices{0}));
    EXPECT_EQ(high_path_of(leaf, q64(-1), delay), (Indices{0}));
  }
  const Nodes tie{Node::fork(q64(5), 1, 2), Node::leaf(q64(3)), Node::leaf(q64(3))};
  // Both leaves pay 3, above the limit, so either path would do; the expected answer fixes the
  // left child as the choice on a tie.
  EXPECT_EQ(high_path_of(tie, q64(2), 1), (Indices{0, 1}));
}

// An independent account of a tree: parents and depths found by scanning the
// forks, values by recursion, and witnesses judged straight from their
// definitions.
struct BruteForce {
  // Held by reference, so the node array must outlive this object.
  const Nodes& nodes;
  Rational limit;
  std::size_t delay;
  std::vector<std::size_t> parent;
  std::vector<std::size_t> depth;

  BruteForce(const Nodes& tree_nodes, Rational tree_limit, std::size_t tree_delay)
      : nodes(tree_nodes), limit(tree_limit), delay(tree_delay), parent(nodes.size(), tree::UNVISITED),
        depth(nodes.size(), 0) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (auto links = fork_links(nodes[i])) parent[links->left] = parent[links->right] = i;
    }
    // One ascending pass is enough because a parent comes before its children. The tree must be
    // valid: a node that no fork names would index depth with UNVISITED.
    for (std::size_t i = 1; i < nodes.size(); ++i) depth[i] = depth[parent[i]] + 1;
  }

  bool eligible(std::size_t i) const { return nodes[i].is_leaf() || depth[i] >= delay; }
  bool stoppable(std::size_t i) const { return eligible(i) && nodes[i].payment() <= limit; }

  // Plain recursion from the definition, with no stored values, so it shares no bookkeeping with
  // the library's version.
  Rational value_of(std::size_t i) const {
    auto links = fork_links(nodes[i]);
    if (!links) return nodes[i].payment();
    Rational worse = std::max(value_of(links->left), value_of(links->right));
    return eligible(i) ? std::min(worse, nodes[i].payment()) : worse;
  }

  // The root-to-leaf path of every leaf, via the parents.
  std::vector<Indices> leaf_paths() const {
    std::vector<Indices> paths;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (!nodes[i].is_leaf()) continue;
      Indices path;
      for (std::size_t at = i; at != tree::UNVISITED; at = parent[at]) path.insert(path.begin(), at);
      paths.push_back(path);
    }
    return paths;
  }

  // Judges payments alone and takes for granted that the path runs from the root to a leaf, as
  // leaf_paths produces them.
  bool is_high(const Indices& path) const {
    for (std::size_t at : path) {
      if (eligible(at) && nodes[at].payment() <= limit) return false;
    }
    return true;
  }

  // A cover needs three things: its nodes can stop, none is an ancestor of another, and every
  // root-to-leaf path meets one. An empty choice fails on the last, since a tree has at least one
  // leaf.
  bool is_cover(const std::vector<bool>& chosen) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (!chosen[i]) continue;
      if (!stoppable(i)) return false;
      for (std::size_t at = parent[i]; at != tree::UNVISITED; at = parent[at]) {
        if (chosen[at]) return false;
      }
    }
    for (const Indices& path : leaf_paths()) {
      bool met = false;
      for (std::size_t at : path) met = met || chosen[at];
      if (!met) return false;
    }
    return true;
  }

  // Every stoppable node without a stoppable ancestor.
  Indices topmost() const {
    // Nodes come out in ascending index order, and the tests compare that order exactly. The
    // result is a cover only when one exists; otherwise some leaf path stays unmet.
    Indices chosen;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      bool free = stoppable(i);
      for (std::size_t at = parent[i]; free && at != tree::UNVISITED; at = parent[at]) free = !stoppable(at);
      if (free) chosen.push_back(i);
    }
    return chosen;
  }
};

// A random valid tree: leaves are split in turn, children numbered as made.
Nodes random_tree(std::mt19937_64& random, std::size_t forks) {
  std::uniform_int_distribution<std::int64_t> numerator(-4, 4), denominator(1, 3);
  auto draw = [&] { return q64(numerator(random), denominator(random)); };
  // Links are collected first and nodes built at the end, because a slot begins as a leaf and may
  // become a fork later.
  struct Slot {
    bool fork = false;
    std::size_t left = 0, right = 0;
  };
  std::vector<Slot> shape(1);
  std::vector<std::size_t> leaves{0};
  // Each split uses up one leaf and adds two, so the tree ends with 2·forks + 1 nodes.
  for (std::size_t k = 0; k < forks; ++k) {
    std::size_t pick = std::uniform_int_distribution<std::size_t>(0, leaves.size() - 1)(random);
    std::size_t at = leaves[pick];
    leaves.erase(leaves.begin() + static_cast<std::ptrdiff_t>(pick));
    std::size_t a = shape.size(), b = a + 1;
    // The new indices both lie after the split node, which keeps the tree valid in either order.
    // Swapping lets the left child have the higher number.
    if (random() % 2) std::swap(a, b);
    shape[at] = {true, a, b};
    shape.resize(shape.size() + 2);
    leaves.push_back(a);
    leaves.push_back(b);
  }
  Nodes nodes;
  for (const Slot& slot : shape) {
    nodes.push_back(slot.fork ? Node::fork(draw(), slot.left, slot.right) : Node::leaf(draw()));
  }
  return nodes;
}

TEST(Tree, RandomTreesAgreeWithBruteForce) {
  std::mt19937_64 random(117);
  for (int round = 0; round < 300; ++round) {
    // Up to 11 nodes for the subset search, then up to 1023.
    const auto forks = static_cast<std::size_t>(round < 200 ? round % 6 : 400 + round % 112);
    const Nodes nodes = random_tree(random, forks);
    const Rational limit = q64(std::uniform_int_distribution<std::int64_t>(-3, 3)(random), 2);
    const std::size_t delay = std::uniform_int_distribution<std::size_t>(0, 12)(random);
    const BruteForce brute(nodes, limit, delay);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << nodes.size() << " nodes");

    Indices depths(nodes.size());
    std::vector<Rational> values(nodes.size());
    ASSERT_TRUE(tree::validate(nodes, depths));
    EXPECT_EQ(depths, brute.depth);
    const Rational root = *tree::value(nodes, delay, depths, values);
    EXPECT_EQ(root, brute.value_of(0));

    bool any_high = false;
    for (const Indices& path : brute.leaf_paths()) {
      any_high = any_high || brute.is_high(path);
      EXPECT_EQ(path_accepted(nodes, limit, delay, path), brute.is_high(path));
    }
    // A high path exists exactly when the root's value exceeds the limit.
    EXPECT_EQ(any_high, root > limit);

    std::optional<Indices> cover = cover_of(nodes, limit, delay);
    std::optional<Indices> path = high_path_of(nodes, limit, delay);
    // One of the two witnesses must exist, and not both.
    EXPECT_NE(cover.has_value(), path.has_value());
    if (path) {
      EXPECT_TRUE(brute.is_high(*path));
      EXPECT_TRUE(path_accepted(nodes, limit, delay, *path));
    }
    if (cover) {
      EXPECT_EQ(*cover, brute.topmost());
      std::vector<bool> chosen(nodes.size());
      for (std::size_t c : *cover) chosen[c] = true;
      EXPECT_TRUE(brute.is_cover(chosen));
      EXPECT_TRUE(cover_accepted(nodes, limit, delay, *cover));
    }

    // Small trees: every subset of nodes, judged by the check and the definition.
    if (nodes.size() <= 11) {
      bool any_cover = false;
      // At most 2^11 = 2048 subsets, bit i standing for node i.
      for (std::uint32_t mask = 0; mask < (1u << nodes.size()); ++mask) {
        std::vector<bool> chosen(nodes.size());
        Indices subset;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
          chosen[i] = (mask >> i) & 1u;
          if (chosen[i]) subset.insert(subset.begin(), i);  // descending: any order is accepted
        }
        const bool definition = brute.is_cover(chosen);
        any_cover = any_cover || definition;
        EXPECT_EQ(cover_accepted(nodes, limit, delay, subset), definition) << mask;
      }
      EXPECT_EQ(any_cover, root <= limit);
    } else if (cover && cover->size() > 1) {
      // Large trees: a cover missing its first entry is refused.
      Indices fewer(cover->begin() + 1, cover->end());
      EXPECT_FALSE(cover_accepted(nodes, limit, delay, fewer));
    }
  }
}

TEST(Tree, RandomTreesAtTheNodeLimit) {
  std::mt19937_64 random(1023);
  for (int round = 0; round < 20; ++round) {
    const Nodes nodes = random_tree(random, 511);
    ASSERT_EQ(nodes.size(), 1023u);
    // With 511 forks no node is deeper than 511, so delay 1023 bars every fork from stopping and
    // the value is the largest leaf payment.
    for (std::size_t delay : {std::size_t{0}, std::size_t{5}, std::size_t{1023}}) {
      const Rational limit = q64(round % 5 - 2, 2);
      const BruteForce brute(nodes, limit, delay);
      Indices depths(nodes.size());
      std::vector<Rational> values(nodes.size());
      EXPECT_EQ(*tree::value(nodes, delay, depths, values), brute.value_of(0));
      std::optional<Indices> cover = cover_of(nodes, limit, delay);
      std::optional<Indices> path = high_path_of(nodes, limit, delay);
      // Must be fatal, because the else branch below dereferences path without testing it.
      ASSERT_NE(cover.has_value(), path.has_value());
      if (cover) {
        EXPECT_EQ(*cover, brute.topmost());
        EXPECT_TRUE(cover_accepted(nodes, limit, delay, *cover));
      } else {
        EXPECT_TRUE(brute.is_high(*path));
        EXPECT_TRUE(path_accepted(nodes, limit, delay, *path));
      }
    }
  }
}

}  // namespace
}  // namespace quorvatrine
