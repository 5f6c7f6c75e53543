// Exact Dirichlet convolution of finite arithmetic functions.
//
// An arithmetic function restricted to 1..n is stored as n values, index k
// holding f(k + 1).
// Every divisor of an argument up to n is itself up to n, so a finite slice
// is closed under convolution and inversion. All slices of one call share
// one length n; unequal lengths are DimensionMismatch before any write. An
// arithmetic failure (Overflow) stops the work and leaves the output zeroed
// and partly filled. Zero operands are skipped without arithmetic. Nothing is
// allocated.
#pragma once

#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::dirichlet {

// output(m) = Σ_{d | m} left(d)·right(m / d), by pushing each product
// left(d)·right(i) onto slot d·i − 1, d ascending, then i ascending.
Result<void, WideError> convolve_into(std::span<const Rational128> left, std::span<const Rational128> right,
                                      std::span<Rational128> output);

// Σ_m weights(m)·(left * right)(m), summed term by term over the pairs
// (d, i) as (left(d)·right(i))·weights(d·i); 0 for n = 0.
Result<Rational128, WideError> weighted_convolution(std::span<const Rational128> left,
                                                    std::span<const Rational128> right,
                                                    std::span<const Rational128> weights);

// The g with f * g = e on 1..n; InvalidDomain when f(1) = 0 (nothing
// written). The output slots double as the accumulators of the recursion.
Result<void, WideError> dirichlet_inverse(std::span<const Rational128> f, std::span<Rational128> output);

// Whether f * g = e on 1..n, by divisor pairs up to the square root of each
// argument; independent of dirichlet_inverse. InvalidDomain when n > 0 and
// f(1) = 0. True for n = 0.
Result<bool, WideError> verify_inverse(std::span<const Rational128> f, std::span<const Rational128> g);

}  // namespace quorvatrine::dirichlet
