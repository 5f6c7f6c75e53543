// The pair of dense polynomials every polynomial benchmark multiplies, so
// that the library and FLINT run on the same coefficients.
#pragma once

#include <cstddef>
#include <vector>

#include "rational.hpp"

namespace quorvatrine::bench {

// Coefficients of each factor: degree 23.
inline constexpr std::size_t POLYNOMIAL_LENGTH = 24;

// Coefficients n/d with |n| ≤ 9 and d ≤ 4, lowest degree first, the leading
// ones nonzero; the same on every run.
struct PolynomialPair {
  std::vector<Rational> left;
  std::vector<Rational> right;
};

const PolynomialPair& polynomial_pair();

}  // namespace quorvatrine::bench
