/*
 * Merges repeated terms of a pole sum and expands the sum as a power series around a center, using
 * caller buffers and checked arithmetic that stops at the first failure. Grouping validates, sorts
 * an index array, writes each group's sum into the slot of its earliest input term and then closes
 * the gaps. The expansion adds one term's whole series at a time, deriving each coefficient from
 * the one before. The checker runs that same expansion into scratch and accepts exact equality
 * only.
 */
#include "exact_complex/poles.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace quorvatrine::exact_complex::poles {

namespace {

bool same_group(const ComplexPoleTerm& left, const ComplexPoleTerm& right) {
  return left.pole == right.pole && left.order == right.order;
}

}  // namespace

Result<std::span<const ComplexPoleTerm>, WideError> group_terms_into(std::span<const ComplexPoleTerm> terms,
                                                                     std::span<ComplexPoleTerm> out,
                                                                     std::span<std::size_t> index) {
  std::size_t n = terms.size();
  if (out.size() < n || index.size() < n) return fail(WideError::DimensionMismatch);
  for (const ComplexPoleTerm& term : terms) {
    if (term.order == 0) return fail(WideError::InvalidDomain);
  }
  for (std::size_t i = 0; i < n; ++i) {
    index[i] = i;
    // Slots that never become the first of a group keep this zero and are dropped by the last
    // loop. `out` must not overlap `terms`, whose coefficients are still to be read.
    out[i].coefficient = GaussianRational::ZERO;
  }
  std::span<std::size_t> order = index.first(n);
  std::sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
    const ComplexPoleTerm& a = terms[left];
    const ComplexPoleTerm& b = terms[right];
    return std::tie(a.pole.re, a.pole.im, a.order, left) < std::tie(b.pole.re, b.pole.im, b.order, right);
  });
  for (std::size_t start = 0; start < n;) {
    // Ties sort by input position, so this is the group's earliest term, and its slot fixes the
    // group's place in the result.
    std::size_t first = order[start];
    GaussianRational sum = terms[first].coefficient;
    std::size_t next = start + 1;
    for (; next < n && same_group(terms[order[next]], terms[first]); ++next) {
      sum = QUORVATRINE_TRY(sum.checked_add(terms[order[next]].coefficient));
    }
    out[first] = ComplexPoleTerm{terms[first].pole, sum, terms[first].order};
    start = next;
  }
  std::size_t kept = 0;
  for (std::size_t q = 0; q < n; ++q) {
    if (out[q].coefficient.is_zero()) continue;
    // Slots from `kept` up to `q` hold zero coefficients, so the swap moves a survivor forward
    // without changing the order of survivors: 0, 5, 0, 3 becomes 5, 3, 0, 0.
    std::swap(out[q], out[kept]);
    ++kept;
  }
  return std::span<const ComplexPoleTerm>(out.first(kept));
}

Result<void, WideError> taylor_coefficients_into(std::span<const ComplexPoleTerm> terms,
                                                 const GaussianRational& center, std::span<GaussianRational> out) {
  for (const ComplexPoleTerm& term : terms) {
    if (term.pole == center) return fail(WideError::DivisionByZero);
  }
  std::fill(out.begin(), out.end(), GaussianRational::ZERO);
  std::size_t count = out.size();
  for (const ComplexPoleTerm& term : terms) {
    GaussianRational d = QUORVATRINE_TRY(center.checked_sub(term.pole));
    GaussianRational r = QUORVATRINE_TRY(d.checked_reciprocal());
    // With r = 1/(center − p), the series of c/(z − p)^k starts at c·r^k and each next coefficient
    // is the last times −(n + k)/(n + 1)·r. For p = 0, c = 1, k = 1 and center 2 this gives 1/2,
    // −1/4, 1/8.
    GaussianRational power = QUORVATRINE_TRY(r.checked_pow(term.order));
    GaussianRational a = QUORVATRINE_TRY(term.coefficient.checked_mul(power));
    for (std::size_t n = 0; n < count; ++n) {
      out[n] = QUORVATRINE_TRY(out[n].checked_add(a));
      // Leaving before the next step keeps an overflow in a coefficient beyond the requested count
      // from failing the call.
      if (n + 1 == count) break;
      // −(n + k)/(n + 1): both parts fit 128 bits for any count and order.
      i128 numerator = -(static_cast<i128>(n) + static_cast<i128>(term.order));
      Rational128 step = QUORVATRINE_TRY(Rational128::create(numerator, static_cast<i128>(n) + 1));
      GaussianRational scaled = QUORVATRINE_TRY(a.checked_mul(real(step)));
      a = QUORVATRINE_TRY(scaled.checked_mul(r));
    }
  }
  return {};
}

Result<bool, WideError> check_taylor_coefficients(std::span<const ComplexPoleTerm> terms,
                                                  const GaussianRational& center,
                                                  std::span<const GaussianRational> supplied,
                                                  std::span<GaussianRational> scratch) {
  if (scratch.size() < supplied.size()) return fail(WideError::DimensionMismatch);
  std::span<GaussianRational> recomputed = scratch.first(supplied.size());
  QUORVATRINE_TRY(taylor_coefficients_into(terms, center, recomputed));
  return std::equal(recomputed.begin(), recomputed.end(), supplied.begin());
}

}  // namespace quorvatrine::exact_complex::poles
