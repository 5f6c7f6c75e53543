// Exact monic Laguerre polynomials, from P_0 = 1, P_1 = x − 1 and
// P_(k+1) = (x − 2k − 1)·P_k − k²·P_(k−1); in closed form the x^k
// coefficient of P_n is (−1)^(n−k)·(n!/k!)·C(n, k), e.g. P_2 = x² − 4x + 2.
// They are orthogonal for ⟨p, q⟩ = Σ_j Σ_k p_j·q_k·(j + k)!, which is
// ∫ p·q·e^(−x) over [0, ∞) because ∫ x^m e^(−x) = m!, and ⟨P_n, P_n⟩ = (n!)².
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
// The two spans must not overlap.
Result<void, WideError> monic_laguerre_into(std::span<Rational128> polynomial, std::span<Rational128> scratch);

// Whether the slice is exactly P_n for n = its length − 1. Walking down from
// c_n = 1 with c_(m−1) = −c_m·m²/(n − m + 1) needs no scratch. A mismatch is
// false; DimensionMismatch for an empty slice.
Result<bool, WideError> check_monic_laguerre(std::span<const Rational128> polynomial);

// ⟨p, q⟩ = Σ_j Σ_k p_j·q_k·(j + k)!; 0 when q is empty or all zero. Zero
// coefficients of p are skipped, and so are the terms of zero coefficients
// of q, though the factorial still advances past them.
Result<Rational128, WideError> factorial_inner_product(std::span<const Rational128> p, std::span<const Rational128> q);

// (n!)² / (2δ)^(2n + 1), which is ‖P‖² for P the monic degree-n polynomial
// orthogonal on [0, ∞) with weight e^(−2δx). InvalidDomain unless δ > 0.
Result<Rational128, WideError> scaled_monic_norm_squared(std::uint64_t degree, const Rational128& delta);

}  // namespace quorvatrine::orthogonal_poly
