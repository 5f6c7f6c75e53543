// Monic Laguerre polynomials, exactly: P_0 = 1, P_1 = x − 1 and
// P_k = (x − (2k − 1))·P_(k−1) − (k − 1)²·P_(k−2), whose coefficients are
// c_k = (−1)^(n−k)·C(n, k)·n!/k! (P_2 = x² − 4x + 2). They are orthogonal
// under the factorial inner product ⟨p, q⟩ = Σ_j Σ_k p_j·q_k·(j + k)!, the
// integral of p·q against e^(−x) on [0, ∞), with ⟨P_n, P_n⟩ = (n!)².
//
// Polynomials are coefficient slices in ascending order. Every operation is
// checked Rational128 arithmetic; nothing is allocated.
#pragma once

#include <cstdint>
#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::orthogonal_poly {

// Writes P_n into `polynomial` for n = its length − 1 by the three-term
// recurrence, the previous polynomial kept in `scratch`: afterwards its first
// n + 1 entries hold P_(n−1) (zero for n = 0); later scratch entries are
// untouched. DimensionMismatch for an empty polynomial or a scratch shorter
// than it; an Overflow leaves both slices partly computed.
Result<void, WideError> monic_laguerre_into(std::span<Rational128> polynomial, std::span<Rational128> scratch);

// Whether the slice is exactly P_n for n = its length − 1, each coefficient
// derived from its upper neighbour by the ratio −m²/(n − m + 1), so no
// scratch is needed. A mismatch is false; DimensionMismatch for an empty
// slice.
Result<bool, WideError> check_monic_laguerre(std::span<const Rational128> polynomial);

// ⟨p, q⟩ = Σ_j Σ_k p_j·q_k·(j + k)!; 0 when q is empty or all zero. Zero
// coefficients of p are skipped, and so are the terms of zero coefficients
// of q, though the factorial still advances past them.
Result<Rational128, WideError> factorial_inner_product(std::span<const Rational128> p, std::span<const Rational128> q);

// (n!)² / (2δ)^(2n + 1), the squared norm of the monic degree-n orthogonal
// polynomial for the weight e^(−2δx) on [0, ∞); InvalidDomain unless δ > 0.
Result<Rational128, WideError> scaled_monic_norm_squared(std::uint64_t degree, const Rational128& delta);

}  // namespace quorvatrine::orthogonal_poly
