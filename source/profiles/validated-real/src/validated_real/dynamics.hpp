// Polynomial maps F: R^n -> R^m over boxes (one interval per variable) in
// exact interval arithmetic: image enclosures, trajectory checks and
// contraction certificates, each evaluation paid for from a work budget.
//
// Powers of the box's coordinate intervals are cached in 16 slots shared by
// the evaluations over one box. A cached power is charged the units it
// cost when it was computed, so the work charged never depends on the cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "validated_real/interval.hpp"

namespace quorvatrine::validated_real {

// One monomial c x^e: one exponent per variable.
struct DynamicsTerm {
  std::span<const std::uint32_t> exponents;
  Rational128 coefficient;
};

// The terms of one polynomial, summed in order.
using DynamicsComponent = std::span<const DynamicsTerm>;
// One interval per variable.
using Box = std::span<const RealInterval>;

struct ContractionCertificate;

// A borrowed map: components F_1 .. F_m in n variables.
class PolynomialMap {
 public:
  // DimensionMismatch when a term has other than n exponents.
  static Result<PolynomialMap, WideError> create(std::span<const DynamicsComponent> components, std::size_t dimension);

  std::span<const DynamicsComponent> components() const { return components_; }
  std::size_t dimension() const { return dimension_; }

  // out[i] encloses F_i over the box. Arithmetic(DimensionMismatch) for a
  // box of other than n intervals or an output of other than m; on a later
  // failure the entries already written stay written.
  Result<void, DynamicsError> image(Box box, std::span<RealInterval> out, std::uint64_t work) const;

  // Whether each box maps into the next one, F(B_k) ⊆ B_(k+1) (needs m = n).
  Result<bool, DynamicsError> verify_trajectory(std::span<const Box> boxes, std::uint64_t work) const;

  // A certificate when F maps the box into itself with Lipschitz bound
  // L = max_i Σ_j max |dF_i/dx_j| below 1 in the maximum norm; nothing
  // otherwise (needs m = n).
  Result<std::optional<ContractionCertificate>, DynamicsError> contraction_certificate(Box box,
                                                                                      std::uint64_t work) const;

 private:
  PolynomialMap(std::span<const DynamicsComponent> components, std::size_t dimension)
      : components_(components), dimension_(dimension) {}

  std::span<const DynamicsComponent> components_;
  std::size_t dimension_;
};

// F has exactly one fixed point in `domain` and contracts it with factor
// `lipschitz` < 1 in the maximum norm.
struct ContractionCertificate {
  Box domain;
  Rational128 lipschitz;
  PolynomialMap map;
};

namespace dynamics {

// A work counter: charging k units fails with WorkLimit (the counter keeps
// what it held) when fewer remain.
Result<void, DynamicsError> charge(std::uint64_t& work, std::uint64_t units);

// Interval powers of the coordinates of one box; slot (v - o) mod 16 holds
// the last power v >= 2 computed of variable o there.
class PowerCache {
 public:
  static constexpr std::size_t SLOTS = 16;

  explicit PowerCache(Box box) : box_(box) {}

  Box box() const { return box_; }

  // The power of variable `variable` to `exponent` >= 2, from the cache
  // (charging its stored cost) or computed and stored.
  Result<RealInterval, DynamicsError> power(std::size_t variable, std::uint32_t exponent, std::uint64_t& work);

 private:
  struct Slot {
    bool occupied = false;
    std::size_t variable = 0;
    std::uint32_t exponent = 0;
    RealInterval power{};
    std::uint64_t cost = 0;
  };

  Box box_;
  std::array<Slot, SLOTS> slots_{};
};

// The enclosure of one component (derivative false) or of its partial
// derivative in `variable` over the cache's box.
Result<RealInterval, DynamicsError> enclose_polynomial(DynamicsComponent terms, PowerCache& cache, bool derivative,
                                                       std::size_t variable, std::uint64_t& work);

// Whether the enclosure of component i lies inside target[i] for every i
// below min(count, target length).
Result<bool, DynamicsError> maps_into(std::span<const DynamicsComponent> components, std::size_t count,
                                      PowerCache& cache, Box target, std::uint64_t& work);

}  // namespace dynamics
}  // namespace quorvatrine::validated_real
