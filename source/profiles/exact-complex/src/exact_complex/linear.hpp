// Exact solution of A x = b over the Gaussian rationals, or a witness y with
// yᴴA = 0 and yᴴb ≠ 0 that there is none.
//
// The system is rewritten as the real system of its real form, which the
// exact real solver answers with a rank certificate; the caller's one
// RankWorkspace is cut into the pieces every stage needs, each taken from the
// front of what is left:
//   rationals  real form (MN), rank rationals, LU block (q²), b_R (M),
//              x_R (N), y_R (M), solve scratch (the rest, at least q)
//   indices    rank indices, then the row permutation (the rest, at least q)
//   integers   all to the rank routine
// with M = 2m, N = 2n, q = min(M, N). The two checks confirm an answer on the
// complex data directly, without the real form.
#pragma once

#include <span>

#include "elimination.hpp"
#include "exact_complex/gaussian.hpp"
#include "exact_complex/matrix.hpp"
#include "solve.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::exact_complex {

namespace kinds {
QUORVATRINE_ENUM(ComplexSolveError, Arithmetic, Elimination, Solve);
}  // namespace kinds

// The stage that failed, with its error: Arithmetic(DimensionMismatch),
// Elimination(SizeOverflow), Solve(RankCertificateRejected).
class ComplexSolveError : public errors::Variant<kinds::ComplexSolveError, errors::Wraps<WideError>,
                                                 errors::Wraps<EliminationError>, errors::Wraps<SolveError>> {
 public:
  using Kind = kinds::ComplexSolveError;
  using Variant::Variant;

  static ComplexSolveError arithmetic(WideError error) {
    return make<ComplexSolveError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static ComplexSolveError elimination(EliminationError error) {
    return make<ComplexSolveError, Kind::Elimination>(errors::Wraps<EliminationError>{error});
  }
  static ComplexSolveError solve(SolveError error) {
    return make<ComplexSolveError, Kind::Solve>(errors::Wraps<SolveError>{error});
  }

  friend bool operator==(const ComplexSolveError&, const ComplexSolveError&) = default;
};

namespace linear {

// The workspace lengths for an m x n system (see the partition above).
Result<RankWorkspaceSize, ComplexSolveError> solve_workspace_size(std::size_t rows, std::size_t cols);

// Consistent with x written, or Inconsistent with y written; the other is
// left unchanged. Every length is checked before the first write, and x and
// y are written only once the real solve succeeded.
Result<SolveOutcome, ComplexSolveError> solve_gaussian_system(const GaussianMatrix& matrix,
                                                              std::span<const GaussianRational> b,
                                                              std::span<GaussianRational> x,
                                                              std::span<GaussianRational> y, RankWorkspace workspace);

// Whether A x = b exactly; DimensionMismatch unless b has m and x n entries.
Result<bool, WideError> check_gaussian_solution(const GaussianMatrix& matrix, std::span<const GaussianRational> b,
                                                std::span<const GaussianRational> x);

// Whether yᴴA = 0 and yᴴb ≠ 0; DimensionMismatch unless y and b have m entries.
Result<bool, WideError> check_gaussian_witness(const GaussianMatrix& matrix, std::span<const GaussianRational> b,
                                               std::span<const GaussianRational> y);

}  // namespace linear
}  // namespace quorvatrine::exact_complex
