/*
 * Tests trees of charges stored as a flat node vector, where a fork names two child indices and a
 * leaf holds a charge. Subtree totals are summed first, then a branch from the root to a leaf is
 * either searched for or checked: the node at depth d must have a total of at least ceil(premise /
 * 2^(shift + d)). One child holds at least half of its fork's total, so a root that meets its
 * bound leaves a way down. The random test ties search and check together on that ground.
 */
#include "charges.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "printing.hpp"

namespace quorvatrine {
namespace {

using charges::ChargeError;
using charges::ChargeNode;
using Path = std::vector<std::size_t>;

// Both buffers need one entry for each node, or the call fails with a tree DimensionMismatch. The
// branch search reuses depths to hold the branch it finds, so depths cannot be read as depths
// afterwards.
struct Scratch {
  explicit Scratch(std::size_t n) : depths(n, 0), totals(n, 0) {}
  std::vector<std::size_t> depths;
  std::vector<i128> totals;
};

// Fork {1, 2}, Leaf -5, Leaf 2: totals [-3, -5, 2].
const std::vector<ChargeNode> small{ChargeNode::fork(1, 2), ChargeNode::leaf(-5), ChargeNode::leaf(2)};

// A refused branch is a value of false; the error side is for a malformed tree or a total that
// overflows. Fresh scratch on each call keeps cases independent.
Result<bool, ChargeError> check(const std::vector<ChargeNode>& nodes, i128 premise, std::size_t shift,
                                const Path& branch) {
  Scratch s(nodes.size());
  return charges::check_charge_branch(nodes, premise, shift, branch, s.depths, s.totals);
}

// A branch visits a node at most once, so nodes.size() entries are enough. The result is cut to
// the returned length, which drops the 99 fillers.
Result<Path, ChargeError> branch(const std::vector<ChargeNode>& nodes, i128 premise, std::size_t shift) {
  Scratch s(nodes.size());
  Path out(nodes.size(), 99);
  const std::size_t length =
      QUORVATRINE_TRY(charges::charge_branch_into(nodes, premise, shift, s.depths, s.totals, out));
  out.resize(length);
  return out;
}

TEST(ChargeError, DebugTextIsTheMessage) {
  EXPECT_EQ(ChargeError::tree(Error::InvalidDomain).message(), "Tree(InvalidDomain)");
  EXPECT_EQ(ChargeError::total_overflow().message(), "TotalOverflow");
  EXPECT_EQ(ChargeError::initial_premise().message(), "InitialPremise");
  EXPECT_EQ(debug_text(ChargeNode::fork(1, 2)), "Fork { left: 1, right: 2 }");
}

TEST(ChargeBranch, StatedTree) {
  Scratch s(3);
  Path out(3, 99);
  // Root: −3 ≥ −6. One level down the bound is ceil(−6/2) = −3, which −5 misses and 2 meets, so
  // the branch is 0, 2. The third entry keeps its 99 because only the branch is written.
  ASSERT_EQ(charges::charge_branch_into(small, -6, 0, s.depths, s.totals, out).value(), 2u);
  EXPECT_EQ(out, (Path{0, 2, 99}));
  EXPECT_EQ(s.totals, (std::vector<i128>{-3, -5, 2}));
  struct Case {
    i128 premise;
    std::size_t shift;
    Path branch;
    bool accepted;
  };
  const Case cases[] = {
      {-6, 0, {0, 2}, true},
      {-6, 0, {0, 1}, false},  // -5 is below ceil(-6/2) = -3
      {-6, 0, {0}, false},     // ends at a fork
      {-6, 0, {2}, false},     // does not start at the root
      {-6, 0, {}, false},
      {-6, 0, {0, 2, 1}, false},  // goes on past a leaf
      {-2, 0, {0, 2}, false},     // root -3 misses -2: an answer, not an error
      {-7, 1, {0, 2}, true},      // ceil(-7/2) = -3 at the root
      {0, 0, {0, 2}, false},      // premise 0 needs nonnegative totals
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(small, c.premise, c.shift, c.branch).value(), c.accepted)
        << int128::to_decimal(c.premise) << " " << c.shift;
  }
  // The search reports a root below its bound as an error, whereas the check of the same premise
  // above answers false.
  EXPECT_EQ(branch(small, -2, 0).error(), ChargeError::initial_premise());
  EXPECT_EQ(branch(small, -7, 1).value(), (Path{0, 2}));
}

TEST(ChargeBranch, ShapeAndTotalFailures) {
  Scratch s(3);
  Path out(3);
  const std::vector<ChargeNode> none;
  EXPECT_EQ(charges::subtree_totals_into(none, {}, {}).error(), ChargeError::tree(Error::InvalidDomain));
  EXPECT_EQ(charges::subtree_totals_into(small, std::span(s.depths).first(2), s.totals).error(),
            ChargeError::tree(Error::DimensionMismatch));
  EXPECT_EQ(charges::subtree_totals_into(small, s.depths, std::span(s.totals).first(2)).error(),
            ChargeError::tree(Error::DimensionMismatch));
  // Both links name node 1 and node 2 has no parent, so the nodes do not form a tree.
  const std::vector<ChargeNode> equal_children{ChargeNode::fork(1, 1), ChargeNode::leaf(0), ChargeNode::leaf(0)};
  EXPECT_EQ(check(equal_children, 0, 0, {0, 1}).error(), ChargeError::tree(Error::InvalidDomain));
  const std::vector<ChargeNode> beyond{ChargeNode::fork(1, 2), ChargeNode::leaf(I128_MAX),
                                       ChargeNode::leaf(1)};
  EXPECT_EQ(check(beyond, 0, 0, {0, 1}).error(), ChargeError::total_overflow());
  EXPECT_EQ(branch(beyond, 0, 0).error(), ChargeError::total_overflow());
  // Out shorter than the branch: out untouched, scratch holds the branch.
  Path short_out{7};
  // The found branch has two entries and short_out has room for one.
  EXPECT_EQ(charges::charge_branch_into(small, -6, 0, s.depths, s.totals, short_out).error(),
            ChargeError::tree(Error::DimensionMismatch));
  EXPECT_EQ(short_out, (Path{7}));
  EXPECT_EQ(s.depths[0], 0u);
  EXPECT_EQ(s.depths[1], 2u);
}

TEST(ChargeBranch, EqualTotalsStepLeft) {
  // Both leaves meet ceil(6/2) = 3, so the result shows which side wins a tie.
  const std::vector<ChargeNode> tied{ChargeNode::fork(1, 2), ChargeNode::leaf(3), ChargeNode::leaf(3)};
  EXPECT_EQ(branch(tied, 6, 0).value(), (Path{0, 1}));
}

// Reference ceiling of premise / 2^k by division, for k below 127.
i128 ceiling_by_division(i128 premise, std::size_t k) {
  // For k = 127 this shift would leave the positive range of i128.
  const i128 divisor = static_cast<i128>(1) << k;
  const i128 quotient = premise / divisor;
  // Division truncates toward zero, which is already the ceiling for negative values: −7/2 gives
  // −3. A positive remainder needs one more: 5/2 gives 2, remainder 1, so 3.
  return quotient + ((premise % divisor) > 0 ? 1 : 0);
}

TEST(ScaledPremise, CeilingByShifts) {
  const i128 premises[] = {0, 1, -1, 2, -2, 3, -3, 5, -7, 1024, -1024, 1025, -1025, I128_MAX,
                           I128_MIN + 1};
  for (i128 premise : premises) {
    for (std::size_t k = 0; k < 127; ++k) {
      EXPECT_EQ(charges::scaled_premise(premise, k), ceiling_by_division(premise, k))
          << int128::to_decimal(premise) << " " << k;
    }
  }
  EXPECT_EQ(charges::scaled_premise(I128_MIN, 0), I128_MIN);
  // These shifts are past the reach of the division reference. I128_MIN is −2^127, so k = 127
  // gives exactly −1 and k = 128 gives ceil(−1/2) = 0. For larger k a positive premise stays at 1
  // and a negative one at 0.
  EXPECT_EQ(charges::scaled_premise(I128_MIN, 127), -1);
  EXPECT_EQ(charges::scaled_premise(I128_MIN, 128), 0);
  EXPECT_EQ(charges::scaled_premise(I128_MAX, 127), 1);
  EXPECT_EQ(charges::scaled_premise(5, SIZE_MAX), 1);
  EXPECT_EQ(charges::scaled_premise(-5, SIZE_MAX), 0);
}

TEST(ChargeBranch, DepthPastTheWordSizeIsNotAWrappedShift) {
  // With shift = SIZE_MAX, depth 1 is a shift of 2^64 bits: the premise is 1
  // (positive) or 0, never the unscaled premise a wrapped sum would give.
  const std::vector<ChargeNode> positive{ChargeNode::fork(1, 2), ChargeNode::leaf(1), ChargeNode::leaf(0)};
  EXPECT_TRUE(check(positive, 5, SIZE_MAX, {0, 1}).value());
  EXPECT_EQ(branch(positive, 5, SIZE_MAX).value(), (Path{0, 1}));
  const std::vector<ChargeNode> negative{ChargeNode::fork(1, 2), ChargeNode::leaf(-3), ChargeNode::leaf(3)};
  // A sum wrapped to 0 would compare −3 with −5 and accept this leaf; the right bound is 0, so it
  // fails and the leaf 3 passes.
  EXPECT_FALSE(check(negative, -5, SIZE_MAX, {0, 1}).value());
  EXPECT_TRUE(check(negative, -5, SIZE_MAX, {0, 2}).value());
}

// A random valid tree: forks take the next free indices as children.
std::vector<ChargeNode> random_tree(std::mt19937_64& rng, std::size_t forks) {
  std::vector<ChargeNode> nodes{ChargeNode::leaf(0)};
  std::uniform_int_distribution<int> charge(-20, 20);
  for (std::size_t f = 0; f < forks; ++f) {
    std::vector<std::size_t> leaves;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].is_leaf()) leaves.push_back(i);
    }
    const std::size_t pick = leaves[std::uniform_int_distribution<std::size_t>(0, leaves.size() - 1)(rng)];
    // The two indices must be taken before the pushes below, which then fill exactly those places.
    // Each round turns one leaf into a fork and adds two nodes, so f forks give 2f + 1 nodes.
    nodes[pick] = ChargeNode::fork(nodes.size(), nodes.size() + 1);
    nodes.push_back(ChargeNode::leaf(0));
    nodes.push_back(ChargeNode::leaf(0));
  }
  // Charges are drawn once the shape is final; the zeros used until then are placeholders.
  for (ChargeNode& node : nodes) {
    if (node.is_leaf()) node = ChargeNode::leaf(charge(rng));
  }
  return nodes;
}

TEST(ChargeBranch, GreedyBranchIsAcceptedWheneverTheRootMeetsThePremise) {
  std::mt19937_64 rng(118);
  for (int round = 0; round < 300; ++round) {
    const std::vector<ChargeNode> nodes = random_tree(rng, round % 40);
    const i128 premise = std::uniform_int_distribution<int>(-200, 200)(rng);
    const std::size_t shift = std::uniform_int_distribution<std::size_t>(0, 3)(rng);
    Scratch s(nodes.size());
    // Totals are computed here separately, so the expected outcome does not come from the search
    // under test.
    ASSERT_TRUE(charges::subtree_totals_into(nodes, s.depths, s.totals).ok());
    const bool root_meets = s.totals[0] >= charges::scaled_premise(premise, shift);
    Result<Path, ChargeError> found = branch(nodes, premise, shift);
    if (!root_meets) {
      EXPECT_EQ(found.error(), ChargeError::initial_premise());
      continue;
    }
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(check(nodes, premise, shift, found.value()).value());
  }
}

}  // namespace
}  // namespace quorvatrine
