// Power moments of finite centered windows of exact weights, the
// boundary-flat projection that cancels a window's moments of orders 0, 1
// and 2, its re-check, and, for a window whose low-order moments are all
// zero, its leading moment jet.
//
// A window has odd length L = 2h + 1; entry i sits at the integer position
// i − h, so the centre is index h. Its moment of order k is
// m_k = Σ_i w_i·(i − h)^k with 0^0 = 1. Every entry rejects an even length
// (zero included) with DimensionMismatch. Powers are built as a running term
// multiplied once per moment and never beyond the last one asked for; zero
// weights and the zero node skip the multiplications, so only terms and
// partial sums that are actually needed can overflow. Nothing is allocated.
#pragma once

#include <cstdint>
#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::moments {

// Leading jet when m_0, …, m_(n−1) are zero: ordinary = (−1)^n·2·m_n² and
// order = 2n + 1.
struct MomentJet {
  Rational128 ordinary;
  std::uint64_t order = 0;

  // The Taylor coefficient ordinary / order!, by exact division by 2, 3, …,
  // order in turn; zero, or an order of 0 or 1, answers ordinary itself.
  Result<Rational128, WideError> taylor() const;

  friend bool operator==(const MomentJet&, const MomentJet&) = default;
};

// m_k of the window into moments[k] for every slot k (an empty output is
// fine). The slots are zeroed and then accumulated in place, so after an
// Overflow they hold partial sums.
Result<void, WideError> moments_into(std::span<const Rational128> window, std::span<Rational128> moments);

// Copies the source with its three central entries (positions −1, 0, +1)
// replaced by the one choice of values that makes the moments of orders 0,
// 1 and 2 zero.
// DimensionMismatch unless both lengths are equal and odd, InvalidDomain for
// length 1. `projected` is written only once every value is computed.
Result<void, WideError> boundary_flat_project_into(std::span<const Rational128> source,
                                                   std::span<Rational128> projected);

// Whether `projected` agrees with the source outside the central triple and
// has vanishing moments of orders 0, 1 and 2; the projection itself is not
// recomputed. The same shape errors as the projection.
Result<bool, WideError> check_projection_result(std::span<const Rational128> source,
                                                std::span<const Rational128> projected);

// The jet of order n of the window. Overflow for n above 2^63 − 1 (2n + 1
// must fit), DimensionMismatch for a scratch of n entries or fewer or an even
// window, InvalidDomain when one of m_0 … m_(n−1) is nonzero. The moments
// m_0 … m_n are left in the first n + 1 scratch slots; later slots are not
// touched.
// `scratch` must not overlap the window.
Result<MomentJet, WideError> boundary_flat_jet(std::span<const Rational128> window, std::uint64_t moment_order,
                                               std::span<Rational128> scratch);

}  // namespace quorvatrine::moments
