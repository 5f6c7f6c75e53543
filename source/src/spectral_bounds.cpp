/*
 * Encloses one eigenvalue of a symmetric pencil by asking, at chosen points, how many eigenvalues
 * lie below, on and above the point. bracket_eigenvalue probes the lower endpoint, then the upper
 * one, then midpoints. Each probe fills the shifted matrix, factors it and keeps just the three
 * counts, which position_of turns into the side to keep. Since the counts leave the workspace by
 * value, one workspace serves a whole search. Failures of the arithmetic and inertia layers are
 * wrapped in SpectralBoundError and end the call.
 */
#include "spectral_bounds.hpp"

#include <algorithm>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {

std::string SpectralBoundError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "spectral dimensions or workspace do not agree";
    case Kind::NotSymmetric:
      return "spectral form must be symmetric";
    case Kind::InvalidIndex:
      return "eigenvalue index is outside the pencil";
    case Kind::InvalidBracket:
      return "endpoints do not enclose the selected eigenvalue";
    case Kind::SingularPredecessor:
      return "the predecessor determinant is zero";
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Inertia:
      return inertia_error().message();
    case Kind::Elimination:
      return elimination_error().message();
  }
  throw InternalFault("unknown SpectralBoundError");
}

Result<SpectralPencil, SpectralBoundError> SpectralPencil::create(const Rational128Matrix& form,
                                                                  const PreparedMetric& metric) {
  if (form.stored_rows() != form.stored_cols() || form.rows() != metric.order()) {
    return fail(SpectralBoundError::dimension_mismatch());
  }
  // Symmetry has to hold before a pencil exists: shifted_form_into reads the upper triangle alone,
  // so a differing lower entry would be ignored without notice.
  if (!form.is_symmetric()) return fail(SpectralBoundError::not_symmetric());
  return SpectralPencil(form, metric);
}

namespace spectral_bounds {
namespace {

// Where λ_index lies relative to a probe value σ.
enum class Position : std::uint8_t { Below, Tie, Above };

// From the counts: λ_1 … λ_m are below σ, λ_{m+1} … λ_{m+z} equal it.
Result<Position, SpectralBoundError> position_of(std::size_t index, const Inertia& inertia) {
  // With 2 negative, 1 zero and 3 positive counts, index 2 is Below, 3 is Tie, 4 to 6 are Above,
  // and 0 or 7 is InvalidIndex.
  std::size_t below = inertia.negative;
  std::size_t through_tie = below + inertia.zero;
  if (index == 0 || index > through_tie + inertia.positive) return fail(SpectralBoundError::invalid_index());
  if (index <= below) return Position::Below;
  if (index <= through_tie) return Position::Tie;
  return Position::Above;
}

// The one-point bracket at an eigenvalue σ hit by `probe`.
EigenvalueBracket tie_at(const SpectralProbe& probe, std::size_t iterations) {
  // Needs a zero count of at least 1, which a Tie from position_of guarantees. With 2 negative and
  // 3 zero the tie is (3, 5).
  const Inertia& counts = probe.inertia;
  return EigenvalueBracket{probe.shift, probe.shift, iterations,
                           std::pair{counts.negative + 1, counts.negative + counts.zero}};
}

// (a + b) / 2, or a/2 + b/2 when the sum alone overflows.
Result<Rational128, WideError> midpoint(const Rational128& a, const Rational128& b) {
  static constexpr Rational128 two = Rational128::from_integer(2);
  auto sum = a.checked_add(b);
  if (sum) return sum->checked_div(two);
  // Halving first can help only against an overflowing sum, so other errors are returned as they
  // are. The halved route can fail as well, and its error then reaches the caller.
  if (sum.error() != WideError::Overflow) return fail(sum.error());
  Rational128 half_a = QUORVATRINE_TRY(a.checked_div(two));
  Rational128 half_b = QUORVATRINE_TRY(b.checked_div(two));
  return half_a.checked_add(half_b);
}

}  // namespace

Result<SpectralWorkspaceSize, SpectralBoundError> spectral_workspace_size(std::size_t order) {
  if (order == 0) return SpectralWorkspaceSize{};
  CongruenceWorkspaceSize congruence =
      QUORVATRINE_TRY_AS(SpectralBoundError::inertia, inertia::congruence_workspace_size(order));
  auto determinant = elimination::determinant_workspace_size(order);
  if (!determinant) {
    // Wrapped in two layers so that a failed determinant size looks to the caller like a failed
    // congruence size.
    return fail(SpectralBoundError::inertia(InertiaError::independent_rank(determinant.error())));
  }
  return SpectralWorkspaceSize{
      .permutation = congruence.permutation,
      .lower = congruence.lower,
      .pivots = congruence.pivots,
      .integers = std::max(congruence.rank.integers, *determinant),
      .indices = congruence.rank.indices,
      .rationals = congruence.rank.rationals,
      .shifted = congruence.lower,
  };
}

Result<Rational128Matrix, SpectralBoundError> shifted_form_into(const SpectralPencil& pencil, const Rational128& shift,
                                                                std::span<Rational128> shifted) {
  std::size_t n = pencil.order();
  auto square = sizes::product(n, n);
  if (!square) return fail(SpectralBoundError::arithmetic(WideError::Overflow));
  if (shifted.size() < *square) return fail(SpectralBoundError::dimension_mismatch());
  const Rational128Matrix& form = pencil.form();
  const Rational128Matrix& metric = pencil.metric().matrix();
  // Starting i at v computes each mirrored pair once. For n = 3, entry (0, 2) goes to positions 2
  // and 6. An arithmetic failure midway leaves the entries written so far in the buffer.
  for (std::size_t v = 0; v < n; ++v) {
    for (std::size_t i = v; i < n; ++i) {
      // checked_mul gives 0 without multiplying when σ or G(v, i) is zero,
      // and checked_sub keeps H(v, i) for a zero product.
      Rational128 scaled = QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, shift.checked_mul(metric.at(v, i)));
      Rational128 entry = QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, form.at(v, i).checked_sub(scaled));
      shifted[v * n + i] = entry;
      shifted[i * n + v] = entry;
    }
  }
  // A longer buffer is accepted, but the view must cover exactly n² entries.
  return QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, Rational128Matrix::create(n, n, shifted.first(*square)));
}

Result<Inertia, SpectralBoundError> symmetric_inertia(const Rational128Matrix& matrix, SpectralWorkspace workspace) {
  CongruenceFactor factor = QUORVATRINE_TRY_AS(
      SpectralBoundError::inertia, inertia::symmetric_congruence_into(matrix, workspace.factors, workspace.rank));
  return factor.inertia();
}

Result<SpectralProbe, SpectralBoundError> probe_inertia(const SpectralPencil& pencil, const Rational128& shift,
                                                        SpectralWorkspace workspace) {
  Rational128Matrix shifted = QUORVATRINE_TRY(shifted_form_into(pencil, shift, workspace.shifted));
  Inertia counts = QUORVATRINE_TRY(symmetric_inertia(shifted, workspace));
  return SpectralProbe{shift, counts};
}

Result<EigenvalueBracket, SpectralBoundError> bracket_eigenvalue(const SpectralPencil& pencil, std::size_t index,
                                                                 const Rational128& lower, const Rational128& upper,
                                                                 std::size_t steps, SpectralWorkspace workspace) {
  // Tested before any probe, so a bad index costs no factorisation and is reported ahead of
  // reversed endpoints.
  if (index == 0 || index > pencil.order()) return fail(SpectralBoundError::invalid_index());
  if (lower > upper) return fail(SpectralBoundError::invalid_bracket());

  SpectralProbe at_lower = QUORVATRINE_TRY(probe_inertia(pencil, lower, workspace));
  switch (QUORVATRINE_TRY(position_of(index, at_lower.inertia))) {
    case Position::Below:
      return fail(SpectralBoundError::invalid_bracket());
    case Position::Tie:
      // A hit on the lower endpoint ends the search with 0 iterations, and the upper one is never
      // probed.
      return tie_at(at_lower, 0);
    case Position::Above:
      break;
  }
  // The eigenvalue is now known to lie above lower, so an equal upper endpoint cannot enclose it.
  if (lower == upper) return fail(SpectralBoundError::invalid_bracket());

  SpectralProbe at_upper = QUORVATRINE_TRY(probe_inertia(pencil, upper, workspace));
  switch (QUORVATRINE_TRY(position_of(index, at_upper.inertia))) {
    case Position::Above:
      return fail(SpectralBoundError::invalid_bracket());
    case Position::Tie:
      return tie_at(at_upper, 0);
    case Position::Below:
      break;
  }

  Rational128 low = lower;
  Rational128 high = upper;
  // Invariant: the eigenvalue lies strictly between low and high, because a hit returns at once.
  // For an eigenvalue of √2 in [1, 2], 3/2 becomes high, then 5/4 becomes low, so two steps give
  // [5/4, 3/2]. Zero steps return the endpoints unchanged. If a midpoint or probe fails, the error
  // replaces the bracket narrowed so far.
  for (std::size_t done = 0; done < steps; ++done) {
    Rational128 middle = QUORVATRINE_TRY_AS(SpectralBoundError::arithmetic, midpoint(low, high));
    SpectralProbe probe = QUORVATRINE_TRY(probe_inertia(pencil, middle, workspace));
    switch (QUORVATRINE_TRY(position_of(index, probe.inertia))) {
      case Position::Tie:
        // The midpoint that hit counts as probed, hence done + 1.
        return tie_at(probe, done + 1);
      case Position::Above:
        low = middle;
        break;
      case Position::Below:
        high = middle;
        break;
    }
  }
  return EigenvalueBracket{low, high, steps, std::nullopt};
}

}  // namespace spectral_bounds
}  // namespace quorvatrine
