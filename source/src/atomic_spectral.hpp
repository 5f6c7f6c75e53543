// Pole tables: signed measures made of finitely many real atoms, their
// signed Pick forms, and the higher-pole half: Taylor jets of real pole
// sums and a disk on a vertical line that isolates one complex pole point.
//
// A RealPoleTable is a list of spectral atoms with strictly increasing
// poles; residues may have any sign. At real samples s_j off the poles its
// signed Pick matrix is P[j][m] = Σ_e r_e / ((p_e − s_j)(p_e − s_m)), built
// from Cauchy rows and re-checked independently through the resolvent F as
// the divided differences (F(s_m) − F(s_j)) / (s_m − s_j), and F′(s_j) where
// the samples coincide.
//
// Everything is exact, checked Rational128 arithmetic on caller slices;
// nothing is allocated. Lengths are checked before the first write, but an
// overflow met later may leave outputs partly written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "inertia.hpp"
#include "signed_spectral.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace atomic_spectral {

namespace kinds {
QUORVATRINE_ENUM(AtomicError, UnorderedOrRepeatedPoles, NegativeStieltjesWeight, Spectral, Arithmetic, Inertia);
}  // namespace kinds

// The error of pole tables and Pick forms. Spectral, Arithmetic and Inertia
// print the wrapped error's message alone.
class AtomicError : public errors::Variant<kinds::AtomicError, errors::None, errors::None,
                                           errors::Wraps<signed_spectral::SpectralError>, errors::Wraps<WideError>,
                                           errors::Wraps<InertiaError>> {
 public:
  using Kind = kinds::AtomicError;
  using Variant::Variant;

  // A WideError is Arithmetic, so checked steps pass on with QUORVATRINE_TRY.
  AtomicError(WideError error) : AtomicError(arithmetic(error)) {}

  static AtomicError unordered_or_repeated_poles() { return make<AtomicError, Kind::UnorderedOrRepeatedPoles>(); }
  static AtomicError negative_stieltjes_weight() { return make<AtomicError, Kind::NegativeStieltjesWeight>(); }
  static AtomicError spectral(signed_spectral::SpectralError error) {
    return make<AtomicError, Kind::Spectral>(errors::Wraps<signed_spectral::SpectralError>{error});
  }
  static AtomicError arithmetic(WideError error) {
    return make<AtomicError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static AtomicError inertia(InertiaError error) {
    return make<AtomicError, Kind::Inertia>(errors::Wraps<InertiaError>{error});
  }

  const signed_spectral::SpectralError& spectral_error() const { return inner<Kind::Spectral>(); }
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const InertiaError& inertia_error() const { return inner<Kind::Inertia>(); }

  std::string message() const;

  friend bool operator==(const AtomicError&, const AtomicError&) = default;
};

}  // namespace atomic_spectral

// Borrowed spectral atoms whose poles strictly increase; made only by create.
class RealPoleTable {
 public:
  // UnorderedOrRepeatedPoles at the first neighbouring pair that is equal or
  // descending; residues are not examined. Zero or one atom is a table.
  static Result<RealPoleTable, atomic_spectral::AtomicError> create(
      std::span<const signed_spectral::SpectralAtom> atoms);

  std::span<const signed_spectral::SpectralAtom> atoms() const { return atoms_; }
  std::size_t size() const { return atoms_.size(); }

 private:
  explicit RealPoleTable(std::span<const signed_spectral::SpectralAtom> atoms) : atoms_(atoms) {}

  std::span<const signed_spectral::SpectralAtom> atoms_;
};

namespace atomic_spectral {

// The table under the module's own path, as its users name it.
using quorvatrine::RealPoleTable;

// The n x n signed Pick matrix of n samples into `output` (exactly n·n,
// row-major); `scratch` (exactly n·N for N atoms) receives the Cauchy rows,
// entry (e, k) = 1 / (p_e − s_k). Arithmetic(Overflow) when n·n or n·N does
// not fit a size, Arithmetic(DimensionMismatch) for another length, then
// Spectral(ShiftAtPole) for the first sample on a pole (its pole's index).
// `output` and `scratch` must overlap neither each other nor the samples or the table.
Result<void, AtomicError> signed_pick_gram_into(const RealPoleTable& table, std::span<const Rational128> samples,
                                                std::span<Rational128> output, std::span<Rational128> scratch);

// Whether `matrix` is the signed Pick matrix of the samples, re-derived from
// the resolvent: false for a wrong shape, an asymmetric matrix or a differing
// entry. Spectral errors from the sample scan and the resolvent, Arithmetic
// from the divided differences; it may overflow where the construction did not.
Result<bool, AtomicError> check_signed_pick_gram(const RealPoleTable& table, std::span<const Rational128> samples,
                                                 const Rational128Matrix& matrix);

}  // namespace atomic_spectral

// --- Higher-pole jets and isolation ---

// One term coefficient / (pole − z)^order, order at least 1.
struct PoleTerm {
  Rational128 pole;
  std::uint64_t order = 0;
  Rational128 coefficient;
  friend bool operator==(const PoleTerm&, const PoleTerm&) = default;
};

// Terms grouped by group_pole_terms_into: `groups` is a prefix of the
// caller's output, ascending by (pole, order), no two sharing both.
struct PoleGroups {
  std::span<const PoleTerm> terms;
  std::span<const PoleTerm> groups;
};

// The point real + i·imaginary.
struct PolePoint {
  Rational128 real;
  Rational128 imaginary;
  friend bool operator==(const PolePoint&, const PolePoint&) = default;
};

// Disk centres σ + i·t with lower < t < upper, every point strictly left of
// Re z = σ, and, with a cap, a radius at most the cap.
struct IsolationRequest {
  Rational128 sigma;
  Rational128 lower;
  Rational128 upper;
  std::optional<Rational128> radius_cap;
};

// The disk of centre σ + i·center and squared radius holding only point `index`.
struct IsolationDisk {
  Rational128 center;
  Rational128 squared_radius;
  std::uint64_t index = 0;
  auto fields() const {
    return std::tuple(debug::field("center", center), debug::field("squared_radius", squared_radius),
                      debug::field("index", index));
  }
  friend bool operator==(const IsolationDisk&, const IsolationDisk&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(Isolation, NoPoles, OutsideCap, Isolated);
}  // namespace kinds

// The outcome of an isolation: NoPoles, OutsideCap (no point comes within
// the cap of an admissible centre), or Isolated { center, squared_radius, index }.
class Isolation : public errors::Variant<kinds::Isolation, errors::None, errors::None, IsolationDisk> {
 public:
  using Kind = kinds::Isolation;
  using Variant::Variant;

  static Isolation no_poles() { return make<Isolation, Kind::NoPoles>(); }
  static Isolation outside_cap() { return make<Isolation, Kind::OutsideCap>(); }
  static Isolation isolated(IsolationDisk disk) { return make<Isolation, Kind::Isolated>(disk); }

  // The disk of Isolated.
  const IsolationDisk& disk() const { return get<Kind::Isolated>(); }

  friend bool operator==(const Isolation&, const Isolation&) = default;
};

namespace atomic_spectral {

// The position of a term or point of the caller's list: Name { index: 2 }.
struct PoleIndex {
  std::uint64_t index;
  auto fields() const { return std::tuple(debug::field("index", index)); }
  friend bool operator==(const PoleIndex&, const PoleIndex&) = default;
};

// The jet centre that lies on a surviving pole: CenterAtPole { center: ... }.
struct PoleCenter {
  Rational128 center;
  auto fields() const { return std::tuple(debug::field("center", center)); }
  friend bool operator==(const PoleCenter&, const PoleCenter&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(PoleError, WorkspaceTooShort, ZeroOrder, CenterAtPole, InvalidCenterInterval, NonPositiveRadiusCap,
                 PointNotLeft, DuplicatePoint, IsolationFailed, Arithmetic);
}  // namespace kinds

// The error of higher-pole jets and isolation; Arithmetic prints the wrapped
// WideError's message alone.
class PoleError : public errors::Variant<kinds::PoleError, errors::None, PoleIndex, PoleCenter, errors::None,
                                         errors::None, PoleIndex, PoleIndex, errors::None, errors::Wraps<WideError>> {
 public:
  using Kind = kinds::PoleError;
  using Variant::Variant;

  // A WideError is Arithmetic, so checked steps pass on with QUORVATRINE_TRY.
  PoleError(WideError error) : PoleError(arithmetic(error)) {}

  static PoleError workspace_too_short() { return make<PoleError, Kind::WorkspaceTooShort>(); }
  static PoleError zero_order(std::uint64_t index) { return make<PoleError, Kind::ZeroOrder>(PoleIndex{index}); }
  static PoleError center_at_pole(Rational128 center) {
    return make<PoleError, Kind::CenterAtPole>(PoleCenter{center});
  }
  static PoleError invalid_center_interval() { return make<PoleError, Kind::InvalidCenterInterval>(); }
  static PoleError non_positive_radius_cap() { return make<PoleError, Kind::NonPositiveRadiusCap>(); }
  static PoleError point_not_left(std::uint64_t index) {
    return make<PoleError, Kind::PointNotLeft>(PoleIndex{index});
  }
  static PoleError duplicate_point(std::uint64_t index) {
    return make<PoleError, Kind::DuplicatePoint>(PoleIndex{index});
  }
  static PoleError isolation_failed() { return make<PoleError, Kind::IsolationFailed>(); }
  static PoleError arithmetic(WideError error) {
    return make<PoleError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }

  // The index of ZeroOrder, PointNotLeft or DuplicatePoint.
  std::uint64_t index() const;
  const Rational128& center() const { return get<Kind::CenterAtPole>().center; }
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const PoleError&, const PoleError&) = default;
};

// The terms sorted by (pole, order, coefficient) into the front of `output`
// (at least as long as `terms`) and merged: equal pole and order add their
// coefficients in that order; cancelled groups stay with coefficient 0.
// WorkspaceTooShort, then ZeroOrder for the first term of order 0, before
// anything is written.
Result<PoleGroups, PoleError> group_pole_terms_into(std::span<const PoleTerm> terms, std::span<PoleTerm> output);

// jets[n] = F^(n)(center) / n!, F adding up every group's c / (p − z)^k.
// CenterAtPole when a group with a nonzero coefficient sits at the centre,
// before the jets are touched.
Result<void, PoleError> rational_pole_jets(const PoleGroups& groups, const Rational128& center,
                                           std::span<Rational128> jets);

// A disk centred on Re z = σ holding exactly one point strictly inside and
// every other strictly outside, checked before it is answered
// (IsolationFailed otherwise); NoPoles or OutsideCap when there is none to
// seek. The inventory errors come first.
Result<Isolation, PoleError> isolated_pole(std::span<const PolePoint> points, const IsolationRequest& request);

// Whether `outcome` fits the inventory; errors only for an invalid inventory
// or an overflow.
Result<bool, PoleError> verify_isolation(std::span<const PolePoint> points, const IsolationRequest& request,
                                         const Isolation& outcome);

}  // namespace atomic_spectral
}  // namespace quorvatrine
