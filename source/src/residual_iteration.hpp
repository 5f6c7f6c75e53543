// Exact steepest-descent steps for a residual whose size is taken in a
// prepared metric.
//
// A linear map T (m x d) sends a domain space with the prepared metric H
// into a codomain space with the prepared metric G. For the current residual
// x in the codomain, residual_step computes the metric gradient direction
// δ = H⁻¹·Tᵀ·G·x with one solve over H's congruence factor, moves the
// residual to x − σ·T·δ, and reports ‖x‖²_G both before and after together
// with the decrease. The step length σ is the exact line
// minimiser ⟨Tᵀ·G·x, δ⟩ / ‖T·δ‖²_G (Adaptive) or a caller's value (Fixed).
//
// Every identity the step relies on is re-checked exactly; one that fails is
// Verification. A fixed step that is negative or would not descend is
// answered with no step, not an error. All five intermediate vectors live in
// the caller's ResidualWorkspace; nothing is allocated.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "inertia.hpp"
#include "metric.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(ResidualError, Arithmetic, Metric, Inertia, Verification);
QUORVATRINE_ENUM(StepSize, Fixed, Adaptive);
}  // namespace kinds

// The error of residual steps. The wrapping variants print the wrapped
// error's message alone; the debug text is Arithmetic(DimensionMismatch),
// Metric(NotPositiveDefinite), Inertia(...) or Verification. No step returns
// Inertia; it belongs to the vocabulary of callers that prepare metrics.
class ResidualError : public errors::Variant<kinds::ResidualError, errors::Wraps<WideError>,
                                             errors::Wraps<MetricError>, errors::Wraps<InertiaError>, errors::None> {
 public:
  using Kind = kinds::ResidualError;
  using Variant::Variant;

  // WideError and MetricError results pass on with QUORVATRINE_TRY.
  ResidualError(WideError error) : ResidualError(arithmetic(error)) {}
  ResidualError(MetricError error) : ResidualError(metric(std::move(error))) {}

  static ResidualError arithmetic(WideError error) {
    return make<ResidualError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static ResidualError metric(MetricError error) {
    return make<ResidualError, Kind::Metric>(errors::Wraps<MetricError>{std::move(error)});
  }
  static ResidualError inertia(InertiaError error) {
    return make<ResidualError, Kind::Inertia>(errors::Wraps<InertiaError>{std::move(error)});
  }
  static ResidualError verification() { return make<ResidualError, Kind::Verification>(); }

  // The wrapped error of Arithmetic, Metric or Inertia.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const MetricError& metric_error() const { return inner<Kind::Metric>(); }
  const InertiaError& inertia_error() const { return inner<Kind::Inertia>(); }

  std::string message() const;

  friend bool operator==(const ResidualError&, const ResidualError&) = default;
};

// How the step length is chosen: Fixed(σ) uses σ (a negative σ is never
// stepped); Adaptive takes the exact line minimiser, 0 at a stationary point.
class StepSize : public errors::Variant<kinds::StepSize, errors::Wraps<Rational128>, errors::None> {
 public:
  using Kind = kinds::StepSize;
  using Variant::Variant;

  static StepSize fixed(const Rational128& step) {
    return make<StepSize, Kind::Fixed>(errors::Wraps<Rational128>{step});
  }
  static StepSize adaptive() { return make<StepSize, Kind::Adaptive>(); }

  bool is_adaptive() const { return kind() == Kind::Adaptive; }
  // σ of Fixed.
  const Rational128& fixed_step() const { return inner<Kind::Fixed>(); }

  friend bool operator==(const StepSize&, const StepSize&) = default;
};

class PreparedMetricAdjoint;

namespace residual_iteration {

// Binds the map T to its domain metric (order = T's logical columns) and
// codomain metric (order = T's logical rows); DimensionMismatch otherwise.
// Nothing is computed. The two metrics may be the same value.
Result<PreparedMetricAdjoint, WideError> prepare_metric_adjoint(const Rational128Matrix& map,
                                                                const PreparedMetric& domain,
                                                                const PreparedMetric& codomain);

}  // namespace residual_iteration

// A map T with its domain metric H and codomain metric G, shapes checked;
// made only by residual_iteration::prepare_metric_adjoint. Borrows the
// storage behind the three.
class PreparedMetricAdjoint {
 public:
  const Rational128Matrix& map() const { return map_; }
  const PreparedMetric& domain() const { return domain_; }
  const PreparedMetric& codomain() const { return codomain_; }

 private:
  PreparedMetricAdjoint(const Rational128Matrix& map, const PreparedMetric& domain, const PreparedMetric& codomain)
      : map_(map), domain_(domain), codomain_(codomain) {}
  friend Result<PreparedMetricAdjoint, WideError> residual_iteration::prepare_metric_adjoint(
      const Rational128Matrix&, const PreparedMetric&, const PreparedMetric&);

  Rational128Matrix map_;
  PreparedMetric domain_;
  PreparedMetric codomain_;
};

// The caller's scratch of a step, with m the codomain and d the domain
// order; each slice needs at least the length named.
struct ResidualWorkspace {
  std::span<Rational128> weighted_residual;  // m: w = G·x
  std::span<Rational128> transpose_rhs;      // d: r = Tᵀ·w
  std::span<Rational128> direction;          // d: δ with H·δ = r
  std::span<Rational128> image;              // m: y = T·δ
  std::span<Rational128> solve;              // d: scratch of the metric solve
};

// A step taken: σ, ‖x‖²_G, ‖x − σ·y‖²_G, descent = before − after, and
// whether x is G-orthogonal to the range of T (r = 0).
struct ResidualStep {
  Rational128 step;
  Rational128 before;
  Rational128 after;
  Rational128 descent;
  bool stationary = false;

  friend bool operator==(const ResidualStep&, const ResidualStep&) = default;
};

namespace residual_iteration {

// One step from the residual x (m entries) into `next` (exactly m entries).
// Lengths are checked before anything is written (Arithmetic holding
// DimensionMismatch). No step (an empty answer) for a negative fixed σ or
// one with σ·h > 2g; `next` is then untouched. Fixed(0) only measures x and
// copies it to `next`, without the solve. A failed re-check is Verification.
// An arithmetic failure may leave workspace entries and a prefix of `next`
// written.
// No workspace span may overlap another, `next`, the residual or the map's storage.
Result<std::optional<ResidualStep>, ResidualError> residual_step(const PreparedMetricAdjoint& map,
                                                                 std::span<const Rational128> residual,
                                                                 const StepSize& step, std::span<Rational128> next,
                                                                 ResidualWorkspace workspace);

}  // namespace residual_iteration
}  // namespace quorvatrine
