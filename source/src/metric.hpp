// Prepared metrics: a symmetric positive definite Rational128Matrix together
// with the exact congruence factor that proves it so, and what the factor
// buys: exact solves G x = b and metric adjoints of linear maps.
//
// prepare_metric is the only way to obtain a PreparedMetric. It runs the
// self-checked symmetric congruence of the inertia module on the matrix and
// accepts it only when every eigenvalue is positive, so every pivot of the
// factor is a positive scalar. Positive definiteness is established once;
// every solve and adjoint column afterwards is a forward and a back
// substitution over that factor, O(n²) exact operations.
//
// A PreparedMetric borrows the matrix entries and the caller's
// CongruenceOutput, which must outlive it; the RankWorkspace given to
// prepare_metric is scratch only. It is a small read-only value: pass it
// freely, also twice in one call as domain and codomain metric.
//
// Every answer is re-checked before it is returned: a solve by
// check_metric_solve, an adjoint by check_metric_adjoint. The checks answer
// a truth value; a value that does not hold is false, never an error. All
// storage is the caller's: lengths are checked before the first write and
// nothing is allocated. An arithmetic failure met later may leave outputs
// partly written.
//
// physical_gram_into builds the metric of an anchored moment space (see
// moment_space.hpp), a matrix to prepare like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "elimination.hpp"
#include "inertia.hpp"
#include "moment_space.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(MetricError, Arithmetic, Inertia, NotPositiveDefinite, AdjointVerification);
}  // namespace kinds

// The error of prepared metrics and of the constructions built on them.
// Arithmetic and Inertia print the wrapped error's message alone; the debug
// text is Arithmetic(DimensionMismatch), Inertia(NotSquare),
// NotPositiveDefinite or AdjointVerification.
class MetricError : public errors::Variant<kinds::MetricError, errors::Wraps<WideError>, errors::Wraps<InertiaError>,
                                           errors::None, errors::None> {
 public:
  using Kind = kinds::MetricError;
  using Variant::Variant;

  // A WideError is Arithmetic, so functions returning MetricError can pass
  // WideError results on with QUORVATRINE_TRY.
  MetricError(WideError error) : MetricError(arithmetic(error)) {}

  static MetricError arithmetic(WideError error) {
    return make<MetricError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static MetricError inertia(InertiaError error) {
    return make<MetricError, Kind::Inertia>(errors::Wraps<InertiaError>{error});
  }
  static MetricError not_positive_definite() { return make<MetricError, Kind::NotPositiveDefinite>(); }
  static MetricError adjoint_verification() { return make<MetricError, Kind::AdjointVerification>(); }

  // The wrapped error of Arithmetic or Inertia.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const InertiaError& inertia_error() const { return inner<Kind::Inertia>(); }

  std::string message() const;

  friend bool operator==(const MetricError&, const MetricError&) = default;
};

class PreparedMetric;

namespace metric {

// Factors `matrix` into `output` (permutation n, lower n², pivots n) with
// `rank` as scratch (as inertia::congruence_workspace_size gives for order
// n). A congruence failure is Inertia holding it; a matrix with a zero or
// negative eigenvalue is NotPositiveDefinite, with `output` written. No span
// of `output` or `rank` may overlap another or the matrix's storage.
Result<PreparedMetric, MetricError> prepare_metric(const Rational128Matrix& matrix, CongruenceOutput output,
                                                   RankWorkspace rank);

}  // namespace metric

// A symmetric positive definite matrix G of order n with its verified
// congruence factor: G gathered by the permutation equals L D Lᵀ, L unit
// lower (row-major, stride n), D n positive scalar pivots. Made only by
// metric::prepare_metric; never modified afterwards.
class PreparedMetric {
 public:
  const CongruenceFactor& factor() const { return factor_; }
  // The matrix view this metric was built from (its transposed flag applies).
  const Rational128Matrix& matrix() const { return matrix_; }
  std::size_t order() const { return matrix_.rows(); }

 private:
  PreparedMetric(const CongruenceFactor& factor, const Rational128Matrix& matrix) : factor_(factor), matrix_(matrix) {}
  friend Result<PreparedMetric, MetricError> metric::prepare_metric(const Rational128Matrix&, CongruenceOutput,
                                                                    RankWorkspace);

  CongruenceFactor factor_;
  Rational128Matrix matrix_;
};

namespace metric {

// Solves G x = b into `out` (exactly n) through the factor, with `scratch`
// (at least n) for the substitutions; `out` is written only once all
// arithmetic succeeded. Answers whether check_metric_solve accepts the
// written solution. Wrong lengths are Arithmetic(DimensionMismatch). `out`
// and `scratch` must overlap neither each other, `rhs` nor the metric's storage.
Result<bool, MetricError> metric_solve_into(const PreparedMetric& metric, std::span<const Rational128> rhs,
                                            std::span<Rational128> out, std::span<Rational128> scratch);

// Whether G · solution = rhs exactly, row by row; DimensionMismatch unless
// both have n entries.
Result<bool, WideError> check_metric_solve(const PreparedMetric& metric, std::span<const Rational128> rhs,
                                           std::span<const Rational128> solution);

// The metric adjoint A = G_dom⁻¹ Tᵀ G_cod of a transform T (codomain order x
// domain order), written row-major into `out` (exactly as many entries as
// T, domain order x codomain order) one column at a time, with `scratch` (at
// least the domain order). Verified by check_metric_adjoint before success:
// a refusal is AdjointVerification. Shapes and arithmetic are Arithmetic.
// `out` and `scratch` must overlap neither each other, the transform nor either metric.
Result<void, MetricError> metric_adjoint_into(const Rational128Matrix& transform, const PreparedMetric& domain,
                                              const PreparedMetric& codomain, std::span<Rational128> out,
                                              std::span<Rational128> scratch);

// Whether G_dom · adjoint = Tᵀ · G_cod exactly; DimensionMismatch for shapes
// that do not fit; true when an order is zero.
Result<bool, WideError> check_metric_adjoint(const Rational128Matrix& transform, const PreparedMetric& domain,
                                             const PreparedMetric& codomain, const Rational128Matrix& adjoint);

// The physical Gram matrix of an anchored moment basis at the scale s > 0,
// written row-major into `output` (exactly n·n, n = basis.dimension()): the
// Gram matrix of the basis sequences on −D..D under the weight (s + t²)²,
// summed over the nonnegative points as c(Y)·(s + Y²)² at the row's free
// point Y (c(0) = 1, else 2) plus 2·(s + k²)² at the anchors k = 1..4.
// Overflow when n·n does not fit, DimensionMismatch for another output
// length, InvalidDomain for s ≤ 0, all before any write; a value overflow
// later leaves the entries before it written.
Result<void, WideError> physical_gram_into(const moment_space::MomentBasis& basis, const Rational128& scale,
                                           std::span<Rational128> output);

}  // namespace metric
}  // namespace quorvatrine
