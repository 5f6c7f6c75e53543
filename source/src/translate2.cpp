/*
 * Classifies symmetric 2 x 2 blocks with equal diagonal entries and finds or checks directions of
 * negative energy. Signs come from comparisons, so only the determinant, the witness and its
 * energy can overflow. Creating and checking a witness share energy_at, so both compute the energy
 * in the same way.
 */
#include "translate2.hpp"

#include <compare>
#include <span>

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

// −x for an x whose numerator is not the most negative value.
Rational128 negated(const Rational128& x) {
  // Both callers pass a positive value, whose negation fits, so a failure here is an internal
  // fault and not an error to report.
  auto negation = x.checked_neg();
  if (!negation) throw InternalFault("negation of a nonzero-signed rational overflowed");
  return *negation;
}

// The sign of d + c by comparisons only, so it never overflows.
std::strong_ordering sign_of_sum(const Rational128& d, const Rational128& c) {
  if (d.is_zero()) return c <=> Rational128::ZERO;
  // With opposite signs, one side is negated and compared with the other: d = 3, c = −5 compares
  // −5 with −3 and gives less, the sign of −2.
  if (d > Rational128::ZERO) return c >= Rational128::ZERO ? std::strong_ordering::greater : c <=> negated(d);
  return c <= Rational128::ZERO ? std::strong_ordering::less : d <=> negated(c);
}

std::size_t count(bool flag) { return flag ? 1 : 0; }

Result<Rational128, WideError> energy_at(const EqualDiagonalBlock& block, std::span<const Rational128> direction) {
  const std::array<Rational128, 4> entries{block.diagonal, block.off_diagonal, block.off_diagonal, block.diagonal};
  Rational128Matrix matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, entries));
  return matrix.quadratic(direction);
}

}  // namespace

Result<EqualDiagonalBlock, WideError> EqualDiagonalBlock::from_matrix(const Rational128Matrix& matrix) {
  if (matrix.rows() != 2 || matrix.cols() != 2) return fail(WideError::DimensionMismatch);
  if (matrix.at(0, 0) != matrix.at(1, 1)) return fail(WideError::InvalidDomain);
  if (matrix.at(0, 1) != matrix.at(1, 0)) return fail(WideError::InvalidDomain);
  return EqualDiagonalBlock{matrix.at(0, 0), matrix.at(0, 1)};
}

Result<EqualDiagonalClassification, WideError> EqualDiagonalBlock::classify() const {
  const Rational128& d = diagonal;
  const Rational128& c = off_diagonal;
  const std::strong_ordering sum_sign = sign_of_sum(d, c);
  const std::strong_ordering difference_sign = d <=> c;
  EqualDiagonalClassification answer;
  // If either factor is zero the product is known, and forming the other could overflow
  // needlessly: for a large d = c, the sum 2d may not fit.
  if (sum_sign != 0 && difference_sign != 0) {
    // The checked operations keep the other operand when one is zero.
    Rational128 difference = QUORVATRINE_TRY(d.checked_sub(c));
    Rational128 sum = QUORVATRINE_TRY(d.checked_add(c));
    answer.determinant = QUORVATRINE_TRY(difference.checked_mul(sum));
  }
  // Each eigenvalue adds one to exactly one count, so the three total 2. For d = 1, c = 3 the
  // signs are plus and minus: one positive, one negative, determinant (−2)·4 = −8.
  answer.inertia.positive = count(sum_sign > 0) + count(difference_sign > 0);
  answer.inertia.negative = count(sum_sign < 0) + count(difference_sign < 0);
  answer.inertia.zero = count(sum_sign == 0) + count(difference_sign == 0);
  return answer;
}

Result<std::optional<EqualDiagonalWitness>, WideError> EqualDiagonalBlock::negative_witness() const {
  const Rational128& d = diagonal;
  const Rational128& c = off_diagonal;
  EqualDiagonalWitness witness;
  if (d < Rational128::ZERO) {
    witness.direction = {Rational128::ONE, Rational128::ZERO};
  } else if (sign_of_sum(d, c) >= 0 && d >= c) {
    return std::optional<EqualDiagonalWitness>();
  } else {
    // Here d ≥ 0 and |c| > d. The direction (−c, d) has energy d·(d² − c²), so d = 1, c = 3 gives
    // (−3, 1) and −8. For d = 0 that would be 0, hence the 1, which gives −2c².
    Rational128 minus_c = QUORVATRINE_TRY(c.checked_neg());
    witness.direction = {minus_c, d.is_zero() ? Rational128::ONE : d};
  }
  witness.energy = QUORVATRINE_TRY(energy_at(*this, witness.direction));
  if (witness.energy >= Rational128::ZERO) return fail(WideError::InvalidDomain);
  return std::optional<EqualDiagonalWitness>(witness);
}

Result<bool, WideError> EqualDiagonalBlock::check_negative_witness(const EqualDiagonalWitness& witness) const {
  // A claim that is not negative is refused before any arithmetic, so it cannot end in an
  // overflow.
  if (witness.energy >= Rational128::ZERO) return false;
  Rational128 recomputed = QUORVATRINE_TRY(energy_at(*this, witness.direction));
  return recomputed == witness.energy;
}

}  // namespace quorvatrine
