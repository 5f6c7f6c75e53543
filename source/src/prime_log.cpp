/*
 * Writes exact expansions over primes into storage the caller supplies. Each public function tests
 * its input against the index limit before any work, then runs its loop under a step Budget.
 * symbolic_log and symbolic_ramp pass their terms to a TermWriter, which enforces the term limit
 * and slot count; prime_table_into makes those two checks itself. symbolic_ramp reads a PrimeTable
 * that prime_table_into must have built up to floor(x) or beyond. Results are views of the
 * caller's slots, which must outlive them.
 */
#include "prime_log.hpp"

#include <algorithm>
#include <cstddef>

#include "support/fault.hpp"

namespace quorvatrine {

std::string PrimeLogError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::IndexLimit:
      return "prime-log index limit exceeded";
    case Kind::TermLimit:
      return "prime-log term limit exceeded";
    case Kind::WorkLimit:
      return "prime-log work limit exceeded";
  }
  throw InternalFault("unknown PrimeLogError");
}

namespace prime_log {
namespace {

// The steps left of one call's budget.
class Budget {
 public:
  explicit Budget(std::uint64_t steps) : left_(steps) {}

  // Tests before it decrements, so left_ can't wrap: a budget of 3 grants three steps and fails
  // the fourth.
  Result<void, PrimeLogError> take() {
    if (left_ == 0) return fail(PrimeLogError::work_limit());
    --left_;
    return {};
  }
  // Whether a step is left, without taking it.
  Result<void, PrimeLogError> require_one() const {
    if (left_ == 0) return fail(PrimeLogError::work_limit());
    return {};
  }

 private:
  std::uint64_t left_;
};

// The caller's output slots, filled from the front under max_terms.
class TermWriter {
 public:
  TermWriter(std::span<PrimeLogTerm> slots, std::uint64_t max_terms) : slots_(slots), max_terms_(max_terms) {}

  // The term limit is tested first, so TermLimit wins when the slots are full as well.
  Result<void, PrimeLogError> append(std::uint64_t prime, const Rational128& coefficient) {
    if (count_ >= max_terms_) return fail(PrimeLogError::term_limit());
    if (count_ >= slots_.size()) return fail(PrimeLogError::arithmetic(WideError::DimensionMismatch));
    slots_[count_++] = PrimeLogTerm{prime, coefficient};
    return {};
  }

  PrimeLogExpansion expansion() const { return PrimeLogExpansion(slots_.first(count_)); }

 private:
  std::span<PrimeLogTerm> slots_;
  std::uint64_t max_terms_;
  std::size_t count_ = 0;
};

}  // namespace

Result<PrimeLogExpansion, PrimeLogError> symbolic_log(std::uint64_t n, PrimeLogLimits limits,
                                                      std::span<PrimeLogTerm> terms) {
  if (n == 0) return fail(PrimeLogError::arithmetic(WideError::InvalidDomain));
  if (n > limits.max_index) return fail(PrimeLogError::index_limit());

  Budget budget(limits.max_steps);
  TermWriter out(terms, limits.max_terms);
  std::uint64_t m = n;
  // j ≤ m / j is j² ≤ m without forming j².
  for (std::uint64_t j = 2; m >= 4 && j <= m / j; ++j) {
    std::uint64_t exponent = 0;
    // Divides j out completely, so a later composite j finds its prime factors gone and gets
    // exponent 0. The failing test is charged too: n = 12 spends three steps at j = 2 and leaves m
    // = 3.
    for (;;) {
      QUORVATRINE_TRY(budget.take());
      if (m % j != 0) break;
      m /= j;
      ++exponent;
    }
    if (exponent != 0) {
      QUORVATRINE_TRY(out.append(j, Rational128::from_integer(static_cast<i128>(exponent))));
    }
  }
  // No j up to the root of m divides it, so m is now 1 or a prime above those already written,
  // which keeps the order ascending. For n = 1 the expansion is empty.
  if (m >= 2) {
    QUORVATRINE_TRY(budget.require_one());
    QUORVATRINE_TRY(out.append(m, Rational128::ONE));
  }
  return out.expansion();
}

Result<PrimeTable, PrimeLogError> prime_table_into(std::span<bool> marks, std::span<std::uint64_t> keys,
                                                   PrimeLogLimits limits) {
  const std::uint64_t bound = marks.size();
  if (bound > limits.max_index) return fail(PrimeLogError::index_limit());
  // The split at 2 keeps bound - 1 from wrapping when marks is empty.
  const std::uint64_t fixed_cost = bound < 2 ? 0 : bound - 1;
  if (limits.max_steps < fixed_cost) return fail(PrimeLogError::work_limit());
  // Bound 10 pays 9 here, then 5 for marking 4, 6, 8, 10 and 9, so it needs 14 steps in all.
  Budget budget(limits.max_steps - fixed_cost);

  // A stale true left by the caller would drop a prime from the table.
  std::fill(marks.begin(), marks.end(), false);
  std::size_t count = 0;
  for (std::uint64_t e = 2; e <= bound; ++e) {
    // A composite e has a prime factor p with p² ≤ e, whose pass has already marked it; an
    // unmarked e is therefore prime.
    if (marks[e - 1]) continue;
    if (count >= limits.max_terms) return fail(PrimeLogError::term_limit());
    if (count >= keys.size()) return fail(PrimeLogError::arithmetic(WideError::DimensionMismatch));
    keys[count++] = e;
    // Past the root of the bound there is nothing to mark, but the loop must go on to collect the
    // remaining primes.
    if (e > bound / e) continue;
    // e², e² + e, ... up to the bound; the step is taken only while it stays
    // at or below the bound, so the multiple never wraps.
    for (std::uint64_t multiple = e * e;; multiple += e) {
      QUORVATRINE_TRY(budget.take());
      marks[multiple - 1] = true;
      if (bound - multiple < e) break;
    }
  }
  return PrimeTable(keys.first(count), bound);
}

Result<PrimeLogExpansion, PrimeLogError> symbolic_ramp(const Rational128& x, const PrimeTable& primes,
                                                       PrimeLogLimits limits, std::span<PrimeLogTerm> terms) {
  if (x.numerator() < 0) return fail(PrimeLogError::arithmetic(WideError::InvalidDomain));
  // Division truncates toward zero, which is the floor only because negative x was refused above.
  const i128 floor_x = x.numerator() / x.denominator();
  // The range test must come first: the cast would drop high bits and could let a huge x through.
  if (floor_x > static_cast<i128>(UINT64_MAX) || static_cast<std::uint64_t>(floor_x) > limits.max_index) {
    return fail(PrimeLogError::index_limit());
  }
  const auto r = static_cast<std::uint64_t>(floor_x);
  if (r > primes.bound()) return fail(PrimeLogError::arithmetic(WideError::DimensionMismatch));

  Budget budget(limits.max_steps);
  TermWriter out(terms, limits.max_terms);
  for (std::uint64_t p : primes.primes()) {
    if (p > r) break;
    QUORVATRINE_TRY(budget.take());
    // S = Σ 1 / p^k and K = the number of powers p^k ≤ r.
    Rational128 reciprocal_sum = Rational128::ZERO;
    // For x = 10 and p = 2 the powers 2, 4, 8 give S = 7/8 and K = 3, so the coefficient is 35/4 -
    // 3 = 23/4.
    std::uint64_t powers = 0;
    for (std::uint64_t power = p;;) {
      QUORVATRINE_TRY(budget.take());
      Rational128 reciprocal = QUORVATRINE_TRY(Rational128::create(1, static_cast<i128>(power)));
      reciprocal_sum = QUORVATRINE_TRY(reciprocal_sum.checked_add(reciprocal));
      ++powers;
      // Stops before the product would exceed r, so power never wraps.
      if (power > r / p) break;
      power *= p;
    }
    Rational128 scaled = x.is_zero() ? Rational128::ZERO : QUORVATRINE_TRY(x.checked_mul(reciprocal_sum));
    Rational128 coefficient =
        QUORVATRINE_TRY(scaled.checked_sub(Rational128::from_integer(static_cast<i128>(powers))));
    // Each x / p^k - 1 is at least 0, so the sum is zero only when x = p; that prime takes no
    // slot.
    if (coefficient.is_zero()) continue;
    QUORVATRINE_TRY(out.append(p, coefficient));
  }
  return out.expansion();
}

}  // namespace prime_log
}  // namespace quorvatrine
