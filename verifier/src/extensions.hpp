// The extension rules: inconsistent linear systems, sums of squares,
// singular Schur witnesses and stopping trees.
//
// The parsed problems (System, Tree) borrow the problem object from the proof
// document, which outlives every fact of a replay, and hold their numbers
// parsed. Readers charge one tick per parsed rational; the checks answer the
// statement of their rule, a goal proposition, or the first failure, charge
// the verification's one meter for their own work and never change the
// problem they are given.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <array>
#include <cstddef>
#include <optional>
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

  // Reads {"variables", "matrix", "rhs"}: the witness of a
  // "rationalLinearSystem" step and the "system" of a goal.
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

  // Reads {"nodes", "delay", "limit"}: the witness of a "stoppingTreeProblem"
  // step and the "problem" of a goal.
  static Result<Tree> parse(const wire::Value& tree, arithmetic::Arithmetic& meter);
  static Result<Tree> parse(const wire::Value&& tree, arithmetic::Arithmetic& meter) = delete;

  // The "stoppingCoverExists" statement that a witness {"cover"} proves.
  Result<wire::Value> check_cover(const wire::Value& witness, arithmetic::Arithmetic& meter) const;

  // The "strictHighPathExists" statement that a witness {"path"} proves.
  Result<wire::Value> check_high_path(const wire::Value& witness, arithmetic::Arithmetic& meter) const;
};

// The extension checks are not part of this build yet: each answers
// not_built().
inline Result<System> System::parse(const wire::Value&, arithmetic::Arithmetic&) { return not_built(); }
inline Result<wire::Value> System::check_inconsistency(const wire::Value&, arithmetic::Arithmetic&) const {
  return not_built();
}
inline Result<arithmetic::Vector> polynomial(const wire::Value&, arithmetic::Arithmetic&) { return not_built(); }
inline Result<wire::Value> sum_of_squares(const arithmetic::Vector&, const wire::Value&, arithmetic::Arithmetic&) {
  return not_built();
}
inline Result<wire::Value> singular_schur(const arithmetic::Matrix&, const wire::Value&, arithmetic::Arithmetic&) {
  return not_built();
}
inline Result<Tree> Tree::parse(const wire::Value&, arithmetic::Arithmetic&) { return not_built(); }
inline Result<wire::Value> Tree::check_cover(const wire::Value&, arithmetic::Arithmetic&) const { return not_built(); }
inline Result<wire::Value> Tree::check_high_path(const wire::Value&, arithmetic::Arithmetic&) const {
  return not_built();
}

}  // namespace quorvatrine::verifier::extensions
