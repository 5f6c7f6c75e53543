// Hermite interpolation: the polynomial of degree below N that takes
// prescribed Taylor coefficients at pairwise distinct nodes, node x with
// multiplicity m fixing the first m Taylor coefficients p^(k)(x)/k!, k < m,
// where N is the sum of the multiplicities; an independent re-check of such
// an interpolant; and the normalized confluent Vandermonde determinant.
//
// Values come in blocks, one per node in node order, of as many entries as
// the node's multiplicity. All three functions validate the node data the
// same way before anything else: DimensionMismatch when the node and
// multiplicity counts differ; then node by node, InvalidDomain for a
// multiplicity 0, then InvalidDomain for a node equal to an earlier one,
// then Overflow should N leave 64 bits. Validation failures leave every
// output untouched; an Overflow met later can leave outputs and scratch
// partly written. Nothing is allocated.
#pragma once

#include <cstdint>
#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::hermite {

// Writes the N coefficients of the interpolant (confluent Newton divided
// differences, then expansion into the power basis). values and polynomial
// must hold exactly N entries and scratch at least 2N (Overflow first when
// 2N does not fit), else DimensionMismatch; only the first 2N scratch
// entries are touched. N = 0 succeeds without writing.
// `scratch` must overlap no other span; `polynomial` may overlap the nodes or values.
Result<void, WideError> hermite_interpolate_into(std::span<const Rational128> nodes,
                                                 std::span<const std::uint64_t> multiplicities,
                                                 std::span<const Rational128> values,
                                                 std::span<Rational128> polynomial, std::span<Rational128> scratch);

// True when `polynomial` (any length) has degree below N and meets every
// condition, re-derived from the polynomial by Taylor shifts at each node;
// a claim that does not hold is false. values must hold exactly N entries
// and, when there is a node, scratch at least the largest multiplicity,
// else DimensionMismatch.
// `scratch` must overlap no other span.
Result<bool, WideError> check_hermite_interpolation(std::span<const Rational128> nodes,
                                                    std::span<const std::uint64_t> multiplicities,
                                                    std::span<const Rational128> values,
                                                    std::span<const Rational128> polynomial,
                                                    std::span<Rational128> scratch);

// Π over node pairs k < j of (x_j − x_k)^(m_j·m_k), 1 for fewer than two
// nodes. This is the confluent Vandermonde determinant when each node
// contributes its Taylor-coefficient rows (derivatives divided by k!).
Result<Rational128, WideError> normalized_confluent_det(std::span<const Rational128> nodes,
                                                        std::span<const std::uint64_t> multiplicities);

}  // namespace quorvatrine::hermite
