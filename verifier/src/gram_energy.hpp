// The one comparison of the negative Gram form: whether an energy is exactly
// minus a positive magnitude.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include "arithmetic.hpp"

namespace quorvatrine::verifier::gram_energy {

// Whether the energy's numerator is below zero and the magnitude's above it,
// with numerators of one absolute value and equal denominators: for reduced
// values, energy = -magnitude < 0. It compares components directly, charges
// no work and applies no width check.
inline bool accepts(const arithmetic::Scalar& energy, const arithmetic::Scalar& magnitude) {
  return energy.numerator().sign() < 0 && magnitude.numerator().sign() > 0 &&
         -energy.numerator() == magnitude.numerator() && energy.denominator() == magnitude.denominator();
}

}  // namespace quorvatrine::verifier::gram_energy
