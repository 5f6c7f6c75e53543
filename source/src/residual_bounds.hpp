// Residual energy enclosures. For a candidate x the energy is
// E(x) = xᵀ·A·x − 2·fᵀ·x + c; when the actual problem is only known to lie
// within data-error allowances of a nominal one, its energy at x is
// enclosed instead.
//
// The enclosure's centre is the nominal energy and its radius is
// α_c + 2·α_f·R + α_A·R², where α_c bounds the error of the scalar, α_f the
// Euclidean norm of the forcing error, α_A the Frobenius norm of the matrix
// error and R the Euclidean norm of the candidate. Before answering, the
// allowances and the norm bound are verified exactly against the two
// problems and the candidate, by their squares, so no root is ever taken;
// the actual energy itself is never needed. All arithmetic is checked
// Rational128 arithmetic over borrowed views and slices.
#pragma once

#include <span>
#include <string>

#include "inertia.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// E(x) = xᵀ·A·x − 2·fᵀ·x + c with A symmetric of order n and f of n entries.
struct EnergyProblem {
  Rational128Matrix matrix;
  std::span<const Rational128> forcing;
  Rational128 scalar;
};

// Allowances, none negative: |c_actual − c_nominal| ≤ scalar,
// ‖f_actual − f_nominal‖ ≤ forcing, ‖A_actual − A_nominal‖_F ≤ operator_norm
// (the operator allowance; `operator` is reserved in C++).
struct DataErrorBounds {
  Rational128 scalar;
  Rational128 forcing;
  Rational128 operator_norm;
};

// The nominal energy minus and plus the radius.
struct EnergyEnclosure {
  Rational128 lower;
  Rational128 upper;
  friend bool operator==(const EnergyEnclosure&, const EnergyEnclosure&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(ResidualBoundError, Arithmetic, Inertia, InsufficientAllowance, LowerBoundViolated,
                 UnverifiedIdentity);
}  // namespace kinds

// The error of the enclosure. Arithmetic and Inertia print the wrapped
// message alone; the enclosure returns only Arithmetic and
// InsufficientAllowance, the rest belong to its callers' vocabulary.
class ResidualBoundError
    : public errors::Variant<kinds::ResidualBoundError, errors::Wraps<WideError>, errors::Wraps<InertiaError>,
                             errors::None, errors::None, errors::None> {
 public:
  using Kind = kinds::ResidualBoundError;
  using Variant::Variant;

  // WideError results pass on with QUORVATRINE_TRY.
  ResidualBoundError(WideError error) : ResidualBoundError(arithmetic(error)) {}

  static ResidualBoundError arithmetic(WideError error) {
    return make<ResidualBoundError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static ResidualBoundError inertia(InertiaError error) {
    return make<ResidualBoundError, Kind::Inertia>(errors::Wraps<InertiaError>{std::move(error)});
  }
  static ResidualBoundError insufficient_allowance() {
    return make<ResidualBoundError, Kind::InsufficientAllowance>();
  }
  static ResidualBoundError lower_bound_violated() { return make<ResidualBoundError, Kind::LowerBoundViolated>(); }
  static ResidualBoundError unverified_identity() { return make<ResidualBoundError, Kind::UnverifiedIdentity>(); }

  // The wrapped error of Arithmetic or Inertia.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const InertiaError& inertia_error() const { return inner<Kind::Inertia>(); }

  std::string message() const;

  friend bool operator==(const ResidualBoundError&, const ResidualBoundError&) = default;
};

namespace residual_bounds {

// E(x); DimensionMismatch for shapes, InvalidDomain for an asymmetric A.
Result<Rational128, WideError> exact_energy(const EnergyProblem& problem, std::span<const Rational128> candidate);

// [E_nominal(x) − radius, E_nominal(x) + radius] once the actual problem is
// verified within `allowance` of the nominal one and ‖x‖ ≤ norm_bound.
Result<EnergyEnclosure, ResidualBoundError> checked_perturbed_energy_interval(const EnergyProblem& actual,
                                                                              const EnergyProblem& nominal,
                                                                              std::span<const Rational128> candidate,
                                                                              const DataErrorBounds& allowance,
                                                                              const Rational128& norm_bound);

}  // namespace residual_bounds
}  // namespace quorvatrine
