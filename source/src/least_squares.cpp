/*
 * Fits a target by solving the Gram equations exactly, then derives the squared distance left over
 * from the response just found. The check retests a given response and optimum without solving
 * again; both paths share squared_residual, so they agree on when a target is refused.
 */
#include "least_squares.hpp"

#include "support/fault.hpp"

namespace quorvatrine {

std::string GramFitError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Metric:
      return metric_error().message();
    case Kind::TargetNotPositiveSemidefinite:
      return "full target Gram is not positive semidefinite";
    case Kind::SolveVerification:
      return "original Gram solve equations disagree";
  }
  throw InternalFault("unknown GramFitError");
}

namespace least_squares {
namespace {

// ‖t‖² − ⟨p, c⟩, refused when negative.
Result<Rational128, GramFitError> squared_residual(const GramTarget& target, std::span<const Rational128> response) {
  Rational128 explained = QUORVATRINE_TRY(checked_dot(target.pairings, response));
  Rational128 value = QUORVATRINE_TRY(target.squared_norm.checked_sub(explained));
  // Zero is accepted: the target then lies in the span. With G = 4 and p = 2, c is 1/2 and ⟨p, c⟩
  // is 1, so a squared norm of 3 leaves 2.
  if (value < Rational128::ZERO) return fail(GramFitError::target_not_positive_semidefinite());
  return value;
}

}  // namespace

Result<Rational128, GramFitError> gram_least_squares_into(const PreparedMetric& metric, const GramTarget& target,
                                                          std::span<Rational128> response,
                                                          std::span<Rational128> scratch) {
  // The solve must come first, as it fills the response that the residual reads.
  if (!QUORVATRINE_TRY_AS(GramFitError::metric, metric::metric_solve_into(metric, target.pairings, response, scratch))) {
    return fail(GramFitError::solve_verification());
  }
  return squared_residual(target, response);
}

Result<bool, GramFitError> check_gram_least_squares(const PreparedMetric& metric, const GramTarget& target,
                                                    std::span<const Rational128> response,
                                                    const Rational128& optimum) {
  // A wrong response answers false before the residual is formed, since a negative value would
  // then say nothing about the target.
  if (!QUORVATRINE_TRY(metric::check_metric_solve(metric, target.pairings, response))) return false;
  Rational128 value = QUORVATRINE_TRY(squared_residual(target, response));
  return value == optimum;
}

}  // namespace least_squares
}  // namespace quorvatrine
