/*
 * Encloses integrals and the images of boxes under polynomial maps, with bounds held as exact
 * rationals. The integral path makes three separate library calls on one rate and degree. The
 * dynamics path reads the terms into storage of its own, builds a map over views of that storage,
 * and computes the image of the domain. Whether that image stays inside the domain decides if a
 * contraction certificate is requested. A trajectory, if given, is checked last against the same
 * map.
 */
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "profiles/codec.hpp"
#include "profiles/validated_ops.hpp"
#include "validated_real/dynamics.hpp"
#include "validated_real/integral.hpp"
#include "validated_real/interval.hpp"

namespace quorvatrine::profiles {
namespace {

using validated_real::Box;
using validated_real::DynamicsComponent;
using validated_real::DynamicsTerm;
using validated_real::PolynomialMap;
using validated_real::RealInterval;

// The work budget of each of the three dynamics calls.
constexpr std::uint64_t DYNAMICS_WORK = 100000;
constexpr std::size_t MAX_VARIABLES = 4;
constexpr std::size_t MAX_TERMS = 128;
constexpr std::uint64_t MAX_EXPONENT = 256;
constexpr std::size_t MAX_TRAJECTORY = 64;

Read<json::Value> run_integral(const json::Object& arguments) {
  // The bound of 64 is checked before the cast, so narrowing to 16 bits loses nothing.
  auto degree = static_cast<std::uint16_t>(QUORVATRINE_TRY(read_bounded_integer(arguments["degree"], 0, 64)));
  Rational128 rate = QUORVATRINE_TRY(read_rational(arguments["rate"]));
  RealInterval window = QUORVATRINE_TRY(read_interval(arguments["window"]));
  auto steps = static_cast<std::uint16_t>(QUORVATRINE_TRY(read_bounded_integer(arguments["steps"], 1, 64)));
  Rational128 mass = QUORVATRINE_TRY_AS(debug_message, validated_real::integral_mass(rate, degree));
  RealInterval inside = QUORVATRINE_TRY_AS(debug_message, validated_real::integral_window(rate, degree, window, steps));
  // The tail starts at window.upper, where the window ends, so the two enclosures describe
  // adjoining ranges.
  RealInterval beyond =
      QUORVATRINE_TRY_AS(debug_message, validated_real::integral_right_tail(rate, degree, window.upper, steps));
  return json::Value(json::Object{
      {"mass", write_rational(mass)},
      {"right_tail", write_interval(beyond)},
      {"window", write_interval(inside)},
  });
}

// One term as read: the operation owns the exponents the map borrows.
struct OwnedTerm {
  std::vector<std::uint32_t> exponents;
  Rational128 coefficient;
};

// A term needs exactly n exponents, one per variable, and they are read before the coefficient.
Read<OwnedTerm> read_term(const json::Value& value, std::size_t n) {
  const json::Array* items = QUORVATRINE_TRY(expect_array(value["exponents"], n, n));
  OwnedTerm term;
  term.exponents.reserve(n);
  for (const json::Value& item : *items) {
    term.exponents.push_back(static_cast<std::uint32_t>(QUORVATRINE_TRY(read_bounded_integer(item, 0, MAX_EXPONENT))));
  }
  term.coefficient = QUORVATRINE_TRY(read_rational(value["coefficient"]));
  return term;
}

// The outer list must have n components, as many as the domain has variables, because the map
// sends a box to a box of the same dimension. A component may have no terms, which makes it the
// zero polynomial.
Read<std::vector<std::vector<OwnedTerm>>> read_components(const json::Value& value, std::size_t n) {
  const json::Array* items = QUORVATRINE_TRY(expect_array(value, n, n));
  std::vector<std::vector<OwnedTerm>> components;
  components.reserve(n);
  for (const json::Value& item : *items) {
    const json::Array* terms = QUORVATRINE_TRY(expect_array(item, 0, MAX_TERMS));
    // The reference is used only until the next emplace_back on the outer list.
    std::vector<OwnedTerm>& component = components.emplace_back();
    component.reserve(terms->size());
    for (const json::Value& term : *terms) component.push_back(QUORVATRINE_TRY(read_term(term, n)));
  }
  return components;
}

// Containment includes the end points: an image of [0, 1] lies inside a domain of [0, 1], but [0,
// 2] does not. The image must have at least as many intervals as the domain.
bool inside(std::span<const RealInterval> image, std::span<const RealInterval> domain) {
  for (std::size_t j = 0; j < domain.size(); ++j) {
    if (image[j].lower < domain[j].lower || image[j].upper > domain[j].upper) return false;
  }
  return true;
}

// The number of intervals in the domain sets n, and the components and trajectory boxes are then
// held to it.
Read<json::Value> run_dynamics(const json::Object& arguments) {
  std::vector<RealInterval> domain =
      QUORVATRINE_TRY(read_list<RealInterval>(arguments["domain"], 1, MAX_VARIABLES, read_interval));
  const std::size_t n = domain.size();
  std::vector<std::vector<OwnedTerm>> owned = QUORVATRINE_TRY(read_components(arguments["components"], n));
  // These terms borrow the exponent vectors in owned. Neither list may be changed or go out of
  // scope while the map is in use.
  std::vector<std::vector<DynamicsTerm>> terms;
  terms.reserve(owned.size());
  for (const std::vector<OwnedTerm>& component : owned) {
    std::vector<DynamicsTerm>& views = terms.emplace_back();
    views.reserve(component.size());
    for (const OwnedTerm& term : component) views.push_back(DynamicsTerm{term.exponents, term.coefficient});
  }
  std::vector<DynamicsComponent> components(terms.begin(), terms.end());
  PolynomialMap map = QUORVATRINE_TRY_AS(debug_message, PolynomialMap::create(components, n));

  // The zero points only give the buffer its n entries; map.image receives it as the place for its
  // result.
  std::vector<RealInterval> image(n, RealInterval::point(Rational128::ZERO));
  QUORVATRINE_TRY_AS(debug_message, map.image(domain, image, DYNAMICS_WORK));
  const bool invariant = inside(image, domain);
  // Stays null in two cases: the image leaves the domain, so no certificate is requested, or the
  // request yields none. The "invariant" field tells them apart.
  json::Value lipschitz = nullptr;
  if (invariant) {
    auto certificate = QUORVATRINE_TRY_AS(debug_message, map.contraction_certificate(domain, DYNAMICS_WORK));
    if (certificate) lipschitz = write_rational(certificate->lipschitz);
  }
  json::Array image_pairs;
  image_pairs.reserve(n);
  for (const RealInterval& interval : image) image_pairs.push_back(write_interval(interval));
  json::Object answer{
      {"image", std::move(image_pairs)},
      {"invariant", invariant},
      {"lipschitz", std::move(lipschitz)},
  };
  // Without a trajectory the answer has no "trajectory_verified" key at all, which differs from a
  // value of false.
  if (arguments["trajectory"].is_null()) return json::Value(std::move(answer));

  const json::Array* boxes = QUORVATRINE_TRY(expect_array(arguments["trajectory"], 1, MAX_TRAJECTORY));
  std::vector<std::vector<RealInterval>> chain;
  chain.reserve(boxes->size());
  for (const json::Value& box : *boxes) chain.push_back(QUORVATRINE_TRY(read_list<RealInterval>(box, n, n, read_interval)));
  std::vector<Box> views;
  views.reserve(chain.size() + 1);
  // The domain goes first, so the chain starts from it: two boxes in the request give three views,
  // domain, first box, second box. The views rely on domain and chain staying unchanged.
  views.push_back(domain);
  for (const std::vector<RealInterval>& box : chain) views.push_back(box);
  // A trajectory that does not verify is reported as false; only an error from the call makes the
  // operation fail.
  bool verified = QUORVATRINE_TRY_AS(debug_message, map.verify_trajectory(views, DYNAMICS_WORK));
  answer.set("trajectory_verified", verified);
  return json::Value(std::move(answer));
}

}  // namespace

ModuleAnswer validated_integral(const json::Object& arguments) { return module_answer(run_integral(arguments)); }

ModuleAnswer validated_dynamics(const json::Object& arguments) { return module_answer(run_dynamics(arguments)); }

}  // namespace quorvatrine::profiles
