// Stopping trees: reading, covers and strict high paths, their messages and
// ticks; random trees against a check by explicit root-to-leaf paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::extensions {
namespace {

using namespace testing;


// Builds stopping trees as wire values, reads them with Tree::parse and tries covers and high
// paths on them. Small helpers run one operation and turn its result and meter into an Outcome, a
// text with a tick count, which the tables compare with the expected one. The tick count matters
// as much as the text, since it shows how far an operation got before it stopped. The last test
// builds random trees along with plain parent links and paths, decides validity from those alone
// and compares the answer with the checkers.
Value leaf(const char* cost) { return wire::Object{{"kind", "leaf"}, {"cost", cost}}; }
// The children are positions in the node list. They are taken as Value rather than as integers so
// that a test can pass a malformed one, such as the text "x".
Value fork(const char* cost, Value left, Value right) {
  return wire::Object{{"kind", "fork"}, {"cost", cost}, {"left", std::move(left)}, {"right", std::move(right)}};
}
// Delay and limit are Values for the same reason: the reading tests pass a negative delay and a
// limit that is not a text.
Value tree(Value::Array nodes, Value delay, Value limit) {
  return wire::Object{{"nodes", std::move(nodes)}, {"delay", std::move(delay)}, {"limit", std::move(limit)}};
}

// A root fork of cost 0 over leaves of cost 2 and 3.
Value cherry(std::size_t delay, const char* limit) {
  // The root has depth 0 and the leaves depth 1, so a delay of 1 makes the root ineligible while a
  // delay of 0 lets it take part.
  return tree({fork("0", 1, 2), leaf("2"), leaf("3")}, delay, limit);
}

// A spine of `forks` forks, each with a leaf on its left; 2 forks + 1 nodes.
Value caterpillar(std::size_t forks) {
  Value::Array nodes;
  for (std::size_t k = 0; k < forks; ++k) {
    // Fork k sits at position 2k, its leaf at 2k + 1 and the next fork at 2k + 2. With 2 forks the
    // list is fork(1, 2), leaf, fork(3, 4), leaf, leaf.
    nodes.push_back(fork("1", 2 * k + 1, 2 * k + 2));
    nodes.push_back(leaf("1"));
  }
  // Right child of the last fork, at position 2 * forks. Without any forks it is the root itself.
  nodes.push_back(leaf("1"));
  return tree(std::move(nodes), 0, "1");
}

// Uses a new meter for each value, so the ticks are those of this one reading.
Outcome parse_tree(const Value& value) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome(Tree::parse(value, meter), meter);
}

TEST(StoppingTree, ReadingOrderMessagesAndTicks) {
  // One message covers several faults: a child at or before its parent, one beyond the list, one
  // named twice and two equal children.
  const char* misplaced = "invalid_input: tree children must be distinct and follow their sole parent";
  // The limit takes one tick, then each node one for its cost, after its kind, fields and children
  // have been checked. A count of 0 therefore means failure before the limit was charged, and 1
  // means failure in the first node before its cost. In the case of a child before its parent, 3
  // is the limit and nodes 0 and 1; node 2 fails before its cost is charged. A cost that is a text
  // but not canonical, "01", is still charged. A tree in which every fork has two children has an
  // odd number of nodes, so 23 and 25 are neighbouring sizes.
  const std::tuple<const char*, Value, Outcome> cases[] = {
      {"cherry", cherry(1, "2"), {"ok", 1 + 3}},
      {"single leaf", tree({leaf("1")}, 0, "1"), {"ok", 2}},
      {"children in reverse order", tree({fork("0", 2, 1), leaf("1"), leaf("1")}, 0, "1"), {"ok", 4}},
      {"23 nodes", caterpillar(11), {"ok", 1 + 23}},
      {"second root", tree({leaf("1"), leaf("1")}, 0, "1"), {"invalid_input: tree node is disconnected", 2}},
      {"unnamed node between",
       tree({fork("0", 2, 3), leaf("1"), leaf("1"), leaf("1")}, 0, "1"),
       {"invalid_input: tree node is disconnected", 2}},
      {"child before its parent",
       tree({fork("0", 1, 2), leaf("1"), fork("0", 0, 3), leaf("1")}, 0, "1"),
       {misplaced, 3}},
      {"child named twice", tree({fork("0", 1, 2), leaf("1"), fork("0", 1, 3), leaf("1")}, 0, "1"), {misplaced, 3}},
      {"equal children", tree({fork("0", 1, 1), leaf("1")}, 0, "1"), {misplaced, 1}},
      {"child beyond the list", tree({fork("0", 1, 3), leaf("1"), leaf("1")}, 0, "1"), {misplaced, 1}},
      {"root naming itself", tree({fork("0", 0, 1), leaf("1")}, 0, "1"), {misplaced, 1}},
      {"both children read before either is placed",
       tree({fork("0", 0, "x"), leaf("1")}, 0, "1"),
       {"invalid_input: expected a nonnegative index", 1}},
      {"child of 33 bits",
       tree({fork("0", 1, std::int64_t{1} << 32), leaf("1")}, 0, "1"),
       {"invalid_input: index exceeds 32 bits", 1}},
      {"unknown kind",
       tree({wire::Object{{"kind", "branch"}, {"cost", "1"}}}, 0, "1"),
       {"invalid_input: unknown tree node kind", 1}},
      {"kind not a text",
       tree({wire::Object{{"kind", 1}, {"cost", "1"}}}, 0, "1"),
       {"invalid_input: expected a string", 1}},
      {"no kind", tree({wire::Object{{"cost", "1"}}}, 0, "1"), {"invalid_input: expected a string", 1}},
      {"node not an object", tree({"leaf"}, 0, "1"), {"invalid_input: expected a string", 1}},
      {"leaf with children",
       tree({with(leaf("1"), "left", Value(1))}, 0, "1"),
       {"invalid_input: unexpected object fields", 1}},
      {"fork without a right child",
       tree({with(fork("0", 1, 2), "right", std::nullopt)}, 0, "1"),
       {"invalid_input: unexpected object fields", 1}},
      {"cost read last",
       tree({wire::Object{{"kind", "leaf"}, {"cost", "01"}}}, 0, "1"),
       {"invalid_input: expected a canonical integer component", 2}},
      {"no nodes", tree({}, 0, "1"), {"invalid_input: dimension below required minimum", 0}},
      {"25 nodes", tree(Value::Array(25, leaf("1")), 0, "1"), {"resource_limit: dimension budget exceeded", 0}},
      {"nodes not an array",
       wire::Object{{"nodes", "x"}, {"delay", 0}, {"limit", "1"}},
       {"invalid_input: expected an array", 0}},
      {"delay before limit", tree({leaf("1")}, -1, "x"), {"invalid_input: expected a nonnegative index", 0}},
      {"delay of 33 bits", tree({leaf("1")}, std::int64_t{1} << 32, "1"), {"invalid_input: index exceeds 32 bits", 0}},
      {"limit not a text", tree({leaf("1")}, 0, 1), {"invalid_input: expected a string", 0}},
      {"extra key", with(cherry(0, "1"), "root", Value(0)), {"invalid_input: unexpected object fields", 0}},
  };
  for (const auto& [name, value, expected] : cases) EXPECT_EQ(parse_tree(value), expected) << name;
}

TEST(StoppingTree, NodesKeepDepthParentAndChildren) {
  // 0 -> (2, 1), 2 -> (4, 3).
  const Value value = tree({fork("0", 2, 1), leaf("5"), fork("1/2", 4, 3), leaf("-1"), leaf("7")}, 2, "3/4");
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Result<Tree> parsed = Tree::parse(value, meter);
  ASSERT_TRUE(parsed.ok()) << debug_text(parsed.error());
  // The tree refers to the caller's value instead of holding a copy, so that value has to outlive
  // the tree.
  EXPECT_EQ(&parsed->original, &value);
  EXPECT_EQ(parsed->delay, 2u);
  EXPECT_EQ(parsed->limit.text(), "3/4");
  std::vector<std::size_t> depths, parents;
  std::vector<std::string> costs;
  for (const TreeNode& node : parsed->nodes) {
    depths.push_back(node.depth);
    parents.push_back(node.parent);
    costs.push_back(node.cost.text());
  }
  // Depths come from the parent links, not from the order of the list: nodes 3 and 4 hang below
  // node 2, which hangs below the root, so both have depth 2.
  EXPECT_EQ(depths, (std::vector<std::size_t>{0, 1, 1, 2, 2}));
  // The root has no parent and holds 0, its own position, so a walk up the links has to stop at
  // position 0.
  EXPECT_EQ(parents, (std::vector<std::size_t>{0, 0, 0, 2, 2}));
  EXPECT_EQ(costs, (std::vector<std::string>{"0", "5", "1/2", "-1", "7"}));
  // Left and right stay as written, here 2 before 1, and are not sorted by position.
  EXPECT_EQ(parsed->nodes[0].children, (std::array<std::size_t, 2>{2, 1}));
  EXPECT_EQ(parsed->nodes[2].children, (std::array<std::size_t, 2>{4, 3}));
  EXPECT_FALSE(parsed->nodes[1].children.has_value());
  // Forks shallower than the delay are not eligible; leaves always are.
  std::vector<bool> eligible;
  for (std::size_t i = 0; i < parsed->nodes.size(); ++i) eligible.push_back(parsed->eligible(i));
  // With a delay of 2, the root at depth 0 and the fork at depth 1 are held back. The leaf at
  // position 1 has depth 1 too and still counts.
  EXPECT_EQ(eligible, (std::vector<bool>{false, true, false, true, true}));
}

// The ticks of a check alone; the tree parses.
template <class Check>
Outcome tree_check(const Value& value, const Value& witness, Check check) {
  // Takes the ticks of the reading and is then dropped, so they do not mix with those of the
  // check.
  arithmetic::Arithmetic reading(wire::Limits::DEFAULT);
  // The parsed tree points back into value, which must stay alive until the check has returned.
  // The result is dereferenced without a test, so a value that does not parse must not be passed
  // in.
  const Tree parsed = *Tree::parse(value, reading);
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome((parsed.*check)(witness, meter), meter);
}

// Wraps the positions in the witness object that the cover check expects. They need not be an
// array, which lets the table try other shapes.
Outcome cover(const Value& value, Value positions) {
  return tree_check(value, wire::Object{{"cover", std::move(positions)}}, &Tree::check_cover);
}
// Counterpart of cover for high paths; the witness key differs as well as the check.
Outcome path(const Value& value, Value positions) {
  return tree_check(value, wire::Object{{"path", std::move(positions)}}, &Tree::check_high_path);
}

TEST(StoppingTree, CoversMessagesAndTicks) {
  // Delay and limit share this message, but the ticks tell them apart. A delayed node is refused
  // before any subtraction (0 ticks for the delayed root), one above the limit after it (1 tick
  // for the root of cost 4).
  const char* ineligible = "rejected: chosen cover node is delayed or above the limit";
  const char* indices = "rejected: minor indices are duplicated or out of range";
  // The positions are read and checked for range and repeats before anything is charged, so those
  // failures show 0 ticks. The walk over the nodes then stops at the first fault: for a root and a
  // leaf, 2 subtractions and 2 nodes, as node 1 lies below the chosen root. For the one leaf, the
  // walk needs all 3 nodes to find that leaf 2 is uncovered. A cost equal to the limit is allowed,
  // as the leaf of cost 3 under limit 3 shows.
  const std::tuple<const char*, Value, Value, Outcome> cases[] = {
      // One subtraction per eligible chosen node, then one tick per node.
      {"both leaves", cherry(1, "3"), Value::Array{1, 2}, {"ok", 2 + 3}},
      {"both leaves in the other order", cherry(1, "3"), Value::Array{2, 1}, {"ok", 2 + 3}},
      {"leaf above the limit", cherry(1, "2"), Value::Array{1, 2}, {ineligible, 2}},
      {"delayed root", cherry(1, "3"), Value::Array{0}, {ineligible, 0}},
      {"delayed root before a leaf", cherry(1, "3"), Value::Array{1, 0}, {ineligible, 1}},
      {"root without delay", cherry(0, "3"), Value::Array{0}, {"ok", 1 + 3}},
      {"root above the limit", tree({fork("4", 1, 2), leaf("2"), leaf("3")}, 0, "3"), Value::Array{0}, {ineligible, 1}},
      {"root and a leaf",
       cherry(0, "3"),
       Value::Array{0, 1},
       {"rejected: cover picks a node and its descendant", 2 + 2}},
      {"one leaf", cherry(0, "3"), Value::Array{1}, {"rejected: cover leaves a root-to-leaf path uncovered", 1 + 3}},
      {"single leaf within the limit", tree({leaf("1")}, 0, "1"), Value::Array{0}, {"ok", 1 + 1}},
      {"single leaf above the limit", tree({leaf("1")}, 0, "1/2"), Value::Array{0}, {ineligible, 1}},
      {"repeated position", cherry(0, "3"), Value::Array{1, 1}, {indices, 0}},
      {"position beyond the nodes", cherry(0, "3"), Value::Array{3}, {indices, 0}},
      {"position not an index", cherry(0, "3"), Value::Array{"1"}, {"invalid_input: expected a nonnegative index", 0}},
      {"empty cover", cherry(0, "3"), Value::Array{}, {"invalid_input: dimension below required minimum", 0}},
      {"25 positions", cherry(0, "3"), Value::Array(25, 1), {"resource_limit: dimension budget exceeded", 0}},
      {"cover not an array", cherry(0, "3"), 1, {"invalid_input: expected an array", 0}},
  };
  for (const auto& [name, value, positions, expected] : cases) EXPECT_EQ(cover(value, positions), expected) << name;
  // A witness meant for the other check is refused by its fields, before its positions are looked
  // at.
  EXPECT_EQ(tree_check(cherry(0, "3"), wire::Object{{"path", Value::Array{0}}}, &Tree::check_cover),
            (Outcome{"invalid_input: unexpected object fields", 0}));
}

TEST(StoppingTree, HighPathsMessagesAndTicks) {
  // Covers both a step to a node that is not a child and a path that ends at a fork.
  const char* edges = "rejected: high path does not follow complete root-to-leaf edges";
  // Equality is not enough here, unlike for covers, where a cost at the limit is accepted.
  const char* not_above = "rejected: eligible high-path node does not strictly exceed the limit";
  // 0 -> (1, 2), 2 -> (3, 4).
  const Value deep = tree({fork("5", 1, 2), leaf("5"), fork("5", 3, 4), leaf("5"), leaf("5")}, 0, "4");
  // The path is followed from the root and stops at the first fault. Stopping at the inner fork
  // costs 2 positions and 2 subtractions, 4 ticks, since the end is judged after both. Skipping a
  // level costs only the root's 2 ticks, because position 3 is refused before it is charged. A
  // delayed root is charged for its position but not compared, hence 1 + 2 for the path to a leaf
  // of the cherry.
  const std::tuple<const char*, Value, Value, Outcome> cases[] = {
      // One tick per position, one subtraction per eligible position.
      {"delayed root, high leaf", cherry(1, "2"), Value::Array{0, 2}, {"ok", 1 + 2}},
      {"root compared without delay", cherry(0, "2"), Value::Array{0, 2}, {not_above, 2}},
      {"leaf at the limit", cherry(1, "2"), Value::Array{0, 1}, {not_above, 1 + 2}},
      {"through two forks", deep, Value::Array{0, 2, 4}, {"ok", 3 + 3}},
      {"stops at a fork", cherry(1, "2"), Value::Array{0}, {edges, 1}},
      {"stops at an inner fork", deep, Value::Array{0, 2}, {edges, 4}},
      {"goes on after a leaf", cherry(1, "2"), Value::Array{0, 2, 1}, {edges, 1 + 2}},
      {"skips a level", deep, Value::Array{0, 3}, {edges, 2}},
      {"starts below the root", cherry(1, "2"), Value::Array{2}, {"rejected: high path must start at the root", 0}},
      {"single high leaf", tree({leaf("1")}, 0, "1/2"), Value::Array{0}, {"ok", 2}},
      {"single leaf at the limit", tree({leaf("1")}, 0, "1"), Value::Array{0}, {not_above, 2}},
      {"repeated position",
       cherry(1, "2"),
       Value::Array{0, 0},
       {"rejected: minor indices are duplicated or out of range", 0}},
      {"empty path", cherry(1, "2"), Value::Array{}, {"invalid_input: dimension below required minimum", 0}},
      {"path not an array", cherry(1, "2"), "0", {"invalid_input: expected an array", 0}},
  };
  for (const auto& [name, value, positions, expected] : cases) EXPECT_EQ(path(value, positions), expected) << name;
}

TEST(StoppingTree, StatementsCarryTheProblemAsGiven) {
  const Value value = cherry(1, "3");
  // Shared by the readings and both checks, which is fine because this test does not look at
  // ticks.
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const Tree parsed = *Tree::parse(value, meter);
  // The statement names the problem but not the cover that proved it, so different covers of one
  // tree prove the same statement.
  EXPECT_EQ(*parsed.check_cover(wire::Object{{"cover", Value::Array{1, 2}}}, meter),
            Value(wire::Object{{"type", "stoppingCoverExists"}, {"problem", value}}));
  // 5/2 lies below the cost 3 of leaf 2, so the path to it is high, and it also shows that a
  // fractional limit comes back as written.
  const Value high = cherry(1, "5/2");
  const Tree parsed_high = *Tree::parse(high, meter);
  EXPECT_EQ(*parsed_high.check_high_path(wire::Object{{"path", Value::Array{0, 2}}}, meter),
            Value(wire::Object{{"type", "strictHighPathExists"}, {"problem", high}}));
}

// A random binary tree listed in a random order where parents precede their
// children, with its parent links and root-to-leaf paths kept for the
// oracle.
struct RandomTree {
  // The form handed to the checkers. The fields after it describe the same tree for the oracle,
  // which never reads the document.
  Value document;
  // Indexed by position in the document, as are depth, cost and is_leaf. The root's entry is 0.
  std::vector<std::size_t> parent;
  std::vector<std::size_t> depth;
  // Plain integers, so the oracle compares costs without the rational arithmetic under test.
  std::vector<long> cost;
  std::vector<bool> is_leaf;
  std::size_t delay;
  long limit;
  std::vector<std::vector<std::size_t>> paths;  // root first
};

// Works with two numberings. Nodes get labels in the order they are created; a random order then
// gives each label a position, and everything in the result uses positions. Only the order is
// random in the second stage, so the shape of the tree is settled before it.
RandomTree random_tree(std::mt19937& random) {
  // Grow by splitting leaves, in creation labels; label 0 is the root.
  std::vector<std::size_t> parent{0};
  // Leaves keep the placeholder {0, 0}; an entry means something only where leaf_label is false.
  std::vector<std::array<std::size_t, 2>> children{{0, 0}};
  std::vector<bool> leaf_label{true};
  // Each split adds two nodes, so 11 splits give 23 at most, which the reader accepts; it refuses
  // 25.
  const std::size_t splits = std::uniform_int_distribution<std::size_t>(0, 11)(random);
  for (std::size_t s = 0; s < splits; ++s) {
    std::vector<std::size_t> leaves;
    for (std::size_t label = 0; label < leaf_label.size(); ++label)
      if (leaf_label[label]) leaves.push_back(label);
    // A split turns one leaf into a fork and adds two, so there is always a leaf to choose and
    // size() - 1 cannot wrap around.
    const std::size_t chosen = leaves[std::uniform_int_distribution<std::size_t>(0, leaves.size() - 1)(random)];
    leaf_label[chosen] = false;
    for (std::size_t side = 0; side < 2; ++side) {
      // The new node's label is the current size, so it has to be taken before parent grows. The
      // three vectors then grow together, which keeps a label valid in each of them.
      children[chosen][side] = parent.size();
      parent.push_back(chosen);
      children.push_back({0, 0});
      leaf_label.push_back(true);
    }
  }
  // A random order in which every parent precedes its children.
  std::vector<std::size_t> order{0}, frontier;
  // The frontier holds the nodes whose parent is already placed. If the root is a leaf it stays
  // empty and the loop below does not run.
  if (!leaf_label[0]) frontier = {children[0][0], children[0][1]};
  while (!frontier.empty()) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, frontier.size() - 1)(random);
    const std::size_t label = frontier[at];
    frontier.erase(frontier.begin() + static_cast<std::ptrdiff_t>(at));
    order.push_back(label);
    // Children become available only after their parent is in the order, which is what keeps every
    // parent ahead of them.
    if (!leaf_label[label]) frontier.insert(frontier.end(), {children[label][0], children[label][1]});
  }
  std::vector<std::size_t> position(order.size());
  // Inverts the order, from label to position. If the order is {0, 2, 3, 1, 4}, position becomes
  // {0, 3, 1, 2, 4}.
  for (std::size_t p = 0; p < order.size(); ++p) position[order[p]] = p;

  RandomTree result;
  // Costs and limit are drawn from the same small range, so ties come up and the difference
  // between at the limit and above it is exercised.
  std::uniform_int_distribution<long> costs(0, 6);
  result.delay = std::uniform_int_distribution<std::size_t>(0, 3)(random);
  result.limit = costs(random);
  Value::Array nodes;
  // Going through the labels in their final order makes each push_back land at the node's own
  // position.
  for (std::size_t label : order) {
    const std::string cost = std::to_string(costs(random));
    result.cost.push_back(std::stol(cost));
    result.is_leaf.push_back(leaf_label[label]);
    result.parent.push_back(label == 0 ? 0 : position[parent[label]]);
    // The parent's depth is already in the list because its position is smaller.
    result.depth.push_back(label == 0 ? 0 : result.depth[position[parent[label]]] + 1);
    if (leaf_label[label])
      nodes.push_back(wire::Object{{"kind", "leaf"}, {"cost", cost}});
    else
      nodes.push_back(wire::Object{{"kind", "fork"},
                                   {"cost", cost},
                                   {"left", position[children[label][0]]},
                                   {"right", position[children[label][1]]}});
  }
  for (std::size_t p = 0; p < order.size(); ++p) {
    if (!result.is_leaf[p]) continue;
    // Climbs from the leaf to position 0. When the root is the only node, the walk is {0} and the
    // climb ends at once.
    std::vector<std::size_t> walk{p};
    while (walk.back() != 0) walk.push_back(result.parent[walk.back()]);
    // The climb goes from leaf to root; reading it backwards stores the path root first, as the
    // witness lists it.
    result.paths.emplace_back(walk.rbegin(), walk.rend());
  }
  result.document = tree(std::move(nodes), result.delay, std::to_string(result.limit).c_str());
  return result;
}

// A cover is valid exactly when its nodes are eligible and within the limit
// and every root-to-leaf path holds exactly one of them; a path is valid
// exactly when it is one of the root-to-leaf paths and each eligible node
// on it costs more than the limit.
TEST(StoppingTree, RandomTreesAgainstExplicitPaths) {
  // A fixed seed repeats the same trees on each run with the same standard library; another
  // library's distributions may draw different ones.
  std::mt19937 random(7);
  std::size_t accepted_covers = 0, accepted_paths = 0;
  for (int round = 0; round < 400; ++round) {
    const RandomTree t = random_tree(random);
    const std::size_t n = t.parent.size();
    // States the rule again from the oracle's own data instead of calling Tree::eligible, so a
    // mistake there cannot hide on both sides.
    auto eligible = [&](std::size_t p) { return t.is_leaf[p] || t.depth[p] >= t.delay; };

    std::vector<std::size_t> chosen;
    for (std::size_t p = 0; p < n; ++p)
      if (std::bernoulli_distribution(0.35)(random)) chosen.push_back(p);
    // An empty cover is refused as malformed before any cover rule applies, so the root alone is
    // tried instead.
    if (chosen.empty()) chosen.push_back(0);
    // The positions were collected in ascending order; shuffling checks that the order of a cover
    // does not matter.
    std::shuffle(chosen.begin(), chosen.end(), random);
    bool valid =
        std::all_of(chosen.begin(), chosen.end(), [&](std::size_t p) { return eligible(p) && t.cost[p] <= t.limit; });
    // A count of 0 means the path is uncovered, and 2 or more means a chosen node lies below
    // another chosen one.
    for (const auto& walk : t.paths)
      valid = valid && std::count_if(walk.begin(), walk.end(), [&](std::size_t p) {
                         return std::find(chosen.begin(), chosen.end(), p) != chosen.end();
                       }) == 1;
    const Outcome covered = cover(t.document, Value::Array(chosen.begin(), chosen.end()));
    const std::string inputs =
        *canonical_bytes(t.document) + *canonical_bytes(Value::Array(chosen.begin(), chosen.end()));
    // Only acceptance is compared. The oracle does not say which rule fails first, so the messages
    // are left to the tables.
    EXPECT_EQ(covered.text == "ok", valid) << covered << "\n" << inputs;
    if (valid) {
      // An accepted cover has compared each chosen node and walked all n nodes. A refused one may
      // stop early, so its ticks are not predicted here.
      EXPECT_EQ(covered.ticks, chosen.size() + n) << inputs;
      ++accepted_covers;
    }

    // Half the time a real root-to-leaf path, else a random walk.
    std::vector<std::size_t> walk;
    // Random subsets are seldom complete paths, so real ones are mixed in to reach the comparison
    // with the limit.
    if (std::bernoulli_distribution(0.5)(random)) {
      walk = t.paths[std::uniform_int_distribution<std::size_t>(0, t.paths.size() - 1)(random)];
    } else {
      // Ascending positions can still form a real path, since parents come before children;
      // on_tree decides that below.
      for (std::size_t p = 0; p < n; ++p)
        if (std::bernoulli_distribution(0.5)(random)) walk.push_back(p);
      if (walk.empty()) walk.push_back(0);
    }
    // The whole sequence has to match, so a path that stops early or skips a node does not count.
    const bool on_tree = std::find(t.paths.begin(), t.paths.end(), walk) != t.paths.end();
    const bool high =
        std::all_of(walk.begin(), walk.end(), [&](std::size_t p) { return !eligible(p) || t.cost[p] > t.limit; });
    const Outcome walked = path(t.document, Value::Array(walk.begin(), walk.end()));
    EXPECT_EQ(walked.text == "ok", on_tree && high) << walked << "\n" << *canonical_bytes(t.document);
    if (on_tree && high) {
      // Delayed forks add a position but no subtraction, so the two counts differ when the path
      // has such nodes.
      const auto compared = std::count_if(walk.begin(), walk.end(), eligible);
      EXPECT_EQ(walked.ticks, walk.size() + static_cast<std::size_t>(compared));
      ++accepted_paths;
    }
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(accepted_covers, 20u);
  // Counts the accepted ones among 400 rounds. Without this, a checker that refused everything
  // could pass if the trees happened to offer no valid path.
  EXPECT_GT(accepted_paths, 20u);
}

}  // namespace
}  // namespace quorvatrine::verifier::extensions
