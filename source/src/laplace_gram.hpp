// Gram matrices of confluent families of decaying exponentials on the half
// line (0, ∞): a node s > 0 of multiplicity m contributes t^k e^(−s t) for
// k = 0, ..., m − 1 (or, in the derivative convention, (−t)^k e^(−s t)).
// Two such functions have the inner product (k + l)! / (s_i + s_j)^(k+l+1),
// so the matrix is exact; its determinant has a closed product form.
//
// Nodes stay in the caller's order, and the function for node i and power k
// sits at row and column off_i + k, off_i being the total multiplicity of
// the nodes before i. Every failure is a WideError. Nothing is allocated.
#pragma once

#include <cstdint>
#include <span>

#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::laplace_gram {

// PowerBasis: t^k e^(−s t); DerivativeBasis: (−t)^k e^(−s t), whose entries
// are the power-basis entries times (−1)^(k + l).
QUORVATRINE_ENUM(Convention, PowerBasis, DerivativeBasis);

// A validated node family borrowing the caller's two slices.
class LaplaceNodes {
 public:
  // DimensionMismatch when the slices differ in length; then node by node,
  // InvalidDomain for a node not above zero, a multiplicity 0 or a node equal
  // to an earlier one, and Overflow when the order leaves 64 bits. An empty
  // family is valid, of order 0.
  static Result<LaplaceNodes, WideError> create(std::span<const Rational128> nodes,
                                                std::span<const std::uint64_t> multiplicities);

  std::span<const Rational128> nodes() const { return nodes_; }
  std::span<const std::uint64_t> multiplicities() const { return multiplicities_; }
  // The Gram matrix order N, i.e. the total multiplicity over all nodes.
  std::uint64_t order() const { return order_; }

 private:
  LaplaceNodes(std::span<const Rational128> nodes, std::span<const std::uint64_t> multiplicities, std::uint64_t order)
      : nodes_(nodes), multiplicities_(multiplicities), order_(order) {}

  std::span<const Rational128> nodes_;
  std::span<const std::uint64_t> multiplicities_;
  std::uint64_t order_;
};

// Writes the N x N Gram matrix row-major by the recurrence along rows and
// down first columns. Overflow when N² does not fit 64 bits, then
// DimensionMismatch unless the output holds exactly N² entries; nothing is
// written before these tests. After a later Overflow the output is partly
// written and of no use.
Result<void, WideError> laplace_gram_into(const LaplaceNodes& family, Convention convention,
                                          std::span<Rational128> output);

// Whether `matrix` is the family's Gram matrix in the convention, from the
// closed form entry by entry (not the builder's recurrence). A wrong shape,
// an asymmetric matrix or a wrong entry answers false; only the block upper
// triangle is compared, symmetry covers the rest.
Result<bool, WideError> check_laplace_gram(const LaplaceNodes& family, Convention convention,
                                           const Rational128Matrix& matrix);

// Π_i [Π_{k<m_i} (k!)² / (2 s_i)^(m_i²)] · Π_{j<i} ((s_i − s_j) / (s_i + s_j))^(2 m_i m_j),
// the same in both conventions; 1 for an empty family.
Result<Rational128, WideError> confluent_laplace_determinant(const LaplaceNodes& family);

}  // namespace quorvatrine::laplace_gram
