// Cubic Schur responses: the exact third derivative at t = 0 of
// S = s − bᵀ·H⁻¹·b (all functions of t) in the stationary case b(0) = 0, from
// H(0) = H₀ (symmetric, nonsingular), H′(0) = H₁, b′(0) = c₁, b″(0) = c₂ and
// s‴(0) = σ. With y = H₀⁻¹·c₁,
//
//   S‴(0) = (σ − 6·(yᵀ·c₂)) + 6·(yᵀ·H₁·y).
//
// y comes from one LU factorisation of H₀ in the caller's workspace; H₀·y is
// compared with c₁ before S‴(0) is computed. All arithmetic is checked
// Rational128 arithmetic; nothing is allocated.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace kinds {
QUORVATRINE_ENUM(SchurSeriesError, DimensionMismatch, MissingConstant, NotSymmetric, Singular, NonzeroInitialCoupling,
                 Arithmetic, ReconstructionMismatch);
}  // namespace kinds

namespace schur_jets {

// The caller's scratch for order m: factor m² (H₀, then its LU factor),
// permutation m (its row order) and vector m (y).
struct SchurSeriesWorkspace {
  std::span<Rational128> factor;
  std::span<std::size_t> permutation;
  std::span<Rational128> vector;
};

// Arithmetic prints the WideError's message alone.
class SchurSeriesError
    : public errors::Variant<kinds::SchurSeriesError, errors::None, errors::None, errors::None, errors::None,
                             errors::None, errors::Wraps<WideError>, errors::None> {
 public:
  using Kind = kinds::SchurSeriesError;
  using Variant::Variant;

  // WideError results pass on with QUORVATRINE_TRY.
  SchurSeriesError(WideError error) : SchurSeriesError(arithmetic(error)) {}

  static SchurSeriesError dimension_mismatch() { return make<SchurSeriesError, Kind::DimensionMismatch>(); }
  static SchurSeriesError missing_constant() { return make<SchurSeriesError, Kind::MissingConstant>(); }
  static SchurSeriesError not_symmetric() { return make<SchurSeriesError, Kind::NotSymmetric>(); }
  static SchurSeriesError singular() { return make<SchurSeriesError, Kind::Singular>(); }
  static SchurSeriesError nonzero_initial_coupling() { return make<SchurSeriesError, Kind::NonzeroInitialCoupling>(); }
  static SchurSeriesError arithmetic(WideError error) {
    return make<SchurSeriesError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static SchurSeriesError reconstruction_mismatch() { return make<SchurSeriesError, Kind::ReconstructionMismatch>(); }

  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const SchurSeriesError&, const SchurSeriesError&) = default;
};

// S‴(0) for the constant h0, the derivative h1, the coupling c0 (which must
// be zero) with its derivatives c1 and c2, and σ.
// No workspace span may overlap another or an input's storage.
Result<Rational128, SchurSeriesError> cubic_schur_response(const Rational128Matrix& h0, const Rational128Matrix& h1,
                                                           std::span<const Rational128> c0,
                                                           std::span<const Rational128> c1,
                                                           std::span<const Rational128> c2, const Rational128& sigma,
                                                           SchurSeriesWorkspace workspace);

// Checks that h0 (order m, already fitted to the workspace) is symmetric,
// copies it into factor[0..m²] and factors it in place.
// No workspace span may overlap another or h0's storage.
Result<void, SchurSeriesError> factor_constant(const Rational128Matrix& h0, SchurSeriesWorkspace workspace);
// Σ_j M(row, j)·v_j over the row, zero products skipped.
Result<Rational128, WideError> row_dot(const Rational128Matrix& matrix, std::size_t row,
                                       std::span<const Rational128> vector);
// Σ x_i·y_i below the shorter length, zero products skipped.
Result<Rational128, WideError> dot(std::span<const Rational128> x, std::span<const Rational128> y);

}  // namespace schur_jets
}  // namespace quorvatrine
