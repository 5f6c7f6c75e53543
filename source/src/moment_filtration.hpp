// Moment filtrations: an exact basis of the sequences on the centered window
// −N..N (2N + 1 points) whose chosen moments vanish, optionally restricted to
// even or odd sequences.
//
// The unknowns are the window values (column j is the point j − N), or for a
// restriction the values of the nonnegative half: Even the points 0..N, Odd
// the points 1..N. A constraint row is the moment of one order of the whole
// sequence written in those unknowns. The kernel comes from the exact rank
// certificate of elimination::rank_with_certificate and
// solve::kernel_basis_into, is re-verified exactly against every constraint
// row, and for a restriction is mirrored onto the whole window. All storage
// is the caller's, sized by filtration_workspace_size; nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "elimination.hpp"
#include "moment_space.hpp"
#include "solve.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(FiltrationError, Arithmetic, Elimination, Solve, KernelVerification);
}  // namespace kinds

// Arithmetic, Elimination and Solve print the wrapped error's message alone.
class FiltrationError
    : public errors::Variant<kinds::FiltrationError, errors::Wraps<WideError>, errors::Wraps<EliminationError>,
                             errors::Wraps<SolveError>, errors::None> {
 public:
  using Kind = kinds::FiltrationError;
  using Variant::Variant;

  // A WideError is Arithmetic, so WideError results pass on with QUORVATRINE_TRY.
  FiltrationError(WideError error) : FiltrationError(arithmetic(error)) {}

  static FiltrationError arithmetic(WideError error) {
    return make<FiltrationError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static FiltrationError elimination(EliminationError error) {
    return make<FiltrationError, Kind::Elimination>(errors::Wraps<EliminationError>{error});
  }
  static FiltrationError solve(SolveError error) {
    return make<FiltrationError, Kind::Solve>(errors::Wraps<SolveError>{error});
  }
  static FiltrationError kernel_verification() { return make<FiltrationError, Kind::KernelVerification>(); }

  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const EliminationError& elimination_error() const { return inner<Kind::Elimination>(); }
  const SolveError& solve_error() const { return inner<Kind::Solve>(); }

  std::string message() const;

  friend bool operator==(const FiltrationError&, const FiltrationError&) = default;
};

namespace moment_filtration {

using moment_space::Parity;

// Which moments constrain the kernel: the orders 0..count − 1, or a borrowed
// list of orders (repeats and any order allowed), one row each.
class MomentRows {
 public:
  static MomentRows consecutive(std::size_t count) { return MomentRows(count, {}, false); }
  static MomentRows orders(std::span<const std::size_t> list) { return MomentRows(list.size(), list, true); }

  bool is_consecutive() const { return !listed_; }
  // The number of constraint rows R.
  std::size_t count() const { return count_; }
  // The moment order of constraint row `row` (< count()).
  std::size_t order(std::size_t row) const { return listed_ ? list_[row] : row; }

 private:
  MomentRows(std::size_t count, std::span<const std::size_t> list, bool listed)
      : count_(count), list_(list), listed_(listed) {}

  std::size_t count_;
  std::span<const std::size_t> list_;
  bool listed_;
};

// Caller scratch: `constraints` at least R·U entries, `rank` for an R x U matrix.
struct FiltrationWorkspace {
  std::span<Rational128> constraints;
  RankWorkspace rank;
};

struct FiltrationWorkspaceSize {
  std::size_t basis_capacity = 0;  // (2N + 1) · the kernel width estimate
  std::size_t constraints = 0;     // R · U
  RankWorkspaceSize rank;
  friend bool operator==(const FiltrationWorkspaceSize&, const FiltrationWorkspaceSize&) = default;
};

// The kernel basis: 2N + 1 rows (row i is the point i − N), one column per
// kernel vector, over the caller's basis slice; and the constraint rank.
struct MomentFiltration {
  Rational128Matrix basis;
  std::size_t rank;
};

// Arithmetic(Overflow) for an order of 2^63 or more, Arithmetic(InvalidDomain)
// for more consecutive rows than points, Elimination(SizeOverflow) when the
// workspace lengths do not fit, Arithmetic(Overflow) for the basis capacity.
Result<FiltrationWorkspaceSize, FiltrationError> filtration_workspace_size(std::size_t order,
                                                                           std::optional<Parity> parity,
                                                                           MomentRows rows);

// The kernel, written into `basis` (at least (2N + 1)·K entries; later entries
// are left alone). Short scratch is Arithmetic(DimensionMismatch) before any
// write; a rank failure is Elimination, a kernel-basis failure Solve, and a
// kernel that fails its re-check (or an unrestricted consecutive system
// without full row rank) KernelVerification. Later failures may leave the
// workspace and the first basis entries written.
// No workspace span may overlap another, the basis or the rows' storage.
Result<MomentFiltration, FiltrationError> moment_filtration_into(std::size_t order, std::optional<Parity> parity,
                                                                 MomentRows rows, std::span<Rational128> basis,
                                                                 FiltrationWorkspace workspace);

// The steps of moment_filtration_into.

// The constraint entry of moment order `power` at unknown `column` (0^0 = 1):
// unrestricted t^p at t = column − N; Even (t = column) t^p at 0 and 2·t^p
// beyond, 0 for odd p; Odd (t = column + 1) 2·t^p, 0 for even p. Overflow
// for a power that does not fit, or a needed exponent above 2^32 − 1.
Result<Rational128, WideError> moment_entry(std::size_t order, std::optional<Parity> parity, std::size_t power,
                                            std::size_t column);

// Whether the U x K `half_basis` (row-major) is unit on the free columns, the
// i-th free column in increasing order holding the unit row e_i, and
// annihilates every row of `constraints` (R x U row-major, R·U entries).
Result<bool, WideError> check_kernel_columns(std::span<const Rational128> constraints, std::size_t unknowns,
                                             std::span<const std::size_t> pivot_columns,
                                             std::span<const Rational128> half_basis, std::size_t kernel_width);

// Expands the U half rows at the front of `basis` (K entries a row) to the
// 2N + 1 rows of the whole window in place, mirrored as an even or odd
// sequence. DimensionMismatch when U does not fit the parity or the basis
// is shorter than (2N + 1)·K; Overflow when a negation does not fit.
Result<void, WideError> mirror_half_basis(std::size_t order, Parity parity, std::size_t half_rows,
                                          std::size_t kernel_width, std::span<Rational128> basis);

}  // namespace moment_filtration
}  // namespace quorvatrine
