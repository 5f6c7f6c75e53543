// Shell ledger of leading prefixes: for a symmetric matrix whose leading
// principal submatrices of orders 1, 2, ..., n are all nonsingular, one
// RegularShellEntry per prefix with the pivot that prefix adds, its
// determinant and its inertia.
//
// The ledger comes from an exact L D Lᵀ without any exchange, so the k-th
// pivot belongs to the k-th prefix: d_k = det_k / det_{k−1}. The factor is
// computed in the caller's scratch (n² entries of factor, then n
// determinants) and the ledger is written only once it is complete, so on
// every error the ledger is untouched. A singular prefix is the error
// SingularPrefix with its 1-based order; a wrong supplied ledger is the
// answer false. Nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "inertia.hpp"
#include "solve.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// The ledger row of the leading prefix of order k + 1.
struct RegularShellEntry {
  Rational128 scalar;       // d_k, the pivot the prefix adds
  Rational128 determinant;  // det_k = d_0 · ... · d_k
  Inertia inertia;          // counts of the prefix; zero is always 0
  friend bool operator==(const RegularShellEntry&, const RegularShellEntry&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(ShellError, DimensionMismatch, NotSymmetric, NegativePredecessor, SingularPrefix, Inertia, Solve,
                 Arithmetic);
}  // namespace kinds

class ShellError
    : public errors::Variant<kinds::ShellError, errors::None, errors::None, errors::None, errors::Wraps<std::size_t>,
                             errors::Wraps<InertiaError>, errors::Wraps<SolveError>, errors::Wraps<WideError>> {
 public:
  using Kind = kinds::ShellError;
  using Variant::Variant;

  static ShellError dimension_mismatch() { return make<ShellError, Kind::DimensionMismatch>(); }
  static ShellError not_symmetric() { return make<ShellError, Kind::NotSymmetric>(); }
  static ShellError negative_predecessor() { return make<ShellError, Kind::NegativePredecessor>(); }
  // The 1-based order of the first singular leading prefix.
  static ShellError singular_prefix(std::size_t order) {
    return make<ShellError, Kind::SingularPrefix>(errors::Wraps<std::size_t>{order});
  }
  static ShellError inertia(InertiaError error) {
    return make<ShellError, Kind::Inertia>(errors::Wraps<InertiaError>{error});
  }
  static ShellError solve(SolveError error) { return make<ShellError, Kind::Solve>(errors::Wraps<SolveError>{error}); }
  static ShellError arithmetic(WideError error) {
    return make<ShellError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }

  // The payload of the matching kind; InternalFault for another kind.
  std::size_t order() const { return inner<Kind::SingularPrefix>(); }
  const InertiaError& inertia_error() const { return inner<Kind::Inertia>(); }
  const SolveError& solve_error() const { return inner<Kind::Solve>(); }
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const ShellError&, const ShellError&) = default;
};

namespace schur_classify {

// Writes ledger[k] for every prefix; the ledger must hold exactly n entries
// and the scratch at least n + n².
// `scratch` must not overlap the matrix.
Result<void, ShellError> regular_shell_ledger(const Rational128Matrix& matrix, std::span<RegularShellEntry> ledger,
                                              std::span<Rational128> scratch);

// Recomputes the ledger in the scratch and compares; the factorisation's
// errors come first, whatever the ledger holds.
// `scratch` must not overlap the matrix.
Result<bool, ShellError> check_regular_shell_ledger(const Rational128Matrix& matrix,
                                                    std::span<const RegularShellEntry> ledger,
                                                    std::span<Rational128> scratch);

}  // namespace schur_classify
}  // namespace quorvatrine
