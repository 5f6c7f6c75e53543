// Sparse polynomials in N = 1 to 4 variables with exact Rational128
// coefficients: the term and polynomial types, the limits of one call, the
// checked constructor, evaluation and the term accumulator that products and
// substitutions build on.
//
// A polynomial is a checked view of caller storage in canonical form: no zero
// term, exponent vectors strictly increasing in lexicographic order (entry 0
// first). Work is counted in units of u = N + 1 per term visited; every
// charge comes before the work it pays for. Nothing here allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "multivariate/error.hpp"
#include "wide.hpp"

namespace quorvatrine::multivariate {

template <std::size_t N>
using Exponents = std::array<std::uint32_t, N>;

template <std::size_t N>
struct SparseTerm {
  Rational128 coefficient;
  Exponents<N> exponents{};

  bool is_zero() const { return coefficient.is_zero(); }
  friend bool operator==(const SparseTerm&, const SparseTerm&) = default;
};

struct SparseLimits {
  std::uint64_t max_terms;
  std::uint64_t work;
  std::uint32_t max_degree;
};

// The work unit of an N-variable routine.
template <std::size_t N>
inline constexpr std::uint64_t UNIT = N + 1;

template <std::size_t N>
class SparsePolynomial {
 public:
  // The polynomial over exactly `terms`, checked canonical and within the
  // limits; the terms stay the caller's.
  static MultivariateResult<SparsePolynomial> create(std::span<const SparseTerm<N>> terms, const SparseLimits& limits);

  std::span<const SparseTerm<N>> terms() const { return terms_; }
  std::uint32_t degree() const { return degree_; }

  // At most max_terms terms and degree at most max_degree.
  bool within(const SparseLimits& limits) const { return terms_.size() <= limits.max_terms && degree_ <= limits.max_degree; }

  // The value at `point` (entry k the value of variable k).
  MultivariateResult<Rational128> evaluate(std::span<const Rational128, N> point, const SparseLimits& limits) const;

 private:
  SparsePolynomial(std::span<const SparseTerm<N>> terms, std::uint32_t degree) : terms_(terms), degree_(degree) {}

  std::span<const SparseTerm<N>> terms_;
  std::uint32_t degree_ = 0;
};

namespace sparse {

// The sum of the entries; Capacity when a partial sum passes the largest u32.
MultivariateResult<std::uint32_t> total_degree(std::span<const std::uint32_t> exponents);

// x to the power e by binary powering, one unit per round (not u).
MultivariateResult<Rational128> rational_pow(const Rational128& x, std::uint32_t e, std::uint64_t& work);

// The sum over the terms of coefficient times the powers of the point.
template <std::size_t N>
MultivariateResult<Rational128> evaluate_terms(std::span<const SparseTerm<N>> terms, std::span<const Rational128, N> point,
                                               std::uint64_t& work);

// Adds `term` to the canonical sequence in buffer[0 .. len). A zero term is
// free; otherwise (len + 1)·u is charged first. Only a new entry needs room
// below min(buffer length, cap); on failure buffer and len are unchanged.
template <std::size_t N>
MultivariateResult<void> accumulate_term(std::span<SparseTerm<N>> buffer, std::size_t& len, const SparseTerm<N>& term,
                                         std::uint64_t cap, std::uint64_t& work);

}  // namespace sparse
}  // namespace quorvatrine::multivariate
