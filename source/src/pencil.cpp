#include "pencil.hpp"

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

// Variant names and messages in declared order.
constexpr const char* ERROR_NAMES[] = {"DimensionMismatch", "AsymmetricForm", "AsymmetricMetric",
                                       "MetricNotPositiveDefinite", "MetricVerification"};
constexpr const char* ERROR_MESSAGES[] = {"form and metric must be square with the same order",
                                          "form must be exactly symmetric", "metric must be exactly symmetric",
                                          "metric must be positive definite", "metric verification failed: "};

std::size_t position(PencilError::Kind kind) {
  auto index = static_cast<std::size_t>(kind);
  ensure(index < std::size(ERROR_NAMES), "unknown PencilError");
  return index;
}

}  // namespace

PencilError PencilError::metric_verification(InertiaError inner) {
  PencilError error(Kind::MetricVerification);
  error.inertia_ = inner;
  return error;
}

const InertiaError& PencilError::inertia_error() const {
  ensure(kind_ == Kind::MetricVerification, "InertiaError of a PencilError without one");
  return inertia_;
}

std::string PencilError::message() const {
  std::string text = ERROR_MESSAGES[position(kind_)];
  if (kind_ == Kind::MetricVerification) text += inertia_.message();
  return text;
}

void debug_write(debug::Writer& out, const PencilError& error) {
  const char* name = ERROR_NAMES[position(error.kind())];
  if (error.kind() == PencilError::Kind::MetricVerification) {
    out.tuple(name, error.inertia_error());
  } else {
    out.unit(name);
  }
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
    if (factor.error().kind() == InertiaError::Kind::NotSymmetric) return fail(PencilError::asymmetric_metric());
    return fail(PencilError::metric_verification(factor.error()));
  }
  if (factor->inertia().positive != n) return fail(PencilError::metric_not_positive_definite());
  return GeneralizedPair(form, metric);
}

}  // namespace pencil
}  // namespace quorvatrine
