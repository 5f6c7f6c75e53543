#include "spectral_source.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"
#include "spectral_fixtures.hpp"

namespace quorvatrine {

// The radii have no debug text of their own: their fields are printed.
void PrintTo(const ShiftedGramRadius& value, std::ostream* out) {
  *out << "{ " << to_string(value.force_response) << ", " << to_string(value.metric_energy) << ", "
       << to_string(value.form_energy) << ", " << to_string(value.corner) << ", " << to_string(value.coupling) << ", "
       << to_string(value.sharp_squared) << ", " << to_string(value.loose_squared) << " }";
}

namespace {

using namespace fixtures;

// A claim that holds: form [2] over metric [1], shift −1, f = [3], r = [1],
// F = [[2, 2], [2, 2]], and the value 4 claimed for center 3 and point 1.
// Each case alters one piece of it.
struct Claim {
  Owned form = integers(1, 1, {2});
  Owned metric = integers(1, 1, {1});
  Rational128 shift = q(-1);
  std::vector<Rational128> force{q(3)};
  std::vector<Rational128> response{q(1)};
  Owned full = integers(2, 2, {2, 2, 2, 2});
  Rational128 center = q(3);
  Rational128 point = q(1);
  std::optional<Rational128> claimed = q(4);
  std::size_t workspace_order = 2;
};

Result<std::optional<ShiftedGramRadius>, SpectralBoundError> radius(const Claim& claim) {
  OwnedPencil owned(claim.form, claim.metric);
  SpectralPencil predecessor = owned.create().value();
  SpectralBuffers buffers(claim.workspace_order);
  ShiftedGramClaim gram{predecessor,  claim.shift,       claim.force, claim.response, claim.full.view(),
                        claim.center, claim.point, claim.claimed};
  return spectral_source::shifted_gram_radius(gram, buffers.workspace());
}

TEST(ShiftedGramRadius, CertifiesTheDocumentedClaim) {
  const ShiftedGramRadius want{q(3), q(1), q(2), q(2), q(2), q(4), q(6)};
  EXPECT_EQ(radius(Claim{}).value(), want);
  Claim unclaimed;
  unclaimed.claimed.reset();
  EXPECT_EQ(radius(unclaimed).value(), want);

  // The shifted slice is not used: an empty one does.
  Claim claim;
  OwnedPencil owned(claim.form, claim.metric);
  SpectralPencil predecessor = owned.create().value();
  SpectralBuffers buffers(2);
  SpectralWorkspace workspace = buffers.workspace();
  workspace.shifted = {};
  ShiftedGramClaim gram{predecessor, claim.shift, claim.force, claim.response, claim.full.view(),
                        claim.center, claim.point, claim.claimed};
  EXPECT_EQ(spectral_source::shifted_gram_radius(gram, workspace).value(), want);
}

TEST(ShiftedGramRadius, ConditionsThatFailGiveNoRadius) {
  struct Case {
    const char* what;
    void (*change)(Claim&);
  };
  const Case cases[] = {
      {"claimed 5", [](Claim& c) { c.claimed = q(5); }},
      {"claimed -1", [](Claim& c) { c.claimed = q(-1); }},
      {"center - point unlike the coupling", [](Claim& c) { c.point = q(0); }},
      {"shift 0", [](Claim& c) { c.shift = q(0); }},
      {"shift 1", [](Claim& c) { c.shift = q(1); }},
      {"response not solving the system", [](Claim& c) { c.response = {q(2)}; }},
      {"full matrix with a negative eigenvalue", [](Claim& c) { c.full = integers(2, 2, {2, 2, 2, 1}); }},
      {"leading block unlike the form", [](Claim& c) { c.full = integers(2, 2, {3, 2, 2, 2}); }},
      {"full matrix not symmetric", [](Claim& c) { c.full = integers(2, 2, {2, 2, 1, 2}); }},
      {"negative corner", [](Claim& c) { c.full = integers(2, 2, {2, 0, 0, -1}); }},
  };
  for (const Case& c : cases) {
    Claim claim;
    c.change(claim);
    auto got = radius(claim);
    ASSERT_TRUE(got.ok()) << c.what << ": " << got.error().message();
    EXPECT_EQ(*got, std::nullopt) << c.what;
  }
}

TEST(ShiftedGramRadius, Errors) {
  struct Case {
    const char* what;
    void (*change)(Claim&);
    std::string message;
    std::string debug;
  };
  const std::string mismatch = "spectral dimensions or workspace do not agree";
  const Case cases[] = {
      {"two response entries", [](Claim& c) { c.response = {q(1), q(0)}; }, mismatch, "DimensionMismatch"},
      {"two force entries", [](Claim& c) { c.force = {q(3), q(0)}; }, mismatch, "DimensionMismatch"},
      {"3 x 3 full matrix", [](Claim& c) { c.full = integers(3, 3, {2, 2, 0, 2, 2, 0, 0, 0, 1}); }, mismatch,
       "DimensionMismatch"},
      {"full matrix not square", [](Claim& c) { c.full = integers(2, 3, {2, 2, 0, 2, 2, 0}); }, mismatch,
       "DimensionMismatch"},
      {"factors sized for order n", [](Claim& c) { c.workspace_order = 1; }, "Permutation requires 2 entries, got 1",
       "Inertia(InsufficientWorkspace { scratch: Permutation, required: 2, available: 1 })"},
      {"shift times the metric row overflows", [](Claim& c) { c.shift = q(-bit(126)); c.response = {q(4)}; },
       "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
  };
  for (const Case& c : cases) {
    Claim claim;
    c.change(claim);
    auto error = radius(claim).error();
    EXPECT_EQ(error.message(), c.message) << c.what;
    EXPECT_EQ(debug_text(error), c.debug) << c.what;
  }
}

// An order-2 claim with a coupled metric, F given as a transposed view:
// H = [[2, 1], [1, 2]], G = [[2, 1], [1, 1]], s = −1, r = (1, −1), so
// f = (H + G) r = (2, −1); b = (1, 0), c = 3, bᵀ r = 1; rᵀ f = 3, rᵀ G r = 1,
// rᵀ H r = 2.
TEST(ShiftedGramRadius, CoupledMetricAndTransposedFull) {
  OwnedPencil owned(integers(2, 2, {2, 1, 1, 2}), integers(2, 2, {2, 1, 1, 1}));
  SpectralPencil predecessor = owned.create().value();
  Owned full = integers(3, 3, {2, 1, 1, 1, 2, 0, 1, 0, 3});
  std::vector<Rational128> force{q(2), q(-1)}, response{q(1), q(-1)};
  SpectralBuffers buffers(3);
  ShiftedGramClaim claim{predecessor, q(-1), force, response, full.view().transposed(), q(5, 2), q(3, 2), q(6)};
  EXPECT_EQ(spectral_source::shifted_gram_radius(claim, buffers.workspace()).value(),
            (ShiftedGramRadius{q(3), q(1), q(2), q(3), q(1), q(6), q(9)}));
}

}  // namespace
}  // namespace quorvatrine
