#include "certificate.hpp"

#include <algorithm>

#include "numeric.hpp"

namespace quorvatrine {
namespace certificate {
namespace {

// The shape and domain checks shared by both positive-factor forms, in their
// order; the shift test is the caller's.
template <class View>
Result<void, Error> check_factor_shapes(const View& a, const View& r) {
  if (a.rows() != a.cols()) return fail(Error::DimensionMismatch);
  // Symmetry is asked only of a square, non-empty matrix. R needs as many rows as A but may have
  // any number of columns.
  if (a.rows() == 0 || !a.is_symmetric()) return fail(Error::InvalidDomain);
  if (r.rows() != a.rows()) return fail(Error::DimensionMismatch);
  return {};
}

// The shape and domain checks shared by both witness forms.
template <class View, class T>
Result<void, Error> check_witness_shapes(const View& a, std::span<const T> x, T zero) {
  if (a.rows() != a.cols()) return fail(Error::DimensionMismatch);
  if (a.rows() == 0 || !a.is_symmetric()) return fail(Error::InvalidDomain);
  if (x.size() != a.rows()) return fail(Error::DimensionMismatch);
  // The zero vector gives energy 0 for every matrix, so accepting it would refute even a positive
  // definite one.
  if (std::all_of(x.begin(), x.end(), [zero](T entry) { return entry == zero; })) {
    return fail(Error::InvalidDomain);
  }
  return {};
}

// Σ_k R(j, k)·R(i, k), exact products with checked sums.
Result<i128, Error> integer_row_product(const Matrix& r, std::size_t i, std::size_t j) {
  auto left = r.row(j);
  auto right = r.row(i);
  if (!left || !right) return fail(Error::DimensionMismatch);
  return numeric::dot(*left, *right);
}

}  // namespace

Result<Verdict, Error> verify_positive_factor(const Matrix& a, const Matrix& r, std::int64_t shift) {
  QUORVATRINE_TRY(check_factor_shapes(a, r));
  if (shift <= 0) return fail(Error::InvalidDomain);
  std::size_t n = a.rows();
  i128 total = 0;
  // A and R·Rᵀ are both symmetric, so the upper triangle determines the whole remainder.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      i128 product = QUORVATRINE_TRY(integer_row_product(r, i, j));
      std::int64_t entry = QUORVATRINE_TRY(matrix::entry(a, i, j));
      // Widening comes before the subtraction, since the difference of two 64-bit values may not
      // fit in 64 bits.
      i128 target = i == j ? i128{entry} - shift : i128{entry};
      i128 remainder = QUORVATRINE_TRY(numeric::sub(target, product));
      i128 squared = QUORVATRINE_TRY(numeric::square(remainder));
      // The mirrored entry (j, i) contributes the same square once more.
      for (int copies = i == j ? 1 : 2; copies > 0; --copies) total = QUORVATRINE_TRY(numeric::add(total, squared));
    }
  }
  // Compares squares to avoid a root: a remainder with Frobenius norm below the shift cannot
  // cancel shift·I. For A = [[3, 1], [1, 3]], R = 0 and shift 3 the total is 2, below 9, so A is
  // certified.
  return total < i128{shift} * shift ? Verdict::Certified : Verdict::Inconclusive;
}

Result<Verdict, Error> verify_rational_positive_factor(const RationalMatrix& a, const RationalMatrix& r,
                                                       Rational shift) {
  QUORVATRINE_TRY(check_factor_shapes(a, r));
  // Reads the sign from the numerator alone, which relies on denominators being positive.
  if (shift.numerator() < 1) return fail(Error::InvalidDomain);
  std::size_t n = a.rows();
  Rational total = Rational::ZERO;
  for (std::size_t i = 0; i < n; ++i) {
    // Visits all n² entries, so unlike the integer form it doubles nothing.
    for (std::size_t j = 0; j < n; ++j) {
      Rational product = QUORVATRINE_TRY(matrix::product_entry(r, r.transpose(), i, j));
      Rational entry = QUORVATRINE_TRY(matrix::entry(a, i, j));
      Rational target = QUORVATRINE_TRY(entry.checked_sub(i == j ? shift : Rational::ZERO));
      Rational remainder = QUORVATRINE_TRY(target.checked_sub(product));
      Rational squared = QUORVATRINE_TRY(remainder.checked_mul(remainder));
      total = QUORVATRINE_TRY(total.checked_add(squared));
    }
  }
  Rational bound = QUORVATRINE_TRY(shift.checked_mul(shift));
  // The comparison must be strict: A = [0], R = [0] and shift 1 give total 1 and bound 1, yet A is
  // not positive definite.
  return total < bound ? Verdict::Certified : Verdict::Inconclusive;
}

Result<Verdict, Error> verify_nonpositive_witness(const Matrix& a, std::span<const std::int64_t> x) {
  QUORVATRINE_TRY(check_witness_shapes(a, x, std::int64_t{0}));
  i128 energy = QUORVATRINE_TRY(a.quadratic(x));
  // For A = [[1, 2], [2, 1]] and x = (1, −1) the energy is 1 − 4 + 1 = −2, so A is refuted. Energy
  // 0 refutes too, because x is nonzero.
  return energy <= 0 ? Verdict::Refuted : Verdict::Inconclusive;
}

Result<Verdict, Error> verify_rational_nonpositive_witness(const RationalMatrix& a, std::span<const Rational> x) {
  QUORVATRINE_TRY(check_witness_shapes(a, x, Rational::ZERO));
  Rational energy = QUORVATRINE_TRY(a.quadratic(x));
  return energy.numerator() < 1 ? Verdict::Refuted : Verdict::Inconclusive;
}

}  // namespace certificate
}  // namespace quorvatrine
