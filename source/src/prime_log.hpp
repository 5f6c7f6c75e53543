// Logarithmic quantities written exactly as finite sums c_p L_p, where the
// symbol L_p stands for log p and is never evaluated.
//
// symbolic_log factors n by trial division to expand log n; prime_table_into
// writes all primes up to a bound into caller storage with a sieve; and
// symbolic_ramp turns Σ_{n ≤ x} (x / n − 1) Λ(n) (Λ the von Mangoldt weight)
// into one coefficient per prime. The caller bounds the index, the term count
// and the work steps of each call, and running out of any of them is an
// error, checked in the order the work reaches it. Term slots, keys and marks
// fill up as work goes on, so after a failure their contents are partial and
// must not be used. Nothing is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(PrimeLogError, Arithmetic, IndexLimit, TermLimit, WorkLimit);
}  // namespace kinds

// The error of symbolic prime logarithms. Arithmetic prints the wrapped
// WideError's message alone and also carries this module's domain and shape
// failures (InvalidDomain, DimensionMismatch); its debug text is e.g.
// Arithmetic(InvalidDomain).
class PrimeLogError : public errors::Variant<kinds::PrimeLogError, errors::Wraps<WideError>, errors::None,
                                             errors::None, errors::None> {
 public:
  using Kind = kinds::PrimeLogError;
  using Variant::Variant;

  // A WideError is Arithmetic, so coefficient arithmetic passes on with
  // QUORVATRINE_TRY.
  PrimeLogError(WideError error) : PrimeLogError(arithmetic(error)) {}

  static PrimeLogError arithmetic(WideError error) {
    return make<PrimeLogError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static PrimeLogError index_limit() { return make<PrimeLogError, Kind::IndexLimit>(); }
  static PrimeLogError term_limit() { return make<PrimeLogError, Kind::TermLimit>(); }
  static PrimeLogError work_limit() { return make<PrimeLogError, Kind::WorkLimit>(); }

  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const PrimeLogError&, const PrimeLogError&) = default;
};

namespace prime_log {

struct PrimeLogLimits {
  std::uint64_t max_index = 0;  // the largest n, sieve bound or floor(x) accepted
  std::uint64_t max_terms = 0;  // the most terms (or primes) a result may hold
  std::uint64_t max_steps = 0;  // the work budget, in the steps each function counts
};

// One term c L_p.
struct PrimeLogTerm {
  std::uint64_t prime = 0;
  Rational128 coefficient;

  // What caller term slots hold before use.
  static const PrimeLogTerm EMPTY_SLOT;

  friend bool operator==(const PrimeLogTerm&, const PrimeLogTerm&) = default;
};

inline constexpr PrimeLogTerm PrimeLogTerm::EMPTY_SLOT = PrimeLogTerm{0, Rational128::ZERO};

// The filled leading slots of a caller's term slice: nonzero coefficients in
// ascending order of prime.
class PrimeLogExpansion {
 public:
  explicit PrimeLogExpansion(std::span<const PrimeLogTerm> terms) : terms_(terms) {}
  std::span<const PrimeLogTerm> terms() const { return terms_; }

 private:
  std::span<const PrimeLogTerm> terms_;
};

// All primes up to `bound()`, ascending, in the leading entries of a caller's
// key slice. Only prime_table_into builds one, so a table always holds the
// primes it claims.
class PrimeTable {
 public:
  std::span<const std::uint64_t> primes() const { return primes_; }
  std::uint64_t bound() const { return bound_; }

 private:
  PrimeTable(std::span<const std::uint64_t> primes, std::uint64_t bound) : primes_(primes), bound_(bound) {}
  friend Result<PrimeTable, PrimeLogError> prime_table_into(std::span<bool>, std::span<std::uint64_t>,
                                                            PrimeLogLimits);

  std::span<const std::uint64_t> primes_;
  std::uint64_t bound_;
};

// log n = Σ e_p L_p, with p^e_p the exact power of each prime p in n. Each
// divisibility test by a trial divisor j (j² at most the remaining cofactor)
// is one step; a prime cofactor left over needs one step left, and takes
// none. n = 0 is Arithmetic(InvalidDomain), n above max_index IndexLimit;
// more than max_terms terms TermLimit, more than the slots
// Arithmetic(DimensionMismatch).
Result<PrimeLogExpansion, PrimeLogError> symbolic_log(std::uint64_t n, PrimeLogLimits limits,
                                                      std::span<PrimeLogTerm> terms);

// The primes up to N = marks.size() by the sieve of Eratosthenes; mark k
// belongs to k + 1. The fixed cost of N − 1 steps is charged before any
// write, then each mark set is one step (marks set twice are charged twice).
// N above max_index is IndexLimit; more primes than max_terms TermLimit,
// than the key slots Arithmetic(DimensionMismatch).
Result<PrimeTable, PrimeLogError> prime_table_into(std::span<bool> marks, std::span<std::uint64_t> keys,
                                                   PrimeLogLimits limits);

// Σ_{n ≤ x} (x / n − 1) Λ(n) as Σ_p (Σ_{p^k ≤ x} (x / p^k − 1)) L_p. One step
// for each prime and each prime power up to x. A negative x is
// Arithmetic(InvalidDomain); floor(x) outside 64 bits or above max_index is
// IndexLimit; above the table's bound Arithmetic(DimensionMismatch).
Result<PrimeLogExpansion, PrimeLogError> symbolic_ramp(const Rational128& x, const PrimeTable& primes,
                                                       PrimeLogLimits limits, std::span<PrimeLogTerm> terms);

}  // namespace prime_log
}  // namespace quorvatrine
