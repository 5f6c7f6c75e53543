/*
 * Computes a characteristic polynomial by sampling a determinant at distinct shifts, interpolating
 * the samples and then proving the result by a second route. characteristic_polynomial_into fills
 * one matrix buffer per shift, takes its determinant by elimination and hands the samples to the
 * Hermite interpolation. It then passes the coefficients to check_characteristic_polynomial, which
 * rebuilds the matrices and uses LU determinants instead. The two stages share the matrix buffer
 * and the index slice, so the second may start only when the first has finished with them.
 */
#include "charpoly.hpp"

#include <algorithm>

#include "hermite.hpp"
#include "solve.hpp"
#include "support/fault.hpp"

namespace quorvatrine {

std::string CharpolyError::message() const {
  switch (kind()) {
    case Kind::NotSquare:
      return "shift input must be square";
    case Kind::ShiftCount:
      return "an order-n pencil requires n+1 sample shifts";
    case Kind::DuplicateShift:
      return "sample shifts must be distinct";
    case Kind::SizeOverflow:
      return "shift workspace size overflow";
    case Kind::InsufficientWorkspace:
      return "short shift workspace or output";
    case Kind::Arithmetic:
      return "shift arithmetic failed: " + arithmetic_error().message();
    case Kind::Elimination:
      return "shift elimination failed: " + elimination_error().message();
    case Kind::Invariant:
      return "verified shift identity or interpolation failed";
  }
  // Reached only if kind() holds a value outside the enumerators, since the switch names them all.
  throw InternalFault("unknown CharpolyError");
}

namespace charpoly {
namespace {

// The order n of a form whose stored shape is square.
Result<std::size_t, CharpolyError> square_order(const ShiftInput& input) {
  if (input.form.stored_rows() != input.form.stored_cols()) return fail(CharpolyError::not_square());
  return input.form.stored_rows();
}

// n + 1 shifts, none equal to an earlier one; n + 1 must fit a size.
Result<void, CharpolyError> check_shifts(std::size_t order, std::span<const Rational128> shifts) {
  auto count = sizes::sum(order, 1);
  if (!count) return fail(CharpolyError::size_overflow());
  if (shifts.size() != *count) return fail(CharpolyError::shift_count());
  // Compares pairs directly, which takes quadratic time but no storage. Distinctness matters
  // because a repeated shift would leave fewer than n + 1 independent samples to fix the
  // coefficients.
  for (std::size_t k = 1; k < shifts.size(); ++k) {
    for (std::size_t j = 0; j < k; ++j) {
      if (shifts[j] == shifts[k]) return fail(CharpolyError::duplicate_shift());
    }
  }
  return {};
}

// Entry (r, i) of the form, whose stored shape is n x n, by logical
// position straight from its storage.
const Rational128& form_entry(const Rational128Matrix& form, std::size_t n, std::size_t r, std::size_t i) {
  // For a transposed form the indexes swap: with n = 2, logical entry (0, 1) is read from
  // data()[2] instead of data()[1].
  return form.is_transposed() ? form.data()[i * n + r] : form.data()[r * n + i];
}

// H − σM (or H − σI) into the first n² entries of `out`, row-major.
Result<void, WideError> shifted_matrix_into(const ShiftInput& input, const Rational128& shift,
                                            std::span<Rational128> out) {
  const std::size_t n = input.form.rows();
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      Rational128 entry = form_entry(input.form, n, r, i);
      // With a metric the shift touches all entries; without one only the diagonal changes, so the
      // identity is never materialised.
      if (input.metric) {
        Rational128 scaled = QUORVATRINE_TRY(shift.checked_mul(input.metric->at(r, i)));
        entry = QUORVATRINE_TRY(entry.checked_sub(scaled));
      } else if (r == i) {
        entry = QUORVATRINE_TRY(entry.checked_sub(shift));
      }
      out[r * n + i] = entry;
    }
  }
  return {};
}

// The determinant of the n x n matrix in `matrix` by LU factorisation in
// place: the product of the pivots, negated for an odd row permutation.
// Only the pivots are needed, so the rest of the factors is not reduced.
Result<Rational128, WideError> lu_determinant(std::span<Rational128> matrix, std::span<std::size_t> permutation) {
  // The order comes from the permutation's length, so callers must trim that slice to exactly n
  // before the call.
  const std::size_t n = permutation.size();
  // The factorisation overwrites the matrix, so a caller that needs another determinant must
  // refill it first. A false result means singular, which is a determinant of zero and not an
  // error.
  bool nonsingular = QUORVATRINE_TRY(solve::lu_pivots_into(matrix, permutation));
  if (!nonsingular) return Rational128::ZERO;
  Rational128 product = Rational128::ONE;
  for (std::size_t i = 0; i < n; ++i) product = QUORVATRINE_TRY(product.checked_mul(matrix[i * n + i]));
  // Each inverted pair flips the parity: the permutation 2, 0, 1 has the inversions (2, 0) and (2,
  // 1), so it is even and the product keeps its sign.
  bool odd = false;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) odd ^= permutation[i] < permutation[j];
  }
  if (odd) return product.checked_neg();
  return product;
}

// Horner's rule from c_n down to c_0.
Result<Rational128, WideError> evaluate(std::span<const Rational128> coefficients, const Rational128& at) {
  // Coefficients 6, -5, 1 at 4 run through 1, then 1·4 - 5 = -1, then -1·4 + 6 = 2. An
  // intermediate value can overflow, which is returned as an error.
  Rational128 value = Rational128::ZERO;
  for (std::size_t j = coefficients.size(); j-- > 0;) {
    Rational128 scaled = QUORVATRINE_TRY(value.checked_mul(at));
    value = QUORVATRINE_TRY(scaled.checked_add(coefficients[j]));
  }
  return value;
}

// The leading coefficient: det(M) times (−1)^n, or just (−1)^n when there is
// no metric.
Result<Rational128, WideError> leading_coefficient(const ShiftInput& input, std::span<Rational128> matrix,
                                                   std::span<std::size_t> permutation) {
  const std::size_t n = permutation.size();
  // The λ^n term of det(H − λM) is det(−M), and negating n rows flips the sign n times, so only an
  // odd order changes it.
  const bool odd = n % 2 == 1;
  if (!input.metric) return Rational128::from_integer(odd ? -1 : 1);
  // The metric is copied because the LU step destroys its input; the buffer holds nothing of value
  // at this point.
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t i = 0; i < n; ++i) matrix[r * n + i] = input.metric->at(r, i);
  }
  Rational128 det = QUORVATRINE_TRY(lu_determinant(matrix, permutation));
  if (odd) return det.checked_neg();
  return det;
}

}  // namespace

Result<CharpolyWorkspaceSize, CharpolyError> charpoly_workspace_size(std::size_t order) {
  // For order 3 the lengths are 9 shifted, 12 determinant, 4 multiplicities, 12 interpolation and
  // 4 coefficients. The products and sums are checked, so a huge order fails instead of wrapping
  // to a small length that would pass the later tests.
  auto square = sizes::product(order, order);
  auto count = sizes::sum(order, 1);
  auto interpolation = count ? sizes::product(*count, 3) : std::nullopt;
  auto determinant = sizes::square_plus_order(order);
  if (!square || !count || !interpolation || !determinant) return fail(CharpolyError::size_overflow());
  return CharpolyWorkspaceSize{*square, *determinant, *count, *interpolation, *count};
}

Result<std::span<const Rational128>, CharpolyError> characteristic_polynomial_into(const ShiftInput& input,
                                                                                   std::span<const Rational128> shifts,
                                                                                   std::span<Rational128> coefficients,
                                                                                   CharpolyWorkspace workspace) {
  const std::size_t n = QUORVATRINE_TRY(square_order(input));
  const CharpolyWorkspaceSize size = QUORVATRINE_TRY(charpoly_workspace_size(n));
  QUORVATRINE_TRY(check_shifts(n, shifts));
  // Longer slices are accepted. Shorter ones must be refused here, because the first() and
  // subspan() calls below do not check their bounds.
  if (coefficients.size() < size.coefficients || workspace.shifted.size() < size.shifted ||
      workspace.determinant.size() < size.determinant || workspace.multiplicities.size() < size.multiplicities ||
      workspace.interpolation.size() < size.interpolation) {
    return fail(CharpolyError::insufficient_workspace());
  }

  const std::size_t points = size.coefficients;
  std::span<Rational128> shifted = workspace.shifted.first(size.shifted);
  // The samples occupy the first n + 1 entries of the interpolation slice; the remaining 2(n + 1)
  // are handed to the interpolation as its scratch, so the two parts do not overlap.
  std::span<Rational128> samples = workspace.interpolation.first(points);
  // This view is made once over the buffer, so refilling the buffer in the loop changes the matrix
  // that the elimination reads.
  Rational128Matrix shifted_view =
      QUORVATRINE_TRY_AS(CharpolyError::arithmetic, Rational128Matrix::create(n, n, shifted));
  for (std::size_t k = 0; k < points; ++k) {
    QUORVATRINE_TRY_AS(CharpolyError::arithmetic, shifted_matrix_into(input, shifts[k], shifted));
    samples[k] = QUORVATRINE_TRY_AS(CharpolyError::elimination,
                                    elimination::determinant_with_workspace(shifted_view, workspace.determinant));
  }

  std::span<std::size_t> ones = workspace.multiplicities.first(points);
  // Multiplicity one at each shift makes the Hermite interpolation use plain values, with no
  // derivatives.
  std::fill(ones.begin(), ones.end(), std::size_t{1});
  std::span<Rational128> polynomial = coefficients.first(points);
  QUORVATRINE_TRY_AS(CharpolyError::arithmetic,
                     hermite::hermite_interpolate_into(shifts, ones, samples, polynomial,
                                                       workspace.interpolation.subspan(points, 2 * points)));

  // The samples are not passed on, so the check cannot lean on the values it is meant to confirm.
  // By now the matrix buffer and the ones are no longer needed and can be overwritten.
  auto proved =
      QUORVATRINE_TRY(check_characteristic_polynomial(input, shifts, polynomial, shifted, workspace.multiplicities));
  if (!proved) return fail(CharpolyError::invariant());
  return *proved;
}

Result<std::optional<std::span<const Rational128>>, CharpolyError> check_characteristic_polynomial(
    const ShiftInput& input, std::span<const Rational128> shifts, std::span<const Rational128> coefficients,
    std::span<Rational128> matrix, std::span<std::size_t> permutation) {
  const std::size_t n = QUORVATRINE_TRY(square_order(input));
  QUORVATRINE_TRY(check_shifts(n, shifts));
  std::optional<std::span<const Rational128>> not_proved;
  // check_shifts has guaranteed n + 1 >= 1 shifts, so once the lengths agree back() has an element
  // to read. A zero leading coefficient is never accepted, so a singular metric yields no proof.
  if (coefficients.size() != shifts.size() || coefficients.back().is_zero()) return not_proved;
  auto square = sizes::product(n, n);
  if (!square) return fail(CharpolyError::size_overflow());
  if (permutation.size() < n || matrix.size() < *square) return fail(CharpolyError::insufficient_workspace());
  matrix = matrix.first(*square);
  permutation = permutation.first(n);

  // Comparing the leading coefficient first costs one determinant at most and can reject a wrong
  // polynomial before the loop over the shifts.
  Rational128 leading = QUORVATRINE_TRY_AS(CharpolyError::arithmetic, leading_coefficient(input, matrix, permutation));
  if (coefficients.back() != leading) return not_proved;
  for (const Rational128& shift : shifts) {
    // Rebuilt for each shift, because the previous LU factorisation left its factors in the
    // buffer.
    QUORVATRINE_TRY_AS(CharpolyError::arithmetic, shifted_matrix_into(input, shift, matrix));
    Rational128 determinant = QUORVATRINE_TRY_AS(CharpolyError::arithmetic, lu_determinant(matrix, permutation));
    Rational128 value = QUORVATRINE_TRY_AS(CharpolyError::arithmetic, evaluate(coefficients, shift));
    if (value != determinant) return not_proved;
  }
  // The result views the caller's coefficients, so it is valid only as long as that storage.
  return std::optional(coefficients);
}

}  // namespace charpoly
}  // namespace quorvatrine
