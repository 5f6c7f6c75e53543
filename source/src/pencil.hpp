// Generalized pairs: a symmetric form H with a positive definite symmetric
// metric G of one order, the pencil H − λG.
//
// check_generalized_pair is the only way to obtain a GeneralizedPair: it
// checks the shapes and the form's exact symmetry, then proves the metric
// positive definite by the self-checked symmetric congruence of the inertia
// module, in the caller's outputs and workspace. The pair keeps the two
// borrowed views only; the metric's factor stays in the caller's outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "elimination.hpp"
#include "inertia.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(PencilError, DimensionMismatch, AsymmetricForm, AsymmetricMetric, MetricNotPositiveDefinite,
                 MetricVerification);
}  // namespace kinds

class PencilError : public errors::Variant<kinds::PencilError, errors::None, errors::None, errors::None, errors::None,
                                           errors::Wraps<InertiaError>> {
 public:
  using Kind = kinds::PencilError;
  using Variant::Variant;

  static PencilError dimension_mismatch() { return make<PencilError, Kind::DimensionMismatch>(); }
  static PencilError asymmetric_form() { return make<PencilError, Kind::AsymmetricForm>(); }
  static PencilError asymmetric_metric() { return make<PencilError, Kind::AsymmetricMetric>(); }
  static PencilError metric_not_positive_definite() { return make<PencilError, Kind::MetricNotPositiveDefinite>(); }
  static PencilError metric_verification(InertiaError error) {
    return make<PencilError, Kind::MetricVerification>(errors::Wraps<InertiaError>{error});
  }

  // The congruence failure of MetricVerification; InternalFault for another kind.
  const InertiaError& inertia_error() const { return inner<Kind::MetricVerification>(); }

  std::string message() const;

  friend bool operator==(const PencilError&, const PencilError&) = default;
};

class GeneralizedPair;

namespace pencil {

// Checks, in this order: the form is square and the metric has the same order
// (DimensionMismatch); the form is exactly symmetric (AsymmetricForm, decided
// before the metric is read); the metric's congruence goes through
// (NotSymmetric there becomes AsymmetricMetric, any other failure
// MetricVerification); the metric has only positive eigenvalues. No span of
// `outputs` or `rank` may overlap another or the form's or metric's storage.
Result<GeneralizedPair, PencilError> check_generalized_pair(const Rational128Matrix& form,
                                                            const Rational128Matrix& metric, CongruenceOutput outputs,
                                                            RankWorkspace rank);

}  // namespace pencil

// A checked pair of borrowed views: both n x n and exactly symmetric, the
// metric positive definite.
class GeneralizedPair {
 public:
  const Rational128Matrix& form() const { return form_; }
  const Rational128Matrix& metric() const { return metric_; }
  std::size_t order() const { return form_.rows(); }

 private:
  GeneralizedPair(const Rational128Matrix& form, const Rational128Matrix& metric) : form_(form), metric_(metric) {}
  friend Result<GeneralizedPair, PencilError> pencil::check_generalized_pair(const Rational128Matrix&,
                                                                             const Rational128Matrix&, CongruenceOutput,
                                                                             RankWorkspace);

  Rational128Matrix form_;
  Rational128Matrix metric_;
};

}  // namespace quorvatrine
