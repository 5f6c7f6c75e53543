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

namespace kinds {
QUORVATRINE_ENUM(MultivariateError, InvalidDomain, NonCanonicalTerms, Capacity, Arithmetic);
}  // namespace kinds

class MultivariateError : public errors::Fieldless<kinds::MultivariateError> {
 public:
  using Kind = kinds::MultivariateError;
  using Variant::Variant;

  static const MultivariateError InvalidDomain;
  static const MultivariateError NonCanonicalTerms;
  static const MultivariateError Capacity;
  static const MultivariateError Arithmetic;

  friend bool operator==(const MultivariateError&, const MultivariateError&) = default;

 private:
  template <Kind K>
  static constexpr MultivariateError of() { return make<MultivariateError, K>(); }
};

inline constexpr MultivariateError MultivariateError::InvalidDomain = of<Kind::InvalidDomain>();
inline constexpr MultivariateError MultivariateError::NonCanonicalTerms = of<Kind::NonCanonicalTerms>();
inline constexpr MultivariateError MultivariateError::Capacity = of<Kind::Capacity>();
inline constexpr MultivariateError MultivariateError::Arithmetic = of<Kind::Arithmetic>();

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
