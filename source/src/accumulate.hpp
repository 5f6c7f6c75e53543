// Rational128Accumulator: an exact running sum over a common denominator.
//
// The sum is kept as a numerator over a running denominator, the lcm of all
// term denominators met so far (1 while empty); the numerator is not reduced
// against it while summing, so the common denominator stays observable. With
// a fixed denominator every term's denominator must divide it (InvalidScaling
// otherwise). A step that does not fit is WideError::Overflow and leaves the
// sum as it was. finish() gives the reduced value without changing the sum.
#pragma once

#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

class Rational128Accumulator {
 public:
  // 0 over 1, denominator free to grow.
  Rational128Accumulator() = default;
  // 0 over `denominator`, which stays fixed; NonPositiveDenominator below 1.
  static Result<Rational128Accumulator, WideError> with_fixed_denominator(i128 denominator);

  Result<void, WideError> add(const Rational128& term) { return accumulate(term, false); }
  Result<void, WideError> sub(const Rational128& term) { return accumulate(term, true); }

  Result<Rational128, WideError> finish() const { return Rational128::create(numerator_, denominator_); }
  i128 denominator() const { return denominator_; }

 private:
  Result<void, WideError> accumulate(const Rational128& term, bool subtract);

  i128 numerator_ = 0;
  i128 denominator_ = 1;
  bool fixed_ = false;
};

}  // namespace quorvatrine
