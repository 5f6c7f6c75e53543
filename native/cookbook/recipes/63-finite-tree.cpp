// section: Trees and populations
// task: Evaluate finite tree thresholds
// guide: docs/guide/07-finite-trees.md
//
// A fork of cost 2 over the leaves 1 and 3: its value at delay 0 is capped
// by the cost, at delay 1 it is the larger child; cover and high-path
// questions at the limit 2 follow.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "rational.hpp"
#include "recipe.hpp"
#include "tree.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(finite_tree, Error) {
  auto r = [](std::int64_t value) { return Rational::from_integer(value); };
  const std::array nodes{tree::Node::fork(r(2), 1, 2), tree::Node::leaf(r(1)), tree::Node::leaf(r(3))};
  std::array<std::size_t, 3> depths{};
  std::array values{r(0), r(0), r(0)};

  QUORVATRINE_TRY(tree::validate(nodes, depths));
  check(depths == std::array<std::size_t, 3>{0, 1, 1}, "the root and two children");

  const Rational delay0_value = QUORVATRINE_TRY(tree::value(nodes, 0, depths, values));
  check(delay0_value == r(2) && values[0] == delay0_value, "at delay 0 the root is capped by its cost");
  const Rational delay1_value = QUORVATRINE_TRY(tree::value(nodes, 1, depths, values));
  check(delay1_value == r(3), "at delay 1 the root takes its larger child");

  const Rational limit = r(2);
  const bool cover = QUORVATRINE_TRY(tree::can_cover(nodes, limit, 0, depths, values));
  const bool high = QUORVATRINE_TRY(tree::has_high_path(nodes, limit, 0, depths, values));
  check(cover && !high, "at delay 0 the limit covers the tree");
  check(!QUORVATRINE_TRY(tree::can_cover(nodes, limit, 1, depths, values)), "at delay 1 it does not");
  check(QUORVATRINE_TRY(tree::has_high_path(nodes, limit, 1, depths, values)), "at delay 1 a path exceeds it");

  const std::array invalid{tree::Node::fork(r(1), 1, 1), tree::Node::leaf(r(1)), tree::Node::leaf(r(1))};
  cookbook::must_fail(tree::validate(invalid, depths), Error::InvalidDomain, "a fork needs two distinct children");

  out.line("delay 0: ", delay0_value, "; delay 1: ", delay1_value);
  out.line("at limit 2, delay 0: cover=", cover, "; high path=", high);
  return {};
}
