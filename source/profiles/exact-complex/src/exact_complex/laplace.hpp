// Gram matrices of damped exponentials t^k e^(−s t) over t > 0, where every
// complex node s (Re s > 0) contributes the functions with k below its
// multiplicity; also their independent check and closed-form determinant.
//
// Rows and columns are numbered node by node and, within a node, by k. The
// entry of row (s_i, k) and column (s_j, l) is W(k, l) / w^(k + l + 1) with
// w = conj(s_i) + s_j (conjugate-linear in the row), W = (k + l)! in the
// monomial basis and C(k + l, min(k, l)) in the factorial basis, whose
// functions are divided by k!.
//
// The builder and the check first run a fast pass node pair by node pair,
// sharing the powers 1/w^(e+1) for e ≤ 14 through a 15-slot cache. Any
// failure abandons it, and a fallback pass then visits the entries in
// row-major order by the direct route, so that the error reported is always
// the one of the first failing entry in that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "exact_complex/gaussian.hpp"
#include "exact_complex/hermitian.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::exact_complex {

struct ComplexLaplaceNode {
  GaussianRational frequency;
  std::uint64_t multiplicity = 0;
  friend bool operator==(const ComplexLaplaceNode&, const ComplexLaplaceNode&) = default;
};

// Borrowed nodes, each with a multiplicity of at least 1, a frequency with a
// positive real part and no frequency repeated; made only by create.
class ComplexLaplaceNodes {
 public:
  // InvalidDomain for a zero multiplicity, a real part not above 0 or a
  // repeated frequency, Overflow when the dimension overflows; each node is
  // checked completely before the next.
  static Result<ComplexLaplaceNodes, WideError> create(std::span<const ComplexLaplaceNode> nodes);

  std::span<const ComplexLaplaceNode> nodes() const { return nodes_; }
  // The number of functions, the sum of the multiplicities.
  std::size_t dimension() const { return dimension_; }

 private:
  ComplexLaplaceNodes(std::span<const ComplexLaplaceNode> nodes, std::size_t dimension)
      : nodes_(nodes), dimension_(dimension) {}

  std::span<const ComplexLaplaceNode> nodes_;
  std::size_t dimension_;
};

QUORVATRINE_ENUM(LaplaceBasis, Monomial, Factorial);

namespace laplace {

// W(k, l) for e = k + l.
Result<Rational128, WideError> entry_weight(std::uint64_t k, std::uint64_t l, std::uint64_t e, LaplaceBasis basis);

// One entry by the direct route: w, 1/w, W, (1/w)^(e+1), then the product.
Result<GaussianRational, WideError> gram_entry(const GaussianRational& row_frequency, std::uint64_t k,
                                               const GaussianRational& column_frequency, std::uint64_t l,
                                               LaplaceBasis basis);

// Writes z at (a, b) and then its conjugate at (b, a) of an order-n matrix; a
// failing conjugation leaves (a, b) written.
Result<void, WideError> set_hermitian_pair(std::span<GaussianRational> out, std::size_t order, std::size_t a,
                                           std::size_t b, const GaussianRational& z);

// The Gram matrix into `out` (exactly dimension² entries).
Result<HermitianMatrix, WideError> gram_into(const ComplexLaplaceNodes& nodes, LaplaceBasis basis,
                                             std::span<GaussianRational> out);

// Whether `supplied` is the Gram matrix; false for another order.
Result<bool, WideError> check_gram(const ComplexLaplaceNodes& nodes, LaplaceBasis basis,
                                   const HermitianMatrix& supplied);

// Π (1/(2 Re s))^(m²) · [monomial: Π (0!·1!⋯(m−1)!)²] · Π_{h<g} (|s_g − s_h|² / |s_g + conj s_h|²)^(m_g m_h).
Result<Rational128, WideError> gram_determinant(const ComplexLaplaceNodes& nodes, LaplaceBasis basis);

}  // namespace laplace
}  // namespace quorvatrine::exact_complex
