// Symmetric pencils H − λG (G a PreparedMetric) and exact brackets of their
// generalized eigenvalues λ_1 ≤ … ≤ λ_n (H v = λ G v, with multiplicity).
//
// Everything here is decided by inertia counts alone: for a probe value σ
// the negative count of the shifted form H − σG is the number of λ_i below
// σ and its zero count the number equal to σ (Sylvester's law of inertia;
// G is positive definite). Each probe is the self-checked exact congruence
// of the inertia module, so a bracket is a proof, not an approximation: the
// selected eigenvalue lies strictly inside it, or, with a tie, equals its
// one point. The search stops early when a probe lands on the eigenvalue.
//
// The steps of a probe (the shifted form, the inertia of a symmetric matrix
// in the workspace) are public for the shifted Gram radius. All storage is the caller's SpectralWorkspace, sized by
// spectral_workspace_size; nothing is allocated, and every probe overwrites
// the workspace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "elimination.hpp"
#include "inertia.hpp"
#include "metric.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(SpectralBoundError, DimensionMismatch, NotSymmetric, InvalidIndex, InvalidBracket,
                 SingularPredecessor, Arithmetic, Inertia, Elimination);
}  // namespace kinds

// The error of pencils, brackets and the shifted Gram radius. Arithmetic,
// Inertia and Elimination print the wrapped error's message alone; the
// debug text is e.g. InvalidBracket or Inertia(NotSquare).
class SpectralBoundError
    : public errors::Variant<kinds::SpectralBoundError, errors::None, errors::None, errors::None, errors::None,
                             errors::None, errors::Wraps<WideError>, errors::Wraps<InertiaError>,
                             errors::Wraps<EliminationError>> {
 public:
  using Kind = kinds::SpectralBoundError;
  using Variant::Variant;

  static SpectralBoundError dimension_mismatch() { return make<SpectralBoundError, Kind::DimensionMismatch>(); }
  static SpectralBoundError not_symmetric() { return make<SpectralBoundError, Kind::NotSymmetric>(); }
  static SpectralBoundError invalid_index() { return make<SpectralBoundError, Kind::InvalidIndex>(); }
  static SpectralBoundError invalid_bracket() { return make<SpectralBoundError, Kind::InvalidBracket>(); }
  static SpectralBoundError singular_predecessor() { return make<SpectralBoundError, Kind::SingularPredecessor>(); }
  static SpectralBoundError arithmetic(WideError error) {
    return make<SpectralBoundError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static SpectralBoundError inertia(InertiaError error) {
    return make<SpectralBoundError, Kind::Inertia>(errors::Wraps<InertiaError>{error});
  }
  static SpectralBoundError elimination(EliminationError error) {
    return make<SpectralBoundError, Kind::Elimination>(errors::Wraps<EliminationError>{error});
  }

  // The wrapped error of Arithmetic, Inertia or Elimination.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const InertiaError& inertia_error() const { return inner<Kind::Inertia>(); }
  const EliminationError& elimination_error() const { return inner<Kind::Elimination>(); }

  std::string message() const;

  friend bool operator==(const SpectralBoundError&, const SpectralBoundError&) = default;
};

// Caller scratch of one pencil call, borrowed mutably: `shifted` at least n²
// (H − σG row-major), `factors` and `rank` for the congruence of each probe.
struct SpectralWorkspace {
  std::span<Rational128> shifted;
  CongruenceOutput factors;
  RankWorkspace rank;
};

// Lengths for order n: the congruence sizes of inertia::congruence_workspace_size
// with the integers widened to the determinant size n + n², so one rank
// workspace serves both; all 0 for n = 0.
struct SpectralWorkspaceSize {
  std::size_t permutation = 0;  // n
  std::size_t lower = 0;        // n²
  std::size_t pivots = 0;       // n
  std::size_t integers = 0;     // n + n²
  std::size_t indices = 0;      // 2n
  std::size_t rationals = 0;    // n²
  std::size_t shifted = 0;      // n²
  friend bool operator==(const SpectralWorkspaceSize&, const SpectralWorkspaceSize&) = default;
};

// The answer of bracket_eigenvalue. Without a tie, λ_index lies strictly
// between lower and upper; with one, lower = upper = λ_index and the tie
// holds the 1-based indices (first, last) of all eigenvalues equal to it.
struct EigenvalueBracket {
  Rational128 lower;
  Rational128 upper;
  std::size_t iterations = 0;  // midpoints probed
  std::optional<std::pair<std::size_t, std::size_t>> tie;
  friend bool operator==(const EigenvalueBracket&, const EigenvalueBracket&) = default;
};

// A probe value σ with the inertia of H − σG.
struct SpectralProbe {
  Rational128 shift;
  Inertia inertia;
  friend bool operator==(const SpectralProbe&, const SpectralProbe&) = default;
};

// A symmetric form H and a PreparedMetric G of one order; borrows both.
class SpectralPencil {
 public:
  // DimensionMismatch unless the form is square (stored shape) of the
  // metric's order, then NotSymmetric unless it is exactly symmetric.
  static Result<SpectralPencil, SpectralBoundError> create(const Rational128Matrix& form,
                                                           const PreparedMetric& metric);

  const Rational128Matrix& form() const { return form_; }
  const PreparedMetric& metric() const { return metric_; }
  std::size_t order() const { return form_.rows(); }

 private:
  SpectralPencil(const Rational128Matrix& form, const PreparedMetric& metric) : form_(form), metric_(metric) {}

  Rational128Matrix form_;
  PreparedMetric metric_;
};

namespace spectral_bounds {

// All 0 for n = 0; Inertia(IndependentRank(SizeOverflow)) when n² or 2n
// overflows, as the congruence sizing fails.
Result<SpectralWorkspaceSize, SpectralBoundError> spectral_workspace_size(std::size_t order);

// Brackets λ_index (1-based) starting from [lower, upper] with at most
// `steps` bisection midpoints. InvalidIndex for index 0 or above n;
// InvalidBracket for lower > upper, for endpoints the probes find on the
// wrong side of λ_index, and for equal endpoints that are not λ_index.
// No workspace span may overlap another or the pencil's storage.
Result<EigenvalueBracket, SpectralBoundError> bracket_eigenvalue(const SpectralPencil& pencil, std::size_t index,
                                                                 const Rational128& lower, const Rational128& upper,
                                                                 std::size_t steps, SpectralWorkspace workspace);

// H − σG into the first n² entries of `shifted` (upper triangle computed,
// mirrored) and the n x n view of them. Arithmetic(Overflow) when n² does
// not fit a size, DimensionMismatch for a short slice.
Result<Rational128Matrix, SpectralBoundError> shifted_form_into(const SpectralPencil& pencil, const Rational128& shift,
                                                                std::span<Rational128> shifted);

// The inertia of a symmetric matrix by the congruence into the workspace's
// `factors` and `rank` (`shifted` is not touched); a congruence failure is
// Inertia holding it.
// No workspace span may overlap another or the matrix's storage.
Result<Inertia, SpectralBoundError> symmetric_inertia(const Rational128Matrix& matrix, SpectralWorkspace workspace);

// σ with the inertia of H − σG: the shifted form, then its inertia.
// No workspace span may overlap another or the pencil's storage.
Result<SpectralProbe, SpectralBoundError> probe_inertia(const SpectralPencil& pencil, const Rational128& shift,
                                                        SpectralWorkspace workspace);

}  // namespace spectral_bounds
}  // namespace quorvatrine
