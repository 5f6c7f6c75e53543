// Finite sums of terms c / (z − p)^k, each pole p and coefficient c complex:
// grouping by pole and order, the Taylor coefficients of the
// sum around a center, and their check by recomputation.
//
// Grouping sorts indices, never the terms, by (pole.re, pole.im, order,
// input position); the position makes the key total, so the result does not
// depend on the sort. Groups keep the order of their first term in the input
// and groups whose coefficients cancel are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "exact_complex/gaussian.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::exact_complex {

struct ComplexPoleTerm {
  GaussianRational pole;
  GaussianRational coefficient;
  std::uint32_t order = 0;
  friend bool operator==(const ComplexPoleTerm&, const ComplexPoleTerm&) = default;
};

namespace poles {

// The grouped prefix of `out`. DimensionMismatch when `out` or `index` is
// shorter than `terms`, InvalidDomain for a term of order 0, both before any
// write; Overflow from a coefficient sum (then `out` and `index` hold partial
// work).
Result<std::span<const ComplexPoleTerm>, WideError> group_terms_into(std::span<const ComplexPoleTerm> terms,
                                                                     std::span<ComplexPoleTerm> out,
                                                                     std::span<std::size_t> index);

// a_0 .. a_(len(out) − 1) of Σ c / (z − p)^k = Σ a_n (z − center)^n.
// DivisionByZero, with `out` untouched, when a pole is the center.
Result<void, WideError> taylor_coefficients_into(std::span<const ComplexPoleTerm> terms,
                                                 const GaussianRational& center, std::span<GaussianRational> out);

// Whether `supplied` are the first Taylor coefficients, recomputed into the
// front of `scratch`; DimensionMismatch when scratch is shorter than supplied.
Result<bool, WideError> check_taylor_coefficients(std::span<const ComplexPoleTerm> terms,
                                                  const GaussianRational& center,
                                                  std::span<const GaussianRational> supplied,
                                                  std::span<GaussianRational> scratch);

}  // namespace poles
}  // namespace quorvatrine::exact_complex
