// Exact least squares given only through Gram data.
//
// The family b_1 … b_n enters only as its Gram matrix G (a prepared metric),
// the target t only as the inner products p_i = ⟨b_i, t⟩ and ‖t‖². The
// closest combination Σ c_i b_i to t uses c = G⁻¹·p, computed by one solve
// through G's congruence factor; its squared distance, the optimum, is
// ‖t‖² − ⟨p, c⟩. That optimum can only be negative when [[G, p], [pᵀ, ‖t‖²]]
// fails to be positive semidefinite, so both the construction and the check
// report it as an error rather than answering false. Nothing is allocated.
#pragma once

#include <span>
#include <string>
#include <utility>

#include "metric.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(GramFitError, Arithmetic, Metric, TargetNotPositiveSemidefinite, SolveVerification);
}  // namespace kinds

// The error of Gram least squares. Arithmetic and Metric print the wrapped
// error's message alone; the debug text is Arithmetic(DimensionMismatch),
// Metric(Arithmetic(DimensionMismatch)), TargetNotPositiveSemidefinite or
// SolveVerification.
class GramFitError : public errors::Variant<kinds::GramFitError, errors::Wraps<WideError>, errors::Wraps<MetricError>,
                                            errors::None, errors::None> {
 public:
  using Kind = kinds::GramFitError;
  using Variant::Variant;

  // WideError and MetricError results pass on with QUORVATRINE_TRY.
  GramFitError(WideError error) : GramFitError(arithmetic(error)) {}
  GramFitError(MetricError error) : GramFitError(metric(std::move(error))) {}

  static GramFitError arithmetic(WideError error) {
    return make<GramFitError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static GramFitError metric(MetricError error) {
    return make<GramFitError, Kind::Metric>(errors::Wraps<MetricError>{std::move(error)});
  }
  static GramFitError target_not_positive_semidefinite() {
    return make<GramFitError, Kind::TargetNotPositiveSemidefinite>();
  }
  static GramFitError solve_verification() { return make<GramFitError, Kind::SolveVerification>(); }

  // The wrapped error of Arithmetic or Metric.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const MetricError& metric_error() const { return inner<Kind::Metric>(); }

  std::string message() const;

  friend bool operator==(const GramFitError&, const GramFitError&) = default;
};

// The target t as the Gram data knows it: p (one entry per metric row) and ‖t‖².
struct GramTarget {
  std::span<const Rational128> pairings;
  Rational128 squared_norm;
};

namespace least_squares {

// Writes the response c with G·c = p into `response` (exactly n) with
// `scratch` (at least n) and answers the optimum ‖t‖² − ⟨p, c⟩. The solve's
// errors, wrong lengths included, are Metric; a solve that does not re-check
// is SolveVerification; a negative optimum is TargetNotPositiveSemidefinite
// with the response written.
// `response` and `scratch` must overlap neither each other, the target nor the metric.
Result<Rational128, GramFitError> gram_least_squares_into(const PreparedMetric& metric, const GramTarget& target,
                                                          std::span<Rational128> response,
                                                          std::span<Rational128> scratch);

// Whether `response` solves G·c = p and `optimum` is exactly ‖t‖² − ⟨p, c⟩;
// wrong lengths are Arithmetic(DimensionMismatch), a negative ‖t‖² − ⟨p, c⟩
// of a true solve is TargetNotPositiveSemidefinite.
Result<bool, GramFitError> check_gram_least_squares(const PreparedMetric& metric, const GramTarget& target,
                                                    std::span<const Rational128> response,
                                                    const Rational128& optimum);

}  // namespace least_squares
}  // namespace quorvatrine
