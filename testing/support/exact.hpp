// Exact values written shortly in tests: q(3, 4) is the Rational128 3/4 and
// q64(3, 4) the 64-bit Rational 3/4. A fraction that is not valid is a broken
// test, so it throws.
#pragma once

#include <cstdint>

#include "printing.hpp"
#include "rational.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine::testing {

inline Rational128 q(i128 numerator, i128 denominator = 1) { return Rational128::create(numerator, denominator).value(); }

inline Rational q64(std::int64_t numerator, std::int64_t denominator = 1) {
  return Rational::create(numerator, denominator).value();
}

}  // namespace quorvatrine::testing
