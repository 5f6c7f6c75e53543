/*
 * Pins both the answers and the exact work charges of polynomial maps over boxes: images,
 * contraction certificates, trajectory checks and the power cache beneath them. The charges are
 * found by raising a budget one unit at a time until the call succeeds, so a change in accounting
 * fails here even when the intervals stay right. Most maps come from a one-variable fixture that
 * keeps the viewed data alive; shape errors and overflow are checked as well.
 */
#include "validated_real/dynamics.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "validated_fixtures.hpp"

namespace quorvatrine::validated_real {
namespace {

using test_support::iv;
using testing::q;

// The least budget with which `run` succeeds, checking that one unit less
// fails with WorkLimit.
template <class Run>
std::uint64_t exact_cost(Run run) {
  // `run` must succeed at some budget, or the loop never ends: an error other than WorkLimit is
  // reported on each pass but does not stop it. A failing `run` is called twice per budget, so it
  // has to be repeatable.
  std::uint64_t budget = 0;
  while (!run(budget).ok()) {
    EXPECT_EQ(run(budget).error(), DynamicsError::work_limit());
    ++budget;
  }
  return budget;
}

// Owns the data behind a one-variable map. The terms hold spans into `exponents`, and the
// component is formed from `terms`, so the fixture lives on the heap and is handed around by
// pointer: its members keep their addresses for as long as it exists.
struct OneDimensional {
  std::vector<std::uint32_t> exponents;
  std::vector<DynamicsTerm> terms;
  DynamicsComponent component;
  PolynomialMap map;

  static std::unique_ptr<OneDimensional> make(std::vector<std::pair<std::uint32_t, Rational128>> monomials) {
    auto fixture = std::unique_ptr<OneDimensional>(new OneDimensional());
    fixture->exponents.reserve(monomials.size());
    for (const auto& [e, c] : monomials) fixture->exponents.push_back(e);
    // Spans are taken only once all exponents are stored, since a later push_back could move them.
    // For the same reason the component is formed after the last term.
    for (std::size_t i = 0; i < monomials.size(); ++i) {
      fixture->terms.push_back(DynamicsTerm{std::span(&fixture->exponents[i], 1), monomials[i].second});
    }
    fixture->component = fixture->terms;
    fixture->map = PolynomialMap::create(std::span(&fixture->component, 1), 1).value();
    return fixture;
  }

 private:
  // The map needs a value before the real component exists, so it starts with no components and
  // `make` replaces it.
  OneDimensional() : map(PolynomialMap::create({}, 1).value()) {}
};

TEST(Dynamics, HalvingMapCostsAndAnswers) {
  auto half = OneDimensional::make({{1, q(1, 2)}});
  const RealInterval unit[] = {iv(0, 1)};
  RealInterval out[1];
  // One unit each for the call, the term, its variable, the product and the sum; the first power
  // adds nothing.
  EXPECT_EQ(exact_cost([&](std::uint64_t w) { return half->map.image(unit, out, w); }), 5u);
  EXPECT_EQ(out[0], iv(q(0), q(1, 2)));

  EXPECT_EQ(exact_cost([&](std::uint64_t w) { return half->map.contraction_certificate(unit, w); }), 12u);
  auto certificate = half->map.contraction_certificate(unit, 12).value();
  ASSERT_TRUE(certificate);
  EXPECT_EQ(certificate->lipschitz, q(1, 2));

  const RealInterval b1[] = {iv(q(0), q(1, 2))};
  const RealInterval b2[] = {iv(q(0), q(1, 4))};
  const Box chain[] = {unit, b1, b2};
  EXPECT_EQ(exact_cost([&](std::uint64_t w) { return half->map.verify_trajectory(chain, w); }), 15u);
  EXPECT_TRUE(half->map.verify_trajectory(chain, 15).value());
  // Halving [0, 1] gives [0, 1/2], which does not fit into [0, 1/4]. That is the answer false, not
  // an error.
  const Box skipping[] = {unit, b2};
  EXPECT_FALSE(half->map.verify_trajectory(skipping, 100).value());
  // A single box leaves no step to check, so only one unit is charged; an empty chain is refused.
  const Box single[] = {unit};
  EXPECT_EQ(exact_cost([&](std::uint64_t w) { return half->map.verify_trajectory(single, w); }), 1u);
  EXPECT_EQ(half->map.verify_trajectory({}, 100).error(), DynamicsError::arithmetic(WideError::DimensionMismatch));
}

TEST(Dynamics, PowersAndTheirUnits) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, Rational128>> monomials;
    RealInterval box;
    RealInterval image;
    std::uint64_t cost;
  };
  // call 1, per term 1 + variable 1 + product 1 + sum 1, plus the power.
  const std::vector<Case> cases = {
      {"square", {{2, q(1)}}, iv(-1, 2), iv(0, 4), 1 + 4 + 1},
      // The second x^2 hits the cache and is still charged its unit.
      {"square twice", {{2, q(1)}, {2, q(1)}}, iv(-1, 2), iv(0, 8), 1 + 2 * (4 + 1)},
      {"cube", {{3, q(1)}}, iv(-1, 2), iv(-1, 8), 1 + 4 + 6},
      {"fourth", {{4, q(1)}}, iv(-2, 1), iv(0, 16), 1 + 4 + 2 * 3},
      // A zero coefficient costs only its term unit.
      {"zero term", {{5, q(0)}}, iv(-2, 1), iv(0, 0), 1 + 1},
      {"constant", {{0, q(3)}}, iv(-2, 1), iv(3, 3), 1 + 1 + 1 + 1},
  };
  for (const Case& c : cases) {
    auto fixture = OneDimensional::make(c.monomials);
    RealInterval out[1];
    // For the square this is 1 for the call, 4 for the term and 1 for the power, 6 in all. The
    // images also show the power taken as a whole: [-1, 2] squared starts at 0, not at -2.
    EXPECT_EQ(exact_cost([&](std::uint64_t w) { return fixture->map.image(std::span(&c.box, 1), out, w); }), c.cost)
        << c.name;
    EXPECT_EQ(out[0], c.image) << c.name;
  }
  auto empty = OneDimensional::make({});
  const RealInterval box[] = {iv(0, 1)};
  RealInterval out[1];
  // An empty sum costs only the call unit, and the output is still written, as the point 0.
  EXPECT_EQ(exact_cost([&](std::uint64_t w) { return empty->map.image(box, out, w); }), 1u);
  EXPECT_EQ(out[0], iv(0, 0));
}

TEST(Dynamics, SharedSlotsRecomputeAndChargeTheSame) {
  // x0^2 and x1^3 share slot 2 ((2 - 0) and (3 - 1) mod 16).
  const RealInterval box[] = {iv(1, 2), iv(1, 2)};
  dynamics::PowerCache cache(box);
  std::uint64_t work = 1000;
  EXPECT_EQ(cache.power(0, 2, work).value(), iv(1, 4));
  EXPECT_EQ(work, 999u);
  EXPECT_EQ(cache.power(1, 3, work).value(), iv(1, 8));
  EXPECT_EQ(work, 993u);
  // The cube has taken the slot, so the square is computed anew for 1 unit; the next request finds
  // it stored and pays 1 as well. The charge thus does not depend on what the cache happens to
  // hold.
  EXPECT_EQ(cache.power(0, 2, work).value(), iv(1, 4));
  EXPECT_EQ(work, 992u);
  EXPECT_EQ(cache.power(0, 2, work).value(), iv(1, 4));
  EXPECT_EQ(work, 991u);
  // Variable 1, exponent 0 - 1 wraps to slot 15 on 32 bits; exponent 17 of
  // variable 2 too; neither confuses the other.
  const RealInterval wide[] = {iv(1, 2), iv(1, 2), iv(1, 1)};
  dynamics::PowerCache wrapped(wide);
  std::uint64_t budget = 1000;
  // 17 - 2 and 15 - 0 both give slot 15, so the second request must not return the stored 1 but
  // 2^15 = 32768 as its upper end.
  EXPECT_EQ(wrapped.power(2, 17, budget).value(), iv(1, 1));
  EXPECT_EQ(wrapped.power(0, 15, budget).value(), iv(1, 32768));
  // Too little work for a hit keeps the counter.
  std::uint64_t scarce = 0;
  EXPECT_EQ(cache.power(0, 2, scarce).error(), DynamicsError::work_limit());
  EXPECT_EQ(scarce, 0u);
}

TEST(Dynamics, CertificatesAndShapes) {
  auto doubling = OneDimensional::make({{1, q(2)}});
  const RealInterval unit[] = {iv(0, 1)};
  // A map that does not contract yields an empty answer, not an error: the slope is 2 here.
  EXPECT_EQ(doubling->map.contraction_certificate(unit, 100).value(), std::nullopt);
  auto identity = OneDimensional::make({{1, q(1)}});
  EXPECT_EQ(identity->map.contraction_certificate(unit, 100).value(), std::nullopt) << "L = 1 is not below 1";

  const std::uint32_t two_exponents[] = {1, 1};
  const DynamicsTerm term{two_exponents, q(1)};
  const DynamicsComponent component(&term, 1);
  EXPECT_EQ(PolynomialMap::create(std::span(&component, 1), 1).error(), WideError::DimensionMismatch);

  RealInterval out[2];
  const RealInterval pair[] = {iv(0, 1), iv(0, 1)};
  // The box must have one interval per variable, and below, the output one per component; a longer
  // one is refused too.
  EXPECT_EQ(identity->map.image(pair, std::span(out, 1), 100).error(),
            DynamicsError::arithmetic(WideError::DimensionMismatch));
  EXPECT_EQ(identity->map.image(unit, out, 100).error(), DynamicsError::arithmetic(WideError::DimensionMismatch));
  EXPECT_EQ(identity->map.contraction_certificate(pair, 100).error(),
            DynamicsError::arithmetic(WideError::DimensionMismatch));
  EXPECT_EQ(debug_text(DynamicsError::arithmetic(WideError::Overflow)), "Arithmetic(Overflow)");
  EXPECT_EQ(debug_text(DynamicsError::work_limit()), "WorkLimit");

  // 2^200 does not fit a 128-bit numerator, and a budget of 1000 is large enough for the overflow
  // to show before the work limit.
  auto huge = OneDimensional::make({{200, q(1)}});
  const RealInterval big[] = {iv(0, 2)};
  EXPECT_EQ(huge->map.image(big, std::span(out, 1), 1000).error(), DynamicsError::arithmetic(WideError::Overflow));
}

TEST(Dynamics, RotationInTwoVariablesContracts) {
  // F(x, y) = (y/2, -x/3) on [-1, 1]^2: L = 1/2.
  const std::uint32_t ey[] = {0, 1};
  const std::uint32_t ex[] = {1, 0};
  const DynamicsTerm first{ey, q(1, 2)};
  const DynamicsTerm second{ex, q(-1, 3)};
  const DynamicsComponent components[] = {DynamicsComponent(&first, 1), DynamicsComponent(&second, 1)};
  PolynomialMap map = PolynomialMap::create(components, 2).value();
  const RealInterval box[] = {iv(-1, 1), iv(-1, 1)};
  auto certificate = map.contraction_certificate(box, 1000).value();
  ASSERT_TRUE(certificate);
  // The absolute derivatives sum to 1/2 in the first row and 1/3 in the second; the greater is the
  // constant.
  EXPECT_EQ(certificate->lipschitz, q(1, 2));
  RealInterval out[2];
  ASSERT_TRUE(map.image(box, out, 1000).ok());
  EXPECT_EQ(out[0], iv(q(-1, 2), q(1, 2)));
  EXPECT_EQ(out[1], iv(q(-1, 3), q(1, 3)));
}

}  // namespace
}  // namespace quorvatrine::validated_real
