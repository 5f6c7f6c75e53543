// Signed Pick matrices of real atoms (pole p_j, residue r_j of either sign)
// at complex samples z_0 .. z_(n−1):
//   P(k, u) = Σ_j r_j / ((p_j − conj z_k)(p_j − z_u)),
// which is the divided difference (F(conj z_k) − F(z_u)) / (conj z_k − z_u)
// of F(z) = Σ_j r_j / (p_j − z), or F′(z_u) when the two points coincide.
//
// The builder forms each reciprocal 1/(p_j − z_k) once, in caller scratch;
// the check uses none of them and evaluates F at the samples and their
// conjugates instead.
#pragma once

#include <span>

#include "atomic_spectral.hpp"
#include "exact_complex/gaussian.hpp"
#include "exact_complex/hermitian.hpp"
#include "signed_spectral.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::exact_complex::signed_pick {

// F(z); DivisionByZero when z is a pole. Zero without atoms.
Result<GaussianRational, WideError> atom_transform(std::span<const signed_spectral::SpectralAtom> atoms,
                                                   const GaussianRational& z);

// P into `out` (exactly n² entries) with `scratch` of at least atoms·n
// entries. Overflow when a size overflows, DimensionMismatch for short
// slices, DivisionByZero for a real sample on a pole: all before any write.
Result<HermitianMatrix, WideError> pick_gram_into(const RealPoleTable& table,
                                                  std::span<const GaussianRational> samples,
                                                  std::span<GaussianRational> out,
                                                  std::span<GaussianRational> scratch);

// Whether `supplied` is P, replayed through divided differences of F; false
// for another order.
Result<bool, WideError> check_pick_gram(const RealPoleTable& table, std::span<const GaussianRational> samples,
                                        const HermitianMatrix& supplied);

}  // namespace quorvatrine::exact_complex::signed_pick
