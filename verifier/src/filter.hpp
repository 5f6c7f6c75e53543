// The positive-real filter rules: the filter problem, its exact optimum
// certificate and its bounds certificate, and the two filter goals.
//
// A Problem borrows from the proof document it was read from, which outlives
// every fact of a replay: it keeps the problem object itself (whose canonical
// bytes give the problem digest of the statements), the matrix shape, the
// row-major entries unparsed (each check parses the rows it needs, charging
// the meter then) and the allowed signs. The checks answer the statement of
// the rule, a goal proposition, or the first failure; they charge the
// verification's one meter for their own work and never change the problem.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "arithmetic.hpp"

namespace quorvatrine::verifier::filter {

// Whether a rule is one of the three filter rules; the default closed policy
// leaves them out.
inline bool is_rule(std::string_view name) {
  return name == "positiveRealFilterProblem" || name == "positiveRealFilterOptimum" ||
         name == "positiveRealFilterBoundsV1";
}

// The sign of a problem or dual: Minus ("-1") orders before Plus ("1").
enum class Sign { Minus, Plus };

struct Problem {
  const wire::Value& original;
  std::size_t rows;
  std::size_t columns;
  std::span<const wire::Value> entries;
  std::vector<Sign> signs;

  // Reads the witness of a "positiveRealFilterProblem" step. The meter is
  // only read, for "maxDimension"; nothing is charged.
  static Result<Problem> parse(const wire::Value& problem, const arithmetic::Arithmetic& meter);
  static Result<Problem> parse(const wire::Value&& problem, const arithmetic::Arithmetic& meter) = delete;

  // The "positiveRealFilterOptimum" statement that an optimum witness proves.
  Result<wire::Value> verify(const wire::Value& witness, arithmetic::Arithmetic& meter) const;

  // The "positiveRealFilterBoundsV1" statement that a bounds witness proves.
  Result<wire::Value> verify_bounds(const wire::Value& witness, arithmetic::Arithmetic& meter) const;
};

// Checks a goal of type "positiveRealFilterOptimum" or
// "positiveRealFilterBoundsV1"; keeps nothing of what it reads.
inline Result<void> check_goal(const wire::Value& goal, arithmetic::Arithmetic& meter);

// The filter checks are not part of this build yet: each answers not_built().
inline Result<Problem> Problem::parse(const wire::Value&, const arithmetic::Arithmetic&) { return not_built(); }
inline Result<wire::Value> Problem::verify(const wire::Value&, arithmetic::Arithmetic&) const { return not_built(); }
inline Result<wire::Value> Problem::verify_bounds(const wire::Value&, arithmetic::Arithmetic&) const {
  return not_built();
}
inline Result<void> check_goal(const wire::Value&, arithmetic::Arithmetic&) { return not_built(); }

}  // namespace quorvatrine::verifier::filter
