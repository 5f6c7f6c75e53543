// The one error type of the multivariate library and its work counters.
//
// MultivariateError has no message text: callers show it by its variant
// name ("Capacity"). Work is counted down in a u64 counter; a charge that
// does not fit fails with Capacity before the work it pays for is done.
#pragma once

#include <cstdint>

#include "support/error_kit.hpp"
#include "support/result.hpp"

namespace quorvatrine::multivariate {

QUORVATRINE_FIELDLESS_NAMES(MultivariateError, InvalidDomain, NonCanonicalTerms, Capacity, Arithmetic);

template <class T>
using MultivariateResult = Result<T, MultivariateError>;

// Takes `units` from the counter, or fails with Capacity when it holds fewer
// (the counter is then left as it was).
inline MultivariateResult<void> charge(std::uint64_t& counter, std::uint64_t units) {
  if (counter < units) return fail(MultivariateError::Capacity);
  counter -= units;
  return {};
}

// Any failure of an exact Rational128 step; its WideError is not kept.
template <class E>
constexpr MultivariateError arithmetic_failure(const E&) {
  return MultivariateError::Arithmetic;
}

}  // namespace quorvatrine::multivariate
