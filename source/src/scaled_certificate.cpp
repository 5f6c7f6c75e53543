/*
 * Gates a positive-definiteness test behind an exact comparison of rational inputs with their
 * integer copies. scales_to ties the shift and each matrix and factor entry to its cleared
 * counterpart, then remainder_norm measures what the factor and shift leave of the matrix. The
 * cleared copies take no part in that measurement. Because the gate runs first, a mismatched copy
 * is reported even where the norm would overflow.
 */
#include "scaled_certificate.hpp"

namespace quorvatrine::scaled_certificate {
namespace {

bool same_shape(const Rational128Matrix& a, const Rational128Matrix& b) {
  return a.rows() == b.rows() && a.cols() == b.cols();
}

// Whether value·scale (·scale again when `twice`) is exactly the integer
// `cleared`; a cleared value that is not an integer never is.
Result<bool, WideError> scales_to(const Rational128& value, const Rational128& scale, bool twice,
                                  const Rational128& cleared) {
  // Settled before any multiplication, so a non-integer cleared value is false even where scaling
  // would overflow.
  if (!cleared.is_integer()) return false;
  Rational128 scaled = QUORVATRINE_TRY(value.checked_mul(scale));
  if (twice) scaled = QUORVATRINE_TRY(scaled.checked_mul(scale));
  return scaled == cleared;
}

// Σ over all entries of (A(i, j) − [i = j]·shift − Σ_k R(i, k)·R(j, k))², each
// product subtracted as soon as it is formed.
Result<Rational128, WideError> remainder_norm(const Rational128Matrix& a, const Rational128Matrix& r,
                                              const Rational128& shift) {
  std::size_t n = a.rows();
  Rational128 total = Rational128::ZERO;
  // Both (i, j) and (j, i) are visited, so an off-diagonal remainder counts twice, as the
  // Frobenius norm requires. A factor with no columns leaves just A − shift·I.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      Rational128 e = a.at(i, j);
      if (i == j) e = QUORVATRINE_TRY(e.checked_sub(shift));
      for (std::size_t k = 0; k < r.cols(); ++k) {
        auto product = QUORVATRINE_TRY(r.at(i, k).checked_mul(r.at(j, k)));
        e = QUORVATRINE_TRY(e.checked_sub(product));
      }
      auto squared = QUORVATRINE_TRY(e.checked_mul(e));
      total = QUORVATRINE_TRY(total.checked_add(squared));
    }
  }
  return total;
}

}  // namespace

Result<Verdict, WideError> verify_scaled_wide_positive_factor(const Rational128Matrix& a, const Rational128Matrix& r,
                                                              Rational128 shift, i128 scale,
                                                              const Rational128Matrix& cleared_matrix,
                                                              const Rational128Matrix& cleared_factor,
                                                              i128 scaled_shift) {
  std::size_t n = a.rows();
  if (a.cols() != n || r.rows() != n) return fail(WideError::DimensionMismatch);
  if (n == 0) return fail(WideError::InvalidDomain);
  if (shift <= Rational128::ZERO) return fail(WideError::InvalidDomain);
  if (!a.is_symmetric()) return fail(WideError::InvalidDomain);
  if (scale < 1 || scaled_shift < 1) return fail(WideError::InvalidDomain);
  if (!same_shape(cleared_matrix, a)) return fail(WideError::DimensionMismatch);
  if (!same_shape(cleared_factor, r)) return fail(WideError::DimensionMismatch);

  const Rational128 s = Rational128::from_integer(scale);
  bool shift_scaled = QUORVATRINE_TRY(scales_to(shift, s, true, Rational128::from_integer(scaled_shift)));
  if (!shift_scaled) return fail(WideError::InvalidScaling);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // A is scaled twice and R once because R·Rᵀ multiplies two factor entries. With s = 2, an A
      // entry 5/4 must be cleared to 5 and an R entry 3/2 to 3.
      bool entry_scaled = QUORVATRINE_TRY(scales_to(a.at(i, j), s, true, cleared_matrix.at(i, j)));
      if (!entry_scaled) return fail(WideError::InvalidScaling);
    }
    for (std::size_t k = 0; k < r.cols(); ++k) {
      bool entry_scaled = QUORVATRINE_TRY(scales_to(r.at(i, k), s, false, cleared_factor.at(i, k)));
      if (!entry_scaled) return fail(WideError::InvalidScaling);
    }
  }

  Rational128 total = QUORVATRINE_TRY(remainder_norm(a, r, shift));
  Rational128 bound = QUORVATRINE_TRY(shift.checked_mul(shift));
  // Squares are compared to avoid a root, which is valid because shift is positive. For A = [3]
  // and R = [1], shift 3/2 leaves 1/2, and 1/4 < 9/4 certifies; shift 1 leaves 1, and 1 < 1 is
  // inconclusive.
  return total < bound ? Verdict::Certified : Verdict::Inconclusive;
}

}  // namespace quorvatrine::scaled_certificate
