// The shifted Gram radius: a checked claim about a symmetric pencil (H, G)
// of order n and a one-step extension F = [[H, b], [bᵀ, c]] of its form.
//
// Given a negative shift s and a response r with (H − sG) r = f, a positive
// semidefinite F and a point with center − point = bᵀ r, it follows that
// c · rᵀf ≥ c · rᵀHr ≥ (center − point)²: the loose and the sharp squared
// radius about the center. shifted_gram_radius checks every one of
// these conditions exactly, the cheap ones before the congruence of F, and
// answers the radii only when all hold. A condition that fails is the empty
// answer, not an error, so a false claim is told apart from a malformed one:
// errors are left to shapes, arithmetic capacity and the congruence.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "spectral_bounds.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// The claim, as borrowed views: the predecessor pencil of order n, the
// shift s, force f and response r (n entries each), the full matrix F of
// order n + 1, the center and the point, and optionally a squared radius
// that must equal the sharp one.
struct ShiftedGramClaim {
  SpectralPencil predecessor;
  Rational128 shift;
  std::span<const Rational128> force;
  std::span<const Rational128> response;
  Rational128Matrix full;
  Rational128 center;
  Rational128 point;
  std::optional<Rational128> claimed_squared_radius;
};

// The certified values of a claim that holds.
struct ShiftedGramRadius {
  Rational128 force_response;  // rᵀ f
  Rational128 metric_energy;   // rᵀ G r
  Rational128 form_energy;     // rᵀ H r
  Rational128 corner;          // c = F(n, n)
  Rational128 coupling;        // bᵀ r, equal to center − point
  Rational128 sharp_squared;   // c · rᵀ H r
  Rational128 loose_squared;   // c · rᵀ f
  friend bool operator==(const ShiftedGramRadius&, const ShiftedGramRadius&) = default;
};

namespace spectral_source {

// The radii when the claim holds, nothing when it does not. The congruence
// of F uses just `factors` and `rank` from the workspace, which must be
// sized for order n + 1. DimensionMismatch for shapes that do not fit,
// Arithmetic for capacity, Inertia for a congruence failure.
// No workspace span may overlap another or the claim's storage.
Result<std::optional<ShiftedGramRadius>, SpectralBoundError> shifted_gram_radius(const ShiftedGramClaim& claim,
                                                                                 SpectralWorkspace workspace);

}  // namespace spectral_source
}  // namespace quorvatrine
