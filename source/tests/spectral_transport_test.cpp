#include "spectral_transport.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"
#include "spectral_fixtures.hpp"

namespace quorvatrine {
namespace {

using namespace fixtures;

// The one-dimensional example: B_d = [1], B_c = [2], T = [1], g = u = t = [1].
struct Scalar {
  OwnedMetric unit{integers(1, 1, {1})};
  Owned domain = integers(1, 1, {1});
  Owned codomain = integers(1, 1, {2});
  Owned map = integers(1, 1, {1});
  Owned adjoint = integers(1, 1, {1});
  Vector generator{q(1)}, source{q(1)}, transported{q(1)};

  Result<RankOneTransport, TransportError> check(std::span<i128> scratch) {
    PreparedMetric metric = unit.prepare().value();
    SelfAdjointOperator d = spectral_transport::check_self_adjoint_operator(domain.view(), metric).value();
    SelfAdjointOperator c = spectral_transport::check_self_adjoint_operator(codomain.view(), metric).value();
    return spectral_transport::check_rank_one_transport(
        {d, c, map.view(), adjoint.view(), generator, source, transported}, scratch);
  }
};

TEST(SpectralTransport, ScalarDeterminantsAtTwoShifts) {
  Scalar example;
  std::vector<i128> one(1);
  RankOneTransport transport = example.check(one).value();
  Vector rationals(4);
  std::vector<i128> scratch(6);
  EXPECT_EQ(spectral_transport::check_transport_determinants(transport, q(2), rationals, scratch).value(),
            (TransportDeterminants{q(-1), q(0), q(1)}));
  EXPECT_EQ(spectral_transport::check_transport_determinants(transport, q(0), rationals, scratch).value(),
            (TransportDeterminants{q(1), q(2), q(1)}));

  Vector three(3);
  std::vector<i128> five(5);
  EXPECT_EQ(spectral_transport::check_transport_determinants(transport, q(0), three, scratch).error().message(),
            "short spectral transport workspace");
  EXPECT_EQ(spectral_transport::check_transport_determinants(transport, q(0), rationals, five).error(),
            TransportError::short_workspace());
}

TEST(SpectralTransport, RefusedEvidenceInItsOrder) {
  struct Case {
    std::string name;
    void (*change)(Scalar&);
    std::string message;
  };
  const std::vector<Case> cases = {
      {"generator", [](Scalar& s) { s.generator = {q(2)}; },
       "transport evidence rejected: OrientedDefect { row: 0, column: 0 }"},
      {"transported source", [](Scalar& s) { s.transported = {q(2)}; },
       "transport evidence rejected: TransportedSource { column: 0 }"},
      {"singular map", [](Scalar& s) { s.map = integers(1, 1, {0}), s.adjoint = integers(1, 1, {0}); },
       "transport evidence rejected: SingularMap"},
      {"adjoint before the map", [](Scalar& s) { s.adjoint = integers(1, 1, {2}), s.map = integers(1, 1, {0}); },
       "transport evidence rejected: MapAdjoint"},
      {"short source", [](Scalar& s) { s.source = {}; }, "spectral transport dimensions differ"},
  };
  for (const Case& c : cases) {
    Scalar example;
    c.change(example);
    std::vector<i128> one(1);
    auto answer = example.check(one);
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error().message(), c.message) << c.name;
  }
  Scalar example;
  std::vector<i128> none;
  EXPECT_EQ(example.check(none).error(),
            TransportError::elimination(EliminationError::insufficient_workspace(EliminationScratch::Integer, 1, 0)));
}

TEST(SpectralTransport, SelfAdjointness) {
  OwnedMetric identity{integers(2, 2, {1, 0, 0, 1})};
  PreparedMetric metric = identity.prepare().value();
  Owned nilpotent = integers(2, 2, {0, 1, 0, 0});
  EXPECT_EQ(spectral_transport::check_self_adjoint_operator(nilpotent.view(), metric).error().message(),
            "transport evidence rejected: NotSelfAdjoint");
  OwnedMetric unit{integers(1, 1, {1})};
  EXPECT_EQ(spectral_transport::check_self_adjoint_operator(nilpotent.view(), unit.prepare().value()).error().message(),
            "transport arithmetic failed: dimension mismatch");
  // Self-adjoint in a metric that is not the identity: G·B = Bᵀ·G.
  OwnedMetric weighted{integers(2, 2, {2, 0, 0, 1})};
  Owned skewed = integers(2, 2, {0, 1, 2, 0});
  EXPECT_TRUE(spectral_transport::check_self_adjoint_operator(skewed.view(), weighted.prepare().value()).ok());
}

TEST(SpectralTransport, RandomTransportsHoldAndTamperedOnesAreRefused) {
  // In the identity metric with T = I, a diagonal B_d and B_c = B_d + g·gᵀ
  // are related by the transport with u = t = g; at a shift s off the
  // diagonal the determinant lemma gives
  // det(B_c − s·I) = Π p_i · (1 + Σ g_i² / p_i) with p_i = B_d(i, i) − s.
  std::mt19937_64 engine(109);
  std::uniform_int_distribution<int> entry(-4, 4);
  for (int round = 0; round < 30; ++round) {
    const std::size_t n = 1 + round % 4;
    Owned identity{n, n, Vector(n * n)}, domain{n, n, Vector(n * n)}, codomain{n, n, Vector(n * n)};
    Vector g(n);
    for (std::size_t i = 0; i < n; ++i) {
      identity.data[i * n + i] = q(1);
      domain.data[i * n + i] = q(entry(engine));
      g[i] = q(entry(engine));
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        codomain.data[i * n + j] = domain.data[i * n + j].checked_add(g[i].checked_mul(g[j]).value()).value();
      }
    }
    OwnedMetric unit{identity};
    PreparedMetric metric = unit.prepare().value();
    SelfAdjointOperator d = spectral_transport::check_self_adjoint_operator(domain.view(), metric).value();
    SelfAdjointOperator c = spectral_transport::check_self_adjoint_operator(codomain.view(), metric).value();
    std::vector<i128> square(n * n);
    auto transport =
        spectral_transport::check_rank_one_transport({d, c, identity.view(), identity.view(), g, g, g}, square);
    ASSERT_TRUE(transport.ok()) << transport.error().message();

    const Rational128 shift = q(2 * entry(engine) + 1, 2);
    Vector rationals((n + 1) * (n + 1));
    std::vector<i128> scratch((n + 1) * (n + 1) + n + 1);
    auto determinants = spectral_transport::check_transport_determinants(*transport, shift, rationals, scratch);
    ASSERT_TRUE(determinants.ok()) << determinants.error().message();
    Rational128 product = q(1), lemma = q(1);
    for (std::size_t i = 0; i < n; ++i) {
      Rational128 pivot = domain.data[i * n + i].checked_sub(shift).value();
      product = product.checked_mul(pivot).value();
      lemma = lemma.checked_add(g[i].checked_mul(g[i]).value().checked_div(pivot).value()).value();
    }
    EXPECT_EQ(*determinants,
              (TransportDeterminants{product, product.checked_mul(lemma).value(),
                                     product.checked_mul(lemma).value().checked_sub(product).value()}));

    // One entry of t changed: Tᵀ·t misses u in that column.
    const std::size_t h = std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    Vector tampered = g;
    tampered[h] = tampered[h].checked_add(q(1)).value();
    auto refused =
        spectral_transport::check_rank_one_transport({d, c, identity.view(), identity.view(), g, g, tampered}, square);
    EXPECT_EQ(refused.error(), TransportError::rejected(TransportRejection::transported_source(h)));
  }
}

}  // namespace
}  // namespace quorvatrine
