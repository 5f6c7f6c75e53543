// Whole-complement core-shift certificates for a symmetric ambient form.
//
// The caller claims that the columns of a basis B (n x k) span a core of the
// form A (n x n), that C (k x n) is the coordinate map of the orthogonal
// projection onto that core, (BᵀB)⁻¹Bᵀ, and that a shift s with leakage
// bound ε settles the whole complement. The certificate is accepted when
// 0 ≤ ε, 0 ≤ s, 4ε ≤ s, B has independent columns, (BᵀB)·C = Bᵀ exactly,
// the leakage ‖A − B·C·A‖²_F is at most ε², and the shifted core
// BᵀAB + (11/12)·s·BᵀB has no negative eigenvalue. A refusal is a verdict
// naming the first test that failed, never an error.
//
// All arithmetic is checked Rational128 arithmetic over borrowed views and
// the caller's workspace, sized by core_shift_workspace_size; nothing is
// allocated. The leakage needs no n x n scratch: it is formed column by
// column from the identity ‖A‖²_F − tr(AᵀBCA), and only when that overflows
// entry by entry from A − B·(C·A).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "elimination.hpp"
#include "inertia.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// The form A (n x n, symmetric), the basis B (n x k), the coordinates C
// (k x n), the leakage bound ε and the shift s; views are read logically.
struct CoreShiftInput {
  Rational128Matrix form;
  Rational128Matrix basis;
  Rational128Matrix coordinates;
  Rational128 leakage_bound;
  Rational128 shift;
};

// The caller's scratch: core k·k, products n·k (a k x n matrix), the two
// congruences' outputs (k, k·k, k) and their rank scratch (k·k, 2k, k·k).
struct CoreShiftWorkspace {
  std::span<Rational128> core;
  std::span<Rational128> products;
  CongruenceOutput factors;
  RankWorkspace rank;
};

// The least length of every workspace slice for order n and width k.
struct CoreShiftWorkspaceSize {
  std::uint64_t permutation = 0;
  std::uint64_t lower = 0;
  std::uint64_t pivots = 0;
  std::uint64_t integers = 0;
  std::uint64_t indices = 0;
  std::uint64_t rationals = 0;
  std::uint64_t core = 0;
  std::uint64_t products = 0;
  friend bool operator==(const CoreShiftWorkspaceSize&, const CoreShiftWorkspaceSize&) = default;
};

// The workspace slice that was too short; its text is its name.
QUORVATRINE_ENUM(CoreShiftScratch, Core, Products, FactorPermutation, FactorLower, FactorPivots, RankIntegers,
                 RankIndices, RankRationals);

namespace kinds {
QUORVATRINE_ENUM(CoreShiftError, DimensionMismatch, FormNotSymmetric, SizeOverflow, InsufficientWorkspace, Arithmetic,
                 Inertia);
QUORVATRINE_ENUM(CoreShiftRejection, NegativeBound, LeakageBudget, DependentBasis, ProjectionIdentity,
                 LeakageExceeded, NegativeCore);
}  // namespace kinds

// Bad input, or a failed step of the exact arithmetic or of a congruence.
class CoreShiftError
    : public errors::Variant<kinds::CoreShiftError, errors::None, errors::None, errors::None,
                             WorkspaceShortfall<CoreShiftScratch>, errors::Wraps<WideError>,
                             errors::Wraps<InertiaError>> {
 public:
  using Kind = kinds::CoreShiftError;
  using Variant::Variant;

  static CoreShiftError dimension_mismatch() { return make<CoreShiftError, Kind::DimensionMismatch>(); }
  static CoreShiftError form_not_symmetric() { return make<CoreShiftError, Kind::FormNotSymmetric>(); }
  static CoreShiftError size_overflow() { return make<CoreShiftError, Kind::SizeOverflow>(); }
  static CoreShiftError insufficient_workspace(CoreShiftScratch scratch, std::size_t required,
                                               std::size_t available) {
    return make<CoreShiftError, Kind::InsufficientWorkspace>(
        WorkspaceShortfall<CoreShiftScratch>{scratch, required, available});
  }
  static CoreShiftError arithmetic(WideError error) {
    return make<CoreShiftError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static CoreShiftError inertia(InertiaError error) {
    return make<CoreShiftError, Kind::Inertia>(errors::Wraps<InertiaError>{std::move(error)});
  }

  // The payload of the matching kind.
  CoreShiftScratch scratch() const { return get<Kind::InsufficientWorkspace>().scratch; }
  std::size_t required() const { return get<Kind::InsufficientWorkspace>().required; }
  std::size_t available() const { return get<Kind::InsufficientWorkspace>().available; }
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const InertiaError& inertia_error() const { return inner<Kind::Inertia>(); }

  std::string message() const;

  friend bool operator==(const CoreShiftError&, const CoreShiftError&) = default;
};

// The computed leakage of a refused certificate: LeakageExceeded { squared: ... }.
struct LeakageExcess {
  Rational128 squared;
  auto fields() const { return std::tuple(debug::field("squared", squared)); }
  friend bool operator==(const LeakageExcess&, const LeakageExcess&) = default;
};

// Why a certificate is refused, in the order the tests run.
class CoreShiftRejection
    : public errors::Variant<kinds::CoreShiftRejection, errors::None, errors::None, errors::None, EntryPosition,
                             LeakageExcess, errors::Wraps<Inertia>> {
 public:
  using Kind = kinds::CoreShiftRejection;
  using Variant::Variant;

  // ε < 0 or s < 0.
  static CoreShiftRejection negative_bound() { return make<CoreShiftRejection, Kind::NegativeBound>(); }
  // 4ε > s.
  static CoreShiftRejection leakage_budget() { return make<CoreShiftRejection, Kind::LeakageBudget>(); }
  // BᵀB is not positive definite.
  static CoreShiftRejection dependent_basis() { return make<CoreShiftRejection, Kind::DependentBasis>(); }
  // The first entry (row < k, column < n) where (BᵀB)·C differs from Bᵀ.
  static CoreShiftRejection projection_identity(std::size_t row, std::size_t column) {
    return make<CoreShiftRejection, Kind::ProjectionIdentity>(EntryPosition{row, column});
  }
  // The leakage is above ε².
  static CoreShiftRejection leakage_exceeded(const Rational128& squared) {
    return make<CoreShiftRejection, Kind::LeakageExceeded>(LeakageExcess{squared});
  }
  // The shifted core has a negative eigenvalue.
  static CoreShiftRejection negative_core(Inertia inertia) {
    return make<CoreShiftRejection, Kind::NegativeCore>(errors::Wraps<Inertia>{inertia});
  }

  // The payload of the matching kind.
  std::size_t row() const { return get<Kind::ProjectionIdentity>().row; }
  std::size_t column() const { return get<Kind::ProjectionIdentity>().column; }
  const Rational128& squared() const { return get<Kind::LeakageExceeded>().squared; }
  const Inertia& inertia() const { return inner<Kind::NegativeCore>(); }

  friend bool operator==(const CoreShiftRejection&, const CoreShiftRejection&) = default;
};

// What a verified certificate yields: the leakage and the inertia of the
// shifted core, whose negative count is 0.
class CoreShiftEvidence {
 public:
  CoreShiftEvidence(const Rational128& leakage_squared, Inertia core_inertia)
      : leakage_squared_(leakage_squared), core_inertia_(core_inertia) {}

  const Rational128& leakage_squared() const { return leakage_squared_; }
  const Inertia& core_inertia() const { return core_inertia_; }

  friend bool operator==(const CoreShiftEvidence&, const CoreShiftEvidence&) = default;

 private:
  Rational128 leakage_squared_;
  Inertia core_inertia_;
};

// CoreShiftEvidence { leakage_squared: ..., core_inertia: Inertia { ... } }
void debug_write(debug::Writer& out, const CoreShiftEvidence& evidence);

// Verified(evidence), or Rejected(reason).
class CoreShiftVerdict
    : public errors::Variant<kinds::Verdict, errors::Wraps<CoreShiftEvidence>, errors::Wraps<CoreShiftRejection>> {
 public:
  using Kind = kinds::Verdict;
  using Variant::Variant;

  static CoreShiftVerdict verified(const CoreShiftEvidence& evidence) {
    return make<CoreShiftVerdict, Kind::Verified>(errors::Wraps<CoreShiftEvidence>{evidence});
  }
  static CoreShiftVerdict rejected(const CoreShiftRejection& reason) {
    return make<CoreShiftVerdict, Kind::Rejected>(errors::Wraps<CoreShiftRejection>{reason});
  }

  bool is_verified() const { return kind() == Kind::Verified; }
  // The evidence of Verified, the reason of Rejected.
  const CoreShiftEvidence& evidence() const { return inner<Kind::Verified>(); }
  const CoreShiftRejection& rejection() const { return inner<Kind::Rejected>(); }

  friend bool operator==(const CoreShiftVerdict&, const CoreShiftVerdict&) = default;
};

namespace core_certificate {

// DimensionMismatch when k > n, SizeOverflow when k·k or n·k overflows.
Result<CoreShiftWorkspaceSize, CoreShiftError> core_shift_workspace_size(std::uint64_t order, std::uint64_t width);

// Checks the certificate; the workspace holds intermediate values afterwards.
// No workspace span may overlap another or the input's storage.
Result<CoreShiftVerdict, CoreShiftError> core_shift_certificate(CoreShiftInput input, CoreShiftWorkspace workspace);

}  // namespace core_certificate
}  // namespace quorvatrine
