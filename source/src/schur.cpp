/*
 * Tests a supplied response and Schur complement by multiplying them out exactly, without solving
 * or inverting anything. check_schur_complement settles shapes and symmetry, takes the answer of
 * check_response as its starting value, and then compares the complement entry by entry, so true
 * needs both equations to hold.
 */
#include "schur.hpp"

#include "rational.hpp"

namespace quorvatrine::schur {

Result<bool, Error> check_response(const RationalMatrix& a, const RationalMatrix& b, const RationalMatrix& x) {
  if (a.cols() != x.rows()) return fail(Error::DimensionMismatch);
  if (b.rows() != a.rows() || b.cols() != x.cols()) return fail(Error::DimensionMismatch);
  bool holds = true;
  for (std::size_t i = 0; i < b.rows(); ++i) {
    for (std::size_t j = 0; j < b.cols(); ++j) {
      Rational value = QUORVATRINE_TRY(matrix::product_entry(a, x, i, j));
      Rational expected = QUORVATRINE_TRY(matrix::entry(b, i, j));
      // Both entries are computed before this line, so the short circuit skips the comparison and
      // no arithmetic.
      holds = holds && value == expected;
    }
  }
  return holds;
}

Result<bool, Error> check_schur_complement(const RationalMatrix& a, const RationalMatrix& b,
                                           const RationalMatrix& d, const RationalMatrix& x,
                                           const RationalMatrix& s) {
  if (a.rows() != a.cols() || d.rows() != d.cols()) return fail(Error::DimensionMismatch);
  std::size_t n = a.rows();
  std::size_t m = d.rows();
  if (s.rows() != m || s.cols() != m) return fail(Error::DimensionMismatch);
  if (b.rows() != n || b.cols() != m) return fail(Error::DimensionMismatch);
  if (x.rows() != n || x.cols() != m) return fail(Error::DimensionMismatch);
  if (!a.is_symmetric() || !d.is_symmetric() || !s.is_symmetric()) return fail(Error::InvalidDomain);
  bool holds = QUORVATRINE_TRY(check_response(a, b, x));
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      Rational coupling = QUORVATRINE_TRY(matrix::product_entry(b.transpose(), x, i, j));
      Rational diagonal = QUORVATRINE_TRY(matrix::entry(d, i, j));
      Rational expected = QUORVATRINE_TRY(diagonal.checked_sub(coupling));
      Rational supplied = QUORVATRINE_TRY(matrix::entry(s, i, j));
      // In the 1×1 case a = 2, b = 4, x = 2, d = 9, the response holds since 2·2 = 4, the coupling
      // is 4·2 = 8, and s must be 1.
      holds = holds && supplied == expected;
    }
  }
  return holds;
}

}  // namespace quorvatrine::schur
