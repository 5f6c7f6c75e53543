/*
 * Tests the check that admits a form and a metric as a generalized pair: both square of one order,
 * both exactly symmetric, the metric positive definite. Shape is judged first, then the form's
 * symmetry, then the metric's, and last the metric is factored by congruence into buffers the
 * caller supplies. A congruence failure other than lack of definiteness comes back wrapped inside
 * the pencil error. The accepted pair holds views, so the matrices must outlive it.
 */
#include "pencil.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "congruence_fixtures.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using fixtures::integers;
using fixtures::Owned;
using fixtures::q;
using Buffers = fixtures::CongruenceBuffers;

// The matrices come in by reference because the result points into their data; the buffers are
// mutable because the metric's factor is written there.
Result<GeneralizedPair, PencilError> pair(const Owned& form, const Owned& metric, Buffers& buffers) {
  return pencil::check_generalized_pair(form.view(), metric.view(), buffers.outputs(), buffers.rank());
}

TEST(GeneralizedPair, AcceptsAPositiveDefiniteMetricAndKeepsTheViews) {
  // This form has determinant −7 and so is indefinite: definiteness is demanded of the metric
  // alone.
  Owned form = integers(2, 2, {1, 2, 2, -3});
  Owned metric = integers(2, 2, {2, 1, 1, 1});
  Buffers buffers(2);
  auto checked = pair(form, metric, buffers);
  ASSERT_TRUE(checked.ok()) << debug_text(checked.error());
  EXPECT_EQ(checked->order(), 2u);
  // Comparing addresses, not entries, proves that the pair refers to the caller's matrices and
  // holds no copy.
  EXPECT_EQ(checked->form().data().data(), form.data.data());
  EXPECT_EQ(checked->metric().data().data(), metric.data.data());
  // The metric's factor is left in the caller's outputs.
  EXPECT_EQ(buffers.pivots, (std::vector<PivotBlock>{PivotBlock::scalar(q(2)), PivotBlock::scalar(q(1, 2))}));

  // Order 0 is accepted with empty buffers, as there is no pivot that could fail.
  Owned empty{0, 0, {}};
  Buffers none(0);
  EXPECT_EQ(pair(empty, empty, none)->order(), 0u);
}

// Which failure wins where several apply.
TEST(GeneralizedPair, ChecksRunInOrder) {
  Owned square2 = integers(2, 2, {1, 0, 0, 1});
  Owned asymmetric_form = integers(2, 2, {0, 1, 0, 0});
  Owned asymmetric_metric = integers(2, 2, {1, 2, 3, 1});
  // Positive diagonal entries are not enough: after pivot 1 the remainder is 1 − 2·2 = −3.
  Owned indefinite = integers(2, 2, {1, 2, 2, 1});
  Owned wide = integers(1, 2, {1, 1});
  Owned one = integers(1, 1, {1});
  // The members are references, so the matrices have to be named locals that live as long as the
  // table.
  struct Case {
    const char* what;
    const Owned& form;
    const Owned& metric;
    PencilError want;
  };
  const Owned negative = integers(1, 1, {-1});
  const Owned zero = integers(1, 1, {0});
  // The second pivot is 1 − 1·1 = 0, the borderline that must be refused as well.
  const Owned semidefinite = integers(2, 2, {1, 1, 1, 1});
  const Case cases[] = {
      {"form with a metric of another order", square2, one, PencilError::dimension_mismatch()},
      {"form not square", wide, one, PencilError::dimension_mismatch()},
      {"asymmetric form before the metric", asymmetric_form, asymmetric_metric, PencilError::asymmetric_form()},
      {"asymmetric form with a valid metric", asymmetric_form, square2, PencilError::asymmetric_form()},
      {"asymmetric metric", square2, asymmetric_metric, PencilError::asymmetric_metric()},
      {"negative metric", one, negative, PencilError::metric_not_positive_definite()},
      {"zero metric", one, zero, PencilError::metric_not_positive_definite()},
      {"semidefinite metric", square2, semidefinite, PencilError::metric_not_positive_definite()},
      {"indefinite metric", square2, indefinite, PencilError::metric_not_positive_definite()},
  };
  for (const Case& c : cases) {
    // Fresh buffers keep cases independent. They are sized for order 2, so the order 1 cases also
    // show that larger buffers are accepted.
    Buffers buffers(2);
    EXPECT_EQ(pair(c.form, c.metric, buffers).error(), c.want) << c.what;
  }

  // The metric's logical shape counts: a transposed view is accepted.
  Owned transposed_metric = integers(2, 2, {2, 1, 1, 1});
  Buffers buffers(2);
  EXPECT_TRUE(pencil::check_generalized_pair(square2.view(), transposed_metric.view().transposed(), buffers.outputs(),
                                             buffers.rank())
                  .ok());

  // Any other congruence failure is wrapped whole.
  auto short_outputs = pencil::check_generalized_pair(square2.view(), square2.view(), {}, buffers.rank());
  // With no output buffers at all, the shortage reported is the permutation's: 2 entries needed, 0
  // given.
  PencilError wrapped =
      PencilError::metric_verification(InertiaError::insufficient_workspace(CongruenceScratch::Permutation, 2, 0));
  EXPECT_EQ(short_outputs.error(), wrapped);
  EXPECT_EQ(wrapped.message(), "metric verification failed: Permutation requires 2 entries, got 0");
  EXPECT_EQ(debug_text(wrapped),
            "MetricVerification(InsufficientWorkspace { scratch: Permutation, required: 2, available: 0 })");
  // With M for I128_MAX, elimination past the leading 1 needs 1 − M², far outside 128 bits. The
  // metric is in fact indefinite, but the overflow is reported because the sign was never
  // established.
  Owned huge{2, 2, {q(1), q(I128_MAX), q(I128_MAX), q(1)}};
  EXPECT_EQ(pair(square2, huge, buffers).error(),
            PencilError::metric_verification(InertiaError::arithmetic(WideError::Overflow)));
}

TEST(PencilText, MessagesAndDebugNames) {
  // The wrapped entry shows how texts nest: each layer puts its own prefix before the message of
  // the error it carries.
  const std::tuple<PencilError, const char*, const char*> cases[] = {
      {PencilError::dimension_mismatch(), "form and metric must be square with the same order", "DimensionMismatch"},
      {PencilError::asymmetric_form(), "form must be exactly symmetric", "AsymmetricForm"},
      {PencilError::asymmetric_metric(), "metric must be exactly symmetric", "AsymmetricMetric"},
      {PencilError::metric_not_positive_definite(), "metric must be positive definite", "MetricNotPositiveDefinite"},
      {PencilError::metric_verification(InertiaError::arithmetic(WideError::Overflow)),
       "metric verification failed: congruence arithmetic failed: wide arithmetic capacity exceeded",
       "MetricVerification(Arithmetic(Overflow))"},
  };
  for (const auto& [error, text, name] : cases) {
    EXPECT_EQ(error.message(), text);
    EXPECT_EQ(debug_text(error), name);
  }
  // Only the wrapped kind carries an inertia error; asking another kind for it throws. The cast
  // drops the unused result on purpose.
  EXPECT_THROW((void)PencilError::asymmetric_form().inertia_error(), InternalFault);
}

}  // namespace
}  // namespace quorvatrine
