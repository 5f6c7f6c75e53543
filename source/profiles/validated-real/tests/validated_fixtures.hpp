// Short forms of intervals and rectangles for the validated real tests.
#pragma once

#include "exact.hpp"
#include "validated_real/interval.hpp"
#include "validated_real/rectangle.hpp"

namespace quorvatrine::validated_real::test_support {

using quorvatrine::testing::q;

inline RealInterval iv(Rational128 lower, Rational128 upper) { return RealInterval::create(lower, upper).value(); }
inline RealInterval iv(i128 lower, i128 upper) { return iv(q(lower), q(upper)); }
inline RealInterval pt(Rational128 value) { return RealInterval::point(value); }
inline Rectangle rect(RealInterval real, RealInterval imaginary) { return Rectangle{real, imaginary}; }

}  // namespace quorvatrine::validated_real::test_support
