// section: Trees and populations
// task: Verify a stopping cover and signed charge branch
// guide: docs/guide/stopping-tree-witnesses.md
//
// Finds the topmost stopping cover of a small cost tree and the branch of a
// signed charge tree that keeps the scaled premise, and checks both again.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "charges.hpp"
#include "rational.hpp"
#include "recipe.hpp"
#include "support/debug.hpp"
#include "support/fault.hpp"
#include "tree.hpp"
#include "tree_construct.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(finite_stopping_cover_and_charge_branch, Error) {
  auto r = [](std::int64_t value) { return Rational::from_integer(value); };
  const std::array nodes{tree::Node::fork(r(2), 1, 2), tree::Node::leaf(r(1)), tree::Node::leaf(r(3))};
  std::array<std::size_t, 3> scratch{};
  std::array<std::size_t, 3> out_indices{};
  const Rational limit = r(2);

  const std::optional<std::size_t> cover_length =
      QUORVATRINE_TRY(tree_construct::stopping_cover_into(nodes, limit, 0, scratch, out_indices));
  if (!cover_length) throw InternalFault("the root covers both branches");
  const std::span<const std::size_t> cover(out_indices.data(), *cover_length);
  check(QUORVATRINE_TRY(tree_construct::check_stopping_cover(nodes, limit, 0, cover, scratch)),
        "the cover passes its check");
  out.line("cover = ", cover);

  const std::array charge_tree{charges::ChargeNode::fork(1, 2), charges::ChargeNode::leaf(-5),
                               charges::ChargeNode::leaf(2)};
  std::array<i128, 3> totals{};
  const Result<std::size_t, charges::ChargeError> branch_length =
      charges::charge_branch_into(charge_tree, -6, 0, scratch, totals, out_indices);
  if (!branch_length.ok()) {
    throw InternalFault("the scaled root premise holds: " + debug_text(branch_length.error()));
  }
  const std::span<const std::size_t> branch(out_indices.data(), branch_length.value());
  const Result<bool, charges::ChargeError> verdict =
      charges::check_charge_branch(charge_tree, -6, 0, branch, scratch, totals);
  if (!verdict.ok()) throw InternalFault("the checked subtree totals fit: " + debug_text(verdict.error()));
  check(verdict.value(), "the branch keeps the premise");

  out.line("charge branch = ", branch);
  return {};
}
