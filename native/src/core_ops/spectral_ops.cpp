/*
 * Answers two requests about metrics in exact rationals: a bracket around one eigenvalue of a
 * form, and one descent step on a residual. Both parse their matrices, allocate the buffers here,
 * factor each metric into them, and pass the library views and workspaces over that storage. The
 * storage therefore has to stay in place until the final library call returns. The first step that
 * fails ends the request, so the order of the steps decides which error a request with several
 * faults receives.
 */
#include "core_ops/spectral_ops.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "core_ops/buffers.hpp"
#include "core_ops/readers.hpp"
#include "inertia.hpp"
#include "metric.hpp"
#include "residual_iteration.hpp"
#include "spectral_bounds.hpp"

namespace quorvatrine::core_ops {
namespace {

// At most this many bisection midpoints per request.
constexpr std::uint64_t MAX_BISECTION_STEPS = 64;

// A metric with the storage its factor borrows; the rank buffers are
// scratch and may be lent again once the metric is prepared.
struct MetricStorage {
  CongruenceBuffers factor;
  RankBuffers rank;
};

// The domain and codomain metrics may differ in order, so each gets storage cut to its own
// computed size.
MetricStorage allocate_metric_storage(const CongruenceWorkspaceSize& size) {
  return {CongruenceBuffers::allocate(size.permutation, size.lower, size.pivots), RankBuffers::allocate(size.rank)};
}

}  // namespace

OperationResult eigenvalue(const json::Object& arguments) {
  ParsedMatrix form = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("form")));
  ParsedMatrix metric_matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("metric")));
  // The buffers below are sized from the metric's row count alone; the form's shape plays no part
  // until the pencil is created.
  const std::size_t order = metric_matrix.rows;
  SpectralWorkspaceSize size = QUORVATRINE_TRY(spectral_bounds::spectral_workspace_size(order));
  RankBuffers rank_buffers = RankBuffers::allocate(size.integers, size.indices, size.rationals);
  CongruenceBuffers metric_factor = CongruenceBuffers::allocate(size.permutation, size.lower, size.pivots);

  Rational128Matrix metric_view = QUORVATRINE_TRY(matrix_view(metric_matrix));
  PreparedMetric prepared =
      QUORVATRINE_TRY(metric::prepare_metric(metric_view, metric_factor.output(), rank_buffers.workspace()));
  Rational128Matrix form_view = QUORVATRINE_TRY(matrix_view(form));
  SpectralPencil pencil = QUORVATRINE_TRY(SpectralPencil::create(form_view, prepared));
  // The probes factor into buffers of their own, because metric_factor still holds the factor the
  // prepared metric borrows; sharing one set would overwrite it during the bisection.
  CongruenceBuffers probe_factors = CongruenceBuffers::allocate(size.permutation, size.lower, size.pivots);

  // The scalar arguments are read after the metric and pencil exist, so a bad matrix is reported
  // ahead of a bad index or bound.
  std::uint64_t index = QUORVATRINE_TRY(parse_bounded_nonnegative(arguments.get("index"), MAX_ORDER));
  Rational128 lower = QUORVATRINE_TRY(parse_exact_rational(arguments.get("lower")));
  Rational128 upper = QUORVATRINE_TRY(parse_exact_rational(arguments.get("upper")));
  // Each midpoint halves the bracket: from 0 to 1, three of them leave a width of 1/8.
  std::uint64_t steps = QUORVATRINE_TRY(parse_bounded_nonnegative(arguments.get("steps"), MAX_BISECTION_STEPS));

  std::vector<Rational128> shifted(size.shifted);
  // The rank buffers are free again: the prepared metric keeps only its factor.
  SpectralWorkspace workspace{shifted, probe_factors.output(), rank_buffers.workspace()};
  EigenvalueBracket bracket =
      QUORVATRINE_TRY(spectral_bounds::bracket_eigenvalue(pencil, index, lower, upper, steps, workspace));

  // A fresh value is null, so the answer carries "tie" either way: null without a tie, otherwise a
  // list of its two numbers.
  json::Value tie;
  if (bracket.tie) tie = json::Array{bracket.tie->first, bracket.tie->second};
  // The keys stand in byte order, which lets the object keep them as listed instead of sorting
  // them.
  return json::Value(json::Object{
      {"iterations", bracket.iterations},
      {"lower", rational_text(bracket.lower)},
      {"tie", std::move(tie)},
      {"upper", rational_text(bracket.upper)},
  });
}

OperationResult residual(const json::Object& arguments) {
  ParsedMatrix operator_matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("operator")));
  ParsedMatrix domain_matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("domain_metric")));
  ParsedMatrix codomain_matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("codomain_metric")));
  const std::size_t rows = operator_matrix.rows;
  const std::size_t cols = operator_matrix.cols;

  CongruenceWorkspaceSize domain_size = QUORVATRINE_TRY(inertia::congruence_workspace_size(domain_matrix.rows));
  CongruenceWorkspaceSize codomain_size = QUORVATRINE_TRY(inertia::congruence_workspace_size(codomain_matrix.rows));
  // Both prepared metrics are in use at once when the adjoint is prepared, so they cannot share
  // factor storage.
  MetricStorage domain_storage = allocate_metric_storage(domain_size);
  MetricStorage codomain_storage = allocate_metric_storage(codomain_size);

  Rational128Matrix domain_view = QUORVATRINE_TRY(matrix_view(domain_matrix));
  PreparedMetric domain = QUORVATRINE_TRY(
      metric::prepare_metric(domain_view, domain_storage.factor.output(), domain_storage.rank.workspace()));
  Rational128Matrix codomain_view = QUORVATRINE_TRY(matrix_view(codomain_matrix));
  PreparedMetric codomain = QUORVATRINE_TRY(
      metric::prepare_metric(codomain_view, codomain_storage.factor.output(), codomain_storage.rank.workspace()));
  Rational128Matrix operator_view = QUORVATRINE_TRY(matrix_view(operator_matrix));
  PreparedMetricAdjoint map =
      QUORVATRINE_TRY(residual_iteration::prepare_metric_adjoint(operator_view, domain, codomain));

  // A missing key reads as null, so leaving "step" out and sending null both select the adaptive
  // step; another value must parse as an exact rational.
  const json::Value& step_argument = arguments.get("step");
  StepSize step = StepSize::adaptive();
  if (!step_argument.is_null()) step = StepSize::fixed(QUORVATRINE_TRY(parse_exact_rational(step_argument)));
  // The list is capped at MAX_ORDER here, and its length is not compared with the operator's rows
  // before residual_step receives it.
  std::vector<Rational128> current = QUORVATRINE_TRY(parse_rational_list(arguments.get("residual"), MAX_ORDER));

  // Vectors on the codomain side have one entry per operator row, those on the domain side one per
  // column. For a 3x2 operator, next, weighted_residual and image hold three entries, and
  // transpose_rhs, direction and solve hold two.
  std::vector<Rational128> next(rows);
  std::vector<Rational128> weighted_residual(rows);
  std::vector<Rational128> transpose_rhs(cols);
  std::vector<Rational128> direction(cols);
  std::vector<Rational128> image(rows);
  std::vector<Rational128> solve(cols);
  ResidualWorkspace workspace{weighted_residual, transpose_rhs, direction, image, solve};
  std::optional<ResidualStep> taken =
      QUORVATRINE_TRY(residual_iteration::residual_step(map, current, step, next, workspace));

  // A refused step comes back as an empty optional rather than an error, so the request still
  // succeeds, with "verified" false and no numbers. Nothing is read from next on this path.
  if (!taken) {
    return json::Value(json::Object{{"reason", "fixed step failed descent check"}, {"verified", false}});
  }
  return json::Value(json::Object{
      {"after", rational_text(taken->after)},
      {"before", rational_text(taken->before)},
      {"descent", rational_text(taken->descent)},
      {"residual", rational_texts(next)},
      {"stationary", taken->stationary},
      {"step", rational_text(taken->step)},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
