/*
 * Admits a form and metric as a GeneralizedPair through a chain of checks, each returning its own
 * PencilError at once. Shape and form symmetry come before the congruence of the metric, whose
 * inertia then decides definiteness.
 */
#include "pencil.hpp"

#include "support/fault.hpp"

namespace quorvatrine {

std::string PencilError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "form and metric must be square with the same order";
    case Kind::AsymmetricForm:
      return "form must be exactly symmetric";
    case Kind::AsymmetricMetric:
      return "metric must be exactly symmetric";
    case Kind::MetricNotPositiveDefinite:
      return "metric must be positive definite";
    case Kind::MetricVerification:
      return "metric verification failed: " + inertia_error().message();
  }
  throw InternalFault("unknown PencilError");
}

namespace pencil {

Result<GeneralizedPair, PencilError> check_generalized_pair(const Rational128Matrix& form,
                                                            const Rational128Matrix& metric, CongruenceOutput outputs,
                                                            RankWorkspace rank) {
  std::size_t n = form.rows();
  if (form.cols() != n || metric.rows() != n || metric.cols() != n) return fail(PencilError::dimension_mismatch());
  if (!form.is_symmetric()) return fail(PencilError::asymmetric_form());
  auto factor = inertia::symmetric_congruence_into(metric, outputs, rank);
  if (!factor) {
    // The metric's asymmetry surfaces here, as a congruence error; other failures keep the
    // InertiaError that message() appends.
    if (factor.error().kind() == InertiaError::Kind::NotSymmetric) return fail(PencilError::asymmetric_metric());
    return fail(PencilError::metric_verification(factor.error()));
  }
  // Congruence preserves eigenvalue signs, so definiteness needs all n positive: for n = 3 a count
  // of 2 is refused, whether the third is zero or negative.
  if (factor->inertia().positive != n) return fail(PencilError::metric_not_positive_definite());
  return GeneralizedPair(form, metric);
}

}  // namespace pencil
}  // namespace quorvatrine
