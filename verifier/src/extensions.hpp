// Rules beyond the core set: linear systems that have no solution, sums of
// squares, singular Schur witnesses and stopping trees.
//
// The parsed problems (System, Tree) borrow the problem object from the proof
// document, which outlives every fact of a replay, and hold their numbers
// parsed. Readers charge one tick per parsed rational; the checks answer the
// statement of their rule, a goal proposition, or the first failure, charge
// the verification's one meter for their own work and never change the
// problem they are given. Every product and sum is metered, also those with a
// zero factor, so the ticks of a check depend only on the shapes it reads and
// on where it stops.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "arithmetic.hpp"

namespace quorvatrine::verifier::extensions {

// A rational linear system A x = b of `variables` unknowns, one row of A and
// one entry of b per equation.
struct System {
  const wire::Value& original;
  std::size_t variables;
  arithmetic::Matrix matrix;
  arithmetic::Vector rhs;

  // Reads {"variables", "matrix", "rhs"}, the form of a
  // "rationalLinearSystem" step's witness and of a goal's "system".
  static Result<System> parse(const wire::Value& system, arithmetic::Arithmetic& meter);
  static Result<System> parse(const wire::Value&& system, arithmetic::Arithmetic& meter) = delete;

  // The "linearSystemInconsistent" statement that a left witness {"left"}
  // proves.
  Result<wire::Value> check_inconsistency(const wire::Value& witness, arithmetic::Arithmetic& meter) const;
};

// The coefficients of a target polynomial, constant term first.
inline Result<arithmetic::Vector> polynomial(const wire::Value& coefficients, arithmetic::Arithmetic& meter);

// The "polynomialNonnegative" statement that a witness {"squares"} proves for
// the target coefficients.
inline Result<wire::Value> sum_of_squares(const arithmetic::Vector& target, const wire::Value& witness,
                                          arithmetic::Arithmetic& meter);

// The "notPositiveSemidefinite" statement that a witness {"predecessorLdl",
// "kernel", "scale"} proves for a symmetric matrix.
inline Result<wire::Value> singular_schur(const arithmetic::Matrix& matrix, const wire::Value& witness,
                                          arithmetic::Arithmetic& meter);

// A copy of the leading block of order n - 1 of a square matrix of order n
// at least 1.
inline arithmetic::Matrix predecessor_block(const arithmetic::Matrix& matrix);

// One node of a stopping tree; a fork has its left and right children.
struct TreeNode {
  arithmetic::Scalar cost;
  std::size_t depth;
  std::size_t parent;
  std::optional<std::array<std::size_t, 2>> children;
};

// A stopping tree: nodes in an order where every parent precedes its
// children, node 0 the root.
struct Tree {
  const wire::Value& original;
  std::vector<TreeNode> nodes;
  std::size_t delay;
  arithmetic::Scalar limit;

  // Reads {"nodes", "delay", "limit"}, the form of a "stoppingTreeProblem"
  // step's witness and of a goal's "problem".
  static Result<Tree> parse(const wire::Value& tree, arithmetic::Arithmetic& meter);
  static Result<Tree> parse(const wire::Value&& tree, arithmetic::Arithmetic& meter) = delete;

  // Whether the node at a position may be chosen or must be compared with
  // the limit: a leaf, or a fork at least `delay` deep.
  bool eligible(std::size_t position) const;

  // The "stoppingCoverExists" statement that a witness {"cover"} proves.
  Result<wire::Value> check_cover(const wire::Value& witness, arithmetic::Arithmetic& meter) const;

  // The "strictHighPathExists" statement that a witness {"path"} proves.
  Result<wire::Value> check_high_path(const wire::Value& witness, arithmetic::Arithmetic& meter) const;
};

// ---- reading ----

inline bool all_zero(const arithmetic::Vector& entries) {
  for (const arithmetic::Scalar& entry : entries)
    if (!entry.is_zero()) return false;
  return true;
}

// ---- linear systems ----

inline Result<System> System::parse(const wire::Value& system, arithmetic::Arithmetic& meter) {
  auto [variables_value, matrix_value, rhs_value] = VERIFIER_TRY(wire::fields(system, "variables", "matrix", "rhs"));
  const std::size_t variables = VERIFIER_TRY(meter.explicit_dimension(variables_value));
  const std::size_t rows = VERIFIER_TRY(meter.dimension(matrix_value, 0));
  arithmetic::Matrix matrix = VERIFIER_TRY(meter.matrix(matrix_value, rows, variables));
  arithmetic::Vector rhs = VERIFIER_TRY(meter.vector(rhs_value, rows));
  return System{system, variables, std::move(matrix), std::move(rhs)};
}

// y^T A = 0 and y . b != 0: then y^T A x = y^T b holds for no x. The columns
// are all computed before b . y, which is formed only when they vanish.
inline Result<wire::Value> System::check_inconsistency(const wire::Value& witness,
                                                       arithmetic::Arithmetic& meter) const {
  static constexpr std::string_view NO_CONTRADICTION = "left witness does not contradict the original system";
  const wire::Value& left_value = VERIFIER_TRY(wire::only_field(witness, "left"));
  const arithmetic::Vector left = VERIFIER_TRY(meter.vector(left_value, matrix.size()));
  const arithmetic::Vector columns = VERIFIER_TRY(meter.transpose_apply(matrix, left, variables));
  VERIFIER_TRY(require(all_zero(columns), Status::Rejected, NO_CONTRADICTION));
  const arithmetic::Scalar right = VERIFIER_TRY(meter.dot(rhs, left));
  VERIFIER_TRY(require(!right.is_zero(), Status::Rejected, NO_CONTRADICTION));
  return wire::Value(wire::Object{{"type", "linearSystemInconsistent"}, {"system", original}});
}

// ---- sums of squares ----

inline Result<arithmetic::Vector> polynomial(const wire::Value& coefficients, arithmetic::Arithmetic& meter) {
  const std::size_t count = VERIFIER_TRY(meter.dimension(coefficients, 1));
  arithmetic::Vector parsed = VERIFIER_TRY(meter.vector(coefficients, count));
  VERIFIER_TRY(require(count == 1 || !parsed.back().is_zero(), Status::InvalidInput,
                       "target polynomial has a redundant leading zero"));
  return parsed;
}

// Every factor's full square is added into the running total, both cross
// terms formed separately; trailing zeros of a factor are ignored.
inline Result<wire::Value> sum_of_squares(const arithmetic::Vector& target, const wire::Value& witness,
                                          arithmetic::Arithmetic& meter) {
  const std::size_t n = target.size();
  const wire::Value& squares = VERIFIER_TRY(wire::only_field(witness, "squares"));
  VERIFIER_TRY(meter.dimension(squares, 0));
  arithmetic::Vector total(n);
  for (const wire::Value& factor_value : VERIFIER_TRY(wire::array(squares))) {
    const std::size_t length = VERIFIER_TRY(meter.dimension(factor_value, 1));
    const arithmetic::Vector factor = VERIFIER_TRY(meter.vector(factor_value, length));
    std::size_t terms = factor.size();
    while (terms > 0 && factor[terms - 1].is_zero()) --terms;
    if (terms == 0) continue;
    const std::size_t degree = terms - 1;
    VERIFIER_TRY(require(2 * degree < n, Status::Rejected, "square exceeds the target polynomial degree"));
    for (std::size_t i = 0; i <= degree; ++i)
      for (std::size_t j = 0; j <= degree; ++j) {
        const arithmetic::Scalar product = VERIFIER_TRY(meter.mul(factor[i], factor[j]));
        total[i + j] = VERIFIER_TRY(meter.add(total[i + j], product));
      }
  }
  VERIFIER_TRY(require(total == target, Status::Rejected, "squares do not reproduce the target polynomial"));
  return wire::Value(
      wire::Object{{"type", "polynomialNonnegative"}, {"coefficients", arithmetic::write_vector(target)}});
}

// ---- singular Schur witnesses ----

inline arithmetic::Matrix predecessor_block(const arithmetic::Matrix& matrix) {
  const std::size_t n = matrix.size();
  ensure(n >= 1, "predecessor block of an empty matrix");
  arithmetic::Matrix block;
  block.reserve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    ensure(matrix[i].size() == n, "predecessor block of a matrix that is not square");
    block.emplace_back(matrix[i].begin(), matrix[i].end() - 1);
  }
  return block;
}

// With P semidefinite, P k = 0 and a nonzero coupling c . k of the last row
// to k, the vector x = (s k, 1) has energy 2 s (c . k) + M[m][m], which a
// suitable scale makes negative. The energy is evaluated in full, not from
// that identity.
inline Result<wire::Value> singular_schur(const arithmetic::Matrix& matrix, const wire::Value& witness,
                                          arithmetic::Arithmetic& meter) {
  auto [ldl_value, kernel_value, scale_value] =
      VERIFIER_TRY(wire::fields(witness, "predecessorLdl", "kernel", "scale"));
  const std::size_t n = matrix.size();
  VERIFIER_TRY(require(n >= 2, Status::InvalidInput, "the Schur shell needs a nonempty predecessor"));
  const std::size_t m = n - 1;
  const arithmetic::Matrix predecessor = predecessor_block(matrix);
  VERIFIER_TRY(meter.ldl(predecessor, ldl_value, true));
  const arithmetic::Vector kernel = VERIFIER_TRY(meter.vector(kernel_value, m));
  const arithmetic::Scalar scale = VERIFIER_TRY(meter.parse_scalar(scale_value));

  const arithmetic::Vector image = VERIFIER_TRY(meter.apply(predecessor, kernel));
  VERIFIER_TRY(require(all_zero(image), Status::Rejected, "direction is outside the predecessor kernel"));
  const arithmetic::Vector shell(matrix[m].begin(), matrix[m].end() - 1);
  const arithmetic::Scalar coupling = VERIFIER_TRY(meter.dot(shell, kernel));
  VERIFIER_TRY(
      require(!coupling.is_zero(), Status::Rejected, "shell has zero coupling to the claimed kernel direction"));

  arithmetic::Vector x;
  x.reserve(n);
  for (const arithmetic::Scalar& entry : kernel) x.push_back(VERIFIER_TRY(meter.mul(entry, scale)));
  x.push_back(arithmetic::integer(1));
  const arithmetic::Vector image_x = VERIFIER_TRY(meter.apply(matrix, x));
  const arithmetic::Scalar energy = VERIFIER_TRY(meter.dot(x, image_x));
  VERIFIER_TRY(require(energy.sign() < 0, Status::Rejected, "Schur witness has no strict negative energy"));
  return wire::Value(wire::Object{{"type", "notPositiveSemidefinite"},
                                  {"matrix", arithmetic::write_matrix(matrix)},
                                  {"witness", arithmetic::write_vector(x)},
                                  {"quadraticValue", energy.text()}});
}

// ---- stopping trees ----

// Every node but the root is placed by the one fork before it that names it;
// a node that nothing has placed when it is reached is disconnected.
inline Result<Tree> Tree::parse(const wire::Value& tree, arithmetic::Arithmetic& meter) {
  static constexpr std::string_view MISPLACED_CHILD = "tree children must be distinct and follow their sole parent";
  static const wire::Value absent;
  auto [nodes_value, delay_value, limit_value] = VERIFIER_TRY(wire::fields(tree, "nodes", "delay", "limit"));
  const std::size_t count = VERIFIER_TRY(meter.dimension(nodes_value, 1));
  const std::size_t delay = VERIFIER_TRY(wire::index(delay_value));
  arithmetic::Scalar limit = VERIFIER_TRY(meter.parse_scalar(limit_value));

  struct Placement {
    std::size_t depth;
    std::size_t parent;
  };
  std::vector<std::optional<Placement>> placed(count);
  placed[0] = Placement{0, 0};
  std::vector<TreeNode> nodes;
  nodes.reserve(count);
  std::span<const wire::Value> entries = VERIFIER_TRY(wire::array(nodes_value));
  for (std::size_t i = 0; i < count; ++i) {
    const wire::Value& node = entries[i];
    VERIFIER_TRY(require(placed[i].has_value(), Status::InvalidInput, "tree node is disconnected"));
    const Placement place = *placed[i];
    const wire::Object* members = node.as_object();
    const wire::Value* kind_value = members != nullptr ? members->find("kind") : nullptr;
    const std::string_view kind = VERIFIER_TRY(wire::string(kind_value != nullptr ? *kind_value : absent));
    const wire::Value* cost_value = nullptr;
    std::optional<std::array<std::size_t, 2>> children;
    if (kind == "leaf") {
      auto [kind_field, cost] = VERIFIER_TRY(wire::fields(node, "kind", "cost"));
      cost_value = &cost;
    } else if (kind == "fork") {
      auto [kind_field, cost, left_value, right_value] =
          VERIFIER_TRY(wire::fields(node, "kind", "cost", "left", "right"));
      cost_value = &cost;
      const std::size_t left = VERIFIER_TRY(wire::index(left_value));
      const std::size_t right = VERIFIER_TRY(wire::index(right_value));
      for (std::size_t child : {left, right}) {
        VERIFIER_TRY(
            require(child > i && child < count && !placed[child].has_value(), Status::InvalidInput, MISPLACED_CHILD));
        placed[child] = Placement{place.depth + 1, i};
      }
      children = std::array<std::size_t, 2>{left, right};
    } else {
      return VerificationError(Status::InvalidInput, "unknown tree node kind");
    }
    arithmetic::Scalar cost = VERIFIER_TRY(meter.parse_scalar(*cost_value));
    nodes.push_back(TreeNode{std::move(cost), place.depth, place.parent, children});
  }
  return Tree{tree, std::move(nodes), delay, std::move(limit)};
}

inline bool Tree::eligible(std::size_t position) const {
  ensure(position < nodes.size(), "tree position out of range");
  const TreeNode& node = nodes[position];
  return !node.children.has_value() || node.depth >= delay;
}

// The chosen nodes must be eligible, within the limit and an antichain that
// meets every root-to-leaf path; parents precede children, so one pass in
// list order decides coverage.
inline Result<wire::Value> Tree::check_cover(const wire::Value& witness, arithmetic::Arithmetic& meter) const {
  static constexpr std::string_view INELIGIBLE = "chosen cover node is delayed or above the limit";
  const wire::Value& cover_value = VERIFIER_TRY(wire::only_field(witness, "cover"));
  const std::size_t size = VERIFIER_TRY(meter.dimension(cover_value, 1));
  const std::vector<std::size_t> cover = VERIFIER_TRY(arithmetic::indices(cover_value, size, nodes.size()));
  std::vector<bool> chosen(nodes.size(), false);
  for (std::size_t position : cover) {
    VERIFIER_TRY(require(eligible(position), Status::Rejected, INELIGIBLE));
    const arithmetic::Scalar slack = VERIFIER_TRY(meter.sub(limit, nodes[position].cost));
    VERIFIER_TRY(require(slack.sign() >= 0, Status::Rejected, INELIGIBLE));
    chosen[position] = true;
  }
  std::vector<bool> covered(nodes.size(), false);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    VERIFIER_TRY(meter.tick());
    const bool above = i != 0 && covered[nodes[i].parent];
    VERIFIER_TRY(require(!(chosen[i] && above), Status::Rejected, "cover picks a node and its descendant"));
    covered[i] = above || chosen[i];
    VERIFIER_TRY(require(nodes[i].children.has_value() || covered[i], Status::Rejected,
                         "cover leaves a root-to-leaf path uncovered"));
  }
  return wire::Value(wire::Object{{"type", "stoppingCoverExists"}, {"problem", original}});
}

// The path runs from the root along child edges to a leaf, and every
// eligible node on it costs strictly more than the limit; forks shallower
// than the delay are not compared.
inline Result<wire::Value> Tree::check_high_path(const wire::Value& witness, arithmetic::Arithmetic& meter) const {
  static constexpr std::string_view OFF_THE_EDGES = "high path does not follow complete root-to-leaf edges";
  const wire::Value& path_value = VERIFIER_TRY(wire::only_field(witness, "path"));
  const std::size_t size = VERIFIER_TRY(meter.dimension(path_value, 1));
  const std::vector<std::size_t> path = VERIFIER_TRY(arithmetic::indices(path_value, size, nodes.size()));
  VERIFIER_TRY(require(path[0] == 0, Status::Rejected, "high path must start at the root"));
  for (std::size_t t = 0; t < path.size(); ++t) {
    VERIFIER_TRY(meter.tick());
    const TreeNode& node = nodes[path[t]];
    if (eligible(path[t])) {
      const arithmetic::Scalar excess = VERIFIER_TRY(meter.sub(node.cost, limit));
      VERIFIER_TRY(
          require(excess.sign() > 0, Status::Rejected, "eligible high-path node does not strictly exceed the limit"));
    }
    const bool last = t + 1 == path.size();
    const bool follows =
        node.children ? !last && (path[t + 1] == (*node.children)[0] || path[t + 1] == (*node.children)[1]) : last;
    VERIFIER_TRY(require(follows, Status::Rejected, OFF_THE_EDGES));
  }
  return wire::Value(wire::Object{{"type", "strictHighPathExists"}, {"problem", original}});
}

}  // namespace quorvatrine::verifier::extensions
