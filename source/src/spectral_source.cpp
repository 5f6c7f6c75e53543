/*
 * Decides by exact rational comparison whether a claim holds and computes its two squared radii on
 * the way. Shapes are settled first because the later loops index by n. After that the conditions
 * run one by one, and the first that fails ends the call with an empty result. An arithmetic
 * failure leaves as an error instead, since running out of capacity says nothing about whether the
 * claim is true.
 */
#include "spectral_source.hpp"

#include <limits>

namespace quorvatrine::spectral_source {
namespace {

// Whether the leading n x n block of `full` is `form`, on the upper triangle
// (both are symmetric once this is asked).
bool extends(const Rational128Matrix& full, const Rational128Matrix& form, std::size_t n) {
  for (std::size_t v = 0; v < n; ++v) {
    for (std::size_t i = v; i < n; ++i) {
      if (full.at(v, i) != form.at(v, i)) return false;
    }
  }
  return true;
}

}  // namespace

Result<std::optional<ShiftedGramRadius>, SpectralBoundError> shifted_gram_radius(const ShiftedGramClaim& claim,
                                                                                 SpectralWorkspace workspace) {
  const Rational128Matrix& form = claim.predecessor.form();
  const Rational128Matrix& metric = claim.predecessor.metric().matrix();
  const Rational128Matrix& full = claim.full;
  std::span<const Rational128> f = claim.force;
  std::span<const Rational128> r = claim.response;
  const Rational128& s = claim.shift;
  std::size_t n = form.rows();
  // The test against the largest size stands before n + 1, which would otherwise wrap to 0.
  if (full.stored_rows() != full.stored_cols() || n == std::numeric_limits<std::size_t>::max() ||
      full.rows() != n + 1 || f.size() != n || r.size() != n) {
    return fail(SpectralBoundError::dimension_mismatch());
  }
  auto arithmetic = [](WideError error) { return SpectralBoundError::arithmetic(error); };
  const std::optional<ShiftedGramRadius> no_radius;

  if (s >= Rational128::ZERO) return no_radius;
  if (claim.claimed_squared_radius && *claim.claimed_squared_radius < Rational128::ZERO) return no_radius;
  if (!full.is_symmetric()) return no_radius;
  if (!extends(full, form, n)) return no_radius;
  const Rational128& corner = full.at(n, n);
  // The last unit vector e gives eᵀFe = c, so a negative corner rules out semidefiniteness without
  // an elimination.
  if (corner < Rational128::ZERO) return no_radius;

  // (H − sG) r = f, row by row.
  for (std::size_t i = 0; i < n; ++i) {
    Rational128 form_row = QUORVATRINE_TRY_AS(arithmetic, form.row_dot(i, r));
    Rational128 metric_row = QUORVATRINE_TRY_AS(arithmetic, metric.row_dot(i, r));
    Rational128 scaled = QUORVATRINE_TRY_AS(arithmetic, s.checked_mul(metric_row));
    Rational128 value = QUORVATRINE_TRY_AS(arithmetic, form_row.checked_sub(scaled));
    if (value != f[i]) return no_radius;
  }

  Rational128 coupling = QUORVATRINE_TRY_AS(arithmetic, full.row_dot(n, r));
  Rational128 offset = QUORVATRINE_TRY_AS(arithmetic, claim.center.checked_sub(claim.point));
  if (coupling != offset) return no_radius;

  Inertia counts = QUORVATRINE_TRY(spectral_bounds::symmetric_inertia(full, workspace));
  // Zero eigenvalues are allowed, so a singular F such as [[1, 1], [1, 1]] passes.
  if (counts.negative != 0) return no_radius;

  Rational128 force_response = QUORVATRINE_TRY_AS(arithmetic, checked_dot(r, f));
  Rational128 metric_energy = QUORVATRINE_TRY_AS(arithmetic, metric.quadratic(r));
  Rational128 form_energy = QUORVATRINE_TRY_AS(arithmetic, form.quadratic(r));
  Rational128 shifted_energy = QUORVATRINE_TRY_AS(arithmetic, s.checked_mul(metric_energy));
  // Multiplying the row equations by rᵀ gives rᵀf + s·rᵀGr = rᵀHr. With H = 2, G = 1, s = −1 and r
  // = 1, f is 3 and the balance is 3 − 1 = 2.
  Rational128 balance = QUORVATRINE_TRY_AS(arithmetic, force_response.checked_add(shifted_energy));
  if (balance != form_energy) return no_radius;
  if (form_energy < Rational128::ZERO) return no_radius;

  Rational128 sharp = QUORVATRINE_TRY_AS(arithmetic, corner.checked_mul(form_energy));
  Rational128 loose = QUORVATRINE_TRY_AS(arithmetic, corner.checked_mul(force_response));
  if (claim.claimed_squared_radius && *claim.claimed_squared_radius != sharp) return no_radius;
  Rational128 coupling_squared = QUORVATRINE_TRY_AS(arithmetic, coupling.checked_mul(coupling));
  // A semidefinite F gives coupling² ≤ sharp by Cauchy–Schwarz; a negative shift gives sharp ≤
  // loose when rᵀGr and c are not negative. With b = 1 and c = 1 added to the numbers above: 1 ≤ 2
  // ≤ 3.
  if (coupling_squared > sharp || sharp > loose) return no_radius;

  return std::optional(ShiftedGramRadius{force_response, metric_energy, form_energy, corner, coupling, sharp, loose});
}

}  // namespace quorvatrine::spectral_source
