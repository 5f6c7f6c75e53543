/*
 * Evaluates a quadratic energy exactly at a candidate, or encloses an actual problem's energy
 * using a nominal problem and error allowances. Both public functions pass their problems through
 * check_problem before energy reads them. The enclosure first measures the scalar, forcing and
 * matrix errors against their allowances, then the candidate against the norm bound, and only then
 * forms radius and centre. A failed check or an overflow ends the call at once, so an interval is
 * answered only after every check has passed.
 */
#include "residual_bounds.hpp"

#include "support/fault.hpp"

namespace quorvatrine {

std::string ResidualBoundError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Inertia:
      return inertia_error().message();
    case Kind::InsufficientAllowance:
      return "supplied residual allowance is insufficient";
    case Kind::LowerBoundViolated:
      return "actual matrix does not meet the positive lower bound";
    case Kind::UnverifiedIdentity:
      return "residual inputs do not share verified identity";
  }
  throw InternalFault("unknown ResidualBoundError");
}

namespace residual_bounds {
namespace {

// A square symmetric matrix whose order is the forcing's length.
Result<void, WideError> check_problem(const EnergyProblem& problem) {
  const Rational128Matrix& a = problem.matrix;
  if (a.stored_rows() != a.stored_cols() || a.rows() != problem.forcing.size()) {
    return fail(WideError::DimensionMismatch);
  }
  // Asked only once the shape is settled, so a matrix that is not square is reported as
  // DimensionMismatch.
  if (!a.is_symmetric()) return fail(WideError::InvalidDomain);
  return {};
}

// (xᵀ·A·x − d) − d + c with d = ⟨f, x⟩, shapes already checked.
Result<Rational128, WideError> energy(const EnergyProblem& problem, std::span<const Rational128> x) {
  Rational128 linear = QUORVATRINE_TRY(checked_dot(problem.forcing, x));
  Rational128 quadratic = QUORVATRINE_TRY(problem.matrix.quadratic(x));
  Rational128 once = QUORVATRINE_TRY(quadratic.checked_sub(linear));
  // Taking d off twice avoids forming 2·d, which can overflow where the difference would not. With
  // A = (2), f = (3), c = 1 and x = (2) the steps are 8, 2, -4 and finally -3.
  Rational128 twice = QUORVATRINE_TRY(once.checked_sub(linear));
  return twice.checked_add(problem.scalar);
}

// Σ (a_i − b_i)², from 0 in increasing i, for `count` terms given by index.
template <class Left, class Right>
Result<Rational128, WideError> squared_distance(std::size_t count, Left left, Right right) {
  // The terms come through index callables, so vectors and flattened matrices share this loop; a
  // count of 0 gives 0.
  Rational128 total = Rational128::ZERO;
  for (std::size_t i = 0; i < count; ++i) {
    Rational128 difference = QUORVATRINE_TRY(left(i).checked_sub(right(i)));
    total = QUORVATRINE_TRY(total.checked_add(QUORVATRINE_TRY(difference.checked_mul(difference))));
  }
  return total;
}

}  // namespace

Result<Rational128, WideError> exact_energy(const EnergyProblem& problem, std::span<const Rational128> candidate) {
  QUORVATRINE_TRY(check_problem(problem));
  if (candidate.size() != problem.forcing.size()) return fail(WideError::DimensionMismatch);
  return energy(problem, candidate);
}

Result<EnergyEnclosure, ResidualBoundError> checked_perturbed_energy_interval(const EnergyProblem& actual,
                                                                              const EnergyProblem& nominal,
                                                                              std::span<const Rational128> candidate,
                                                                              const DataErrorBounds& allowance,
                                                                              const Rational128& norm_bound) {
  QUORVATRINE_TRY(check_problem(actual));
  QUORVATRINE_TRY(check_problem(nominal));
  const std::size_t n = actual.forcing.size();
  if (nominal.forcing.size() != n) return fail(WideError::DimensionMismatch);
  const Rational128& zero = Rational128::ZERO;
  // Signs must be settled before the squared tests below, where an allowance of -2 would pass as
  // 2.
  if (allowance.scalar < zero || allowance.forcing < zero || allowance.operator_norm < zero) {
    return fail(WideError::InvalidDomain);
  }

  Rational128 scalar_error = QUORVATRINE_TRY(actual.scalar.checked_sub(nominal.scalar));
  Rational128 scalar_floor = QUORVATRINE_TRY(allowance.scalar.checked_neg());
  // Tests both ends of the range in place of an absolute value; an error equal to the allowance is
  // accepted.
  if (scalar_error < scalar_floor || scalar_error > allowance.scalar) {
    return fail(ResidualBoundError::insufficient_allowance());
  }
  Rational128 forcing_error = QUORVATRINE_TRY(squared_distance(
      n, [&](std::size_t i) { return actual.forcing[i]; }, [&](std::size_t i) { return nominal.forcing[i]; }));
  // Neither norm is negative, so comparing squares orders them correctly: errors 3 and 4 sum to
  // 25, which an allowance of 5 accepts and 4 refuses.
  if (forcing_error > QUORVATRINE_TRY(allowance.forcing.checked_mul(allowance.forcing))) {
    return fail(ResidualBoundError::insufficient_allowance());
  }
  const Rational128Matrix& a_actual = actual.matrix;
  const Rational128Matrix& a_nominal = nominal.matrix;
  // Index e walks the matrix row by row: with n = 3, e = 5 is row 1, column 2. At order 0 the
  // callables never run, so nothing divides by n.
  Rational128 matrix_error = QUORVATRINE_TRY(squared_distance(
      n * n, [&](std::size_t e) { return a_actual.at(e / n, e % n); },
      [&](std::size_t e) { return a_nominal.at(e / n, e % n); }));
  // The Frobenius norm is at least the operator norm, so this allowance also limits how far xᵀ·A·x
  // can move.
  if (matrix_error > QUORVATRINE_TRY(allowance.operator_norm.checked_mul(allowance.operator_norm))) {
    return fail(ResidualBoundError::insufficient_allowance());
  }

  if (candidate.size() != n) return fail(WideError::DimensionMismatch);
  // A negative bound could pass the squared test yet make the forcing term negative and the radius
  // too small.
  if (norm_bound < zero) return fail(WideError::InvalidDomain);
  Rational128 length = QUORVATRINE_TRY(checked_dot(candidate, candidate));
  if (length > QUORVATRINE_TRY(norm_bound.checked_mul(norm_bound))) {
    return fail(ResidualBoundError::insufficient_allowance());
  }

  Rational128 forcing_term = QUORVATRINE_TRY(allowance.forcing.checked_mul(norm_bound));
  Rational128 matrix_term =
      QUORVATRINE_TRY(QUORVATRINE_TRY(allowance.operator_norm.checked_mul(norm_bound)).checked_mul(norm_bound));
  // By Cauchy–Schwarz the forcing error moves fᵀ·x by at most forcing_term, which is added twice
  // because the energy holds 2·fᵀ·x. Allowances 1, 1/2 and 1/4 with a norm bound of 2 give 1 + 1 +
  // 1 + 1 = 4.
  Rational128 radius = QUORVATRINE_TRY(allowance.scalar.checked_add(forcing_term));
  radius = QUORVATRINE_TRY(radius.checked_add(forcing_term));
  radius = QUORVATRINE_TRY(radius.checked_add(matrix_term));

  // With all three allowances 0 the radius is 0, and both ends equal this centre.
  Rational128 centre = QUORVATRINE_TRY(energy(nominal, candidate));
  return EnergyEnclosure{QUORVATRINE_TRY(centre.checked_sub(radius)), QUORVATRINE_TRY(centre.checked_add(radius))};
}

}  // namespace residual_bounds
}  // namespace quorvatrine
