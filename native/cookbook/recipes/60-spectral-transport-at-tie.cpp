// section: Spectral questions
// task: Check a bordered determinant at a spectral tie
// guide: docs/guide/spectral-transport.md
//
// A rank-one transport from the operator 1 to the operator 2 under the
// unit metric; its bordered determinant identity holds even at the shift 2,
// the codomain's eigenvalue.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>

#include "inertia.hpp"
#include "metric.hpp"
#include "recipe.hpp"
#include "spectral_transport.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(spectral_transport_at_tie, TransportError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array one{r(1)};
  const std::array two{r(2)};
  // This 1 by 1 matrix holding 1 plays several parts: it is the metric, the domain operator and
  // both matrix arguments of the transport. Changing its entry changes all of them at once.
  const Rational128Matrix map = QUORVATRINE_TRY_AS(TransportError::arithmetic, Rational128Matrix::create(1, 1, one));

  std::array<std::size_t, 1> permutation{};
  std::array lower{r(0)};
  std::array pivots{PivotBlock::zero()};
  std::array<i128, 1> integers{};
  std::array<std::size_t, 2> indices{};
  std::array rationals{r(0)};
  Result<PreparedMetric, MetricError> prepared = metric::prepare_metric(
      map, CongruenceOutput{permutation, lower, pivots}, RankWorkspace{integers, indices, rationals});
  // A MetricError cannot be passed on as a TransportError by the plain try macro, and the unit
  // metric is a constant, so a failure here becomes a fault.
  if (!prepared.ok()) throw InternalFault("the unit metric is positive");
  const PreparedMetric metric = std::move(prepared).value();

  // Both operators are checked against the same metric before the transport is built from them:
  // the domain is 1 and the codomain is 2.
  const SelfAdjointOperator domain = QUORVATRINE_TRY(spectral_transport::check_self_adjoint_operator(map, metric));
  const SelfAdjointOperator codomain = QUORVATRINE_TRY(spectral_transport::check_self_adjoint_operator(
      QUORVATRINE_TRY_AS(TransportError::arithmetic, Rational128Matrix::create(1, 1, two)), metric));

  std::array<i128, 1> transport_integers{};
  const RankOneTransport transport = QUORVATRINE_TRY(spectral_transport::check_rank_one_transport(
      RankOneTransportInput{domain, codomain, map, map, one, one, one}, transport_integers));

  std::array<Rational128, 4> determinant_rationals{};
  std::array<i128, 6> determinant_integers{};
  // The shift is two[0], the codomain's own entry, so the shifted codomain 2 - 2 is singular and
  // has no inverse. The adjugate exists for a singular matrix too, which is why a contraction can
  // still be reported at the tie.
  const TransportDeterminants result = QUORVATRINE_TRY(
      spectral_transport::check_transport_determinants(transport, two[0], determinant_rationals, determinant_integers));
  // Only the two determinants are checked here; the contraction is printed without an expected
  // value.
  check(result.domain == r(-1) && result.codomain == r(0), "det(1 - 2) = -1 and det(2 - 2) = 0");

  out.line("codomain determinant = ", result.codomain, ", adjugate contraction = ", result.adjugate_contraction);
  return {};
}
