// Characteristic polynomials p(λ) = det(H − λM) of a square form H against a
// metric M of its order, or det(H − λI) without one, as the n + 1 exact
// coefficients c_0, …, c_n in ascending powers.
//
// Nothing is expanded symbolically: det(H − σ_k M) is computed by
// fraction-free elimination at n + 1 distinct shifts σ_k chosen by the
// caller, and the coefficients come from interpolating those values. An
// independent check then recomputes every sample by exact LU, compares it
// with the polynomial at its shift, and requires the leading coefficient to
// be (−1)^n det(M) (or (−1)^n). Two polynomials of degree ≤ n that agree at
// n + 1 points are equal, so a checked answer is exact.
//
// The metric's order is relied on, not checked: callers check the pair
// first (pencil::check_generalized_pair). Shapes, counts, distinctness and
// workspace lengths are checked before anything is written; a failure of
// the check leaves the interpolated coefficients written. Nothing is
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "elimination.hpp"
#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(CharpolyError, NotSquare, ShiftCount, DuplicateShift, SizeOverflow, InsufficientWorkspace, Arithmetic,
                 Elimination, Invariant);
}  // namespace kinds

// The error of characteristic polynomials. Arithmetic and Elimination print
// their inner message after a fixed phrase; the debug text is e.g.
// ShiftCount or Arithmetic(Overflow).
class CharpolyError
    : public errors::Variant<kinds::CharpolyError, errors::None, errors::None, errors::None, errors::None, errors::None,
                             errors::Wraps<WideError>, errors::Wraps<EliminationError>, errors::None> {
 public:
  using Kind = kinds::CharpolyError;
  using Variant::Variant;

  static CharpolyError not_square() { return make<CharpolyError, Kind::NotSquare>(); }
  static CharpolyError shift_count() { return make<CharpolyError, Kind::ShiftCount>(); }
  static CharpolyError duplicate_shift() { return make<CharpolyError, Kind::DuplicateShift>(); }
  static CharpolyError size_overflow() { return make<CharpolyError, Kind::SizeOverflow>(); }
  static CharpolyError insufficient_workspace() { return make<CharpolyError, Kind::InsufficientWorkspace>(); }
  static CharpolyError arithmetic(WideError error) {
    return make<CharpolyError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static CharpolyError elimination(EliminationError error) {
    return make<CharpolyError, Kind::Elimination>(errors::Wraps<EliminationError>{error});
  }
  static CharpolyError invariant() { return make<CharpolyError, Kind::Invariant>(); }

  // The wrapped error of Arithmetic or Elimination.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const EliminationError& elimination_error() const { return inner<Kind::Elimination>(); }

  std::string message() const;

  friend bool operator==(const CharpolyError&, const CharpolyError&) = default;
};

// The workspace's index slice serves as interpolation multiplicities and as
// an LU row permutation, so the two index types must be one.
static_assert(std::is_same_v<std::size_t, std::uint64_t>, "multiplicities and permutations share one slice");

// Caller scratch of one construction for order n.
struct CharpolyWorkspace {
  std::span<Rational128> shifted;         // n²: H − σM; then the check's matrices
  std::span<i128> determinant;            // n + n²: the fraction-free determinant
  std::span<std::size_t> multiplicities;  // n + 1: ones; then the check's permutation
  std::span<Rational128> interpolation;   // 3(n + 1): the samples, then interpolation scratch
};

// The lengths of a CharpolyWorkspace and of the coefficient output.
struct CharpolyWorkspaceSize {
  std::size_t shifted = 0;         // n²
  std::size_t determinant = 0;     // n + n²
  std::size_t multiplicities = 0;  // n + 1
  std::size_t interpolation = 0;   // 3(n + 1)
  std::size_t coefficients = 0;    // n + 1
  friend bool operator==(const CharpolyWorkspaceSize&, const CharpolyWorkspaceSize&) = default;
};

namespace charpoly {

// The form H and, when present, the metric M of its order; absent means the
// identity. Borrows both.
struct ShiftInput {
  Rational128Matrix form;
  std::optional<Rational128Matrix> metric;
};

// SizeOverflow when n² overflows, n + 1 overflows or 3(n + 1) overflows.
Result<CharpolyWorkspaceSize, CharpolyError> charpoly_workspace_size(std::size_t order);

// The checked coefficients c_0 … c_n, a view of the first n + 1 entries of
// `coefficients`. Checks in order: the form's stored shape square
// (NotSquare), the sizes (SizeOverflow), n + 1 shifts (ShiftCount), no shift
// equal to an earlier one (DuplicateShift), the output and workspace
// lengths (InsufficientWorkspace). A check that does not prove the result
// is Invariant.
// No workspace span may overlap another, the coefficients or the input's storage.
Result<std::span<const Rational128>, CharpolyError> characteristic_polynomial_into(const ShiftInput& input,
                                                                                   std::span<const Rational128> shifts,
                                                                                   std::span<Rational128> coefficients,
                                                                                   CharpolyWorkspace workspace);

// The coefficients when they are exactly det(H − λM): n + 1 of them, c_n
// equal to (−1)^n det(M) and the polynomial equal at every shift to the
// determinant recomputed by LU factorisation. Nothing when they are not.
// `matrix` needs n² entries and `permutation` n.
Result<std::optional<std::span<const Rational128>>, CharpolyError> check_characteristic_polynomial(
    const ShiftInput& input, std::span<const Rational128> shifts, std::span<const Rational128> coefficients,
    std::span<Rational128> matrix, std::span<std::size_t> permutation);

}  // namespace charpoly
}  // namespace quorvatrine
