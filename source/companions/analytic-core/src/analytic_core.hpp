// Small exact decision queries over canonical decimal integers and
// fractions: "signed-comb", "hidden-rank", "trace-rank" and "psd-budget".
//
// A Fraction is a signed 128-bit numerator over a positive denominator in
// lowest terms, zero as 0/1, and its numerator is never -2^127, so negation
// always fits. Every failure is either an invalid input (not canonical, or
// outside a query's domain) or an arithmetic limit (too many digits, or a
// value leaving the 128-bit range).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::analytic_core {

// Its message is the status a query answers with.
QUORVATRINE_FIELDLESS_ERROR(AnalyticError,
                            (InvalidInput, "invalid-input"),
                            (ArithmeticLimit, "arithmetic-limit"));

template <class T>
using AnalyticResult = Result<T, AnalyticError>;

// Longest canonical fraction text, in bytes.
inline constexpr std::size_t MAX_FRACTION_TEXT = 80;
// Most digits of a canonical integer.
inline constexpr std::size_t MAX_DIGITS = 39;

class Fraction {
 public:
  // n/d reduced; ArithmeticLimit when the reduced numerator is -2^127.
  // The denominator must be positive.
  static AnalyticResult<Fraction> create(i128 numerator, i128 denominator);
  static Fraction integer(i128 value);
  // 1/n for a positive integer n.
  static Fraction reciprocal(i128 n);

  [[nodiscard]] i128 numerator() const { return numerator_; }
  [[nodiscard]] i128 denominator() const { return denominator_; }

  [[nodiscard]] AnalyticResult<Fraction> checked_add(const Fraction& other) const;
  [[nodiscard]] AnalyticResult<Fraction> checked_sub(const Fraction& other) const;
  [[nodiscard]] AnalyticResult<Fraction> checked_mul(const Fraction& other) const;
  [[nodiscard]] AnalyticResult<Fraction> checked_square() const;

  // Exact order, without overflow.
  [[nodiscard]] std::strong_ordering cmp(const Fraction& other) const;
  friend std::strong_ordering operator<=>(const Fraction& a, const Fraction& b) { return a.cmp(b); }
  friend bool operator==(const Fraction&, const Fraction&) = default;

 private:
  Fraction(i128 numerator, i128 denominator) : numerator_(numerator), denominator_(denominator) {}

  i128 numerator_;
  i128 denominator_;
};

AnalyticResult<i128> parse_canonical_integer(std::string_view text);
AnalyticResult<Fraction> parse_canonical_fraction(std::string_view text);

// Feasible exactly when b <= a^2/4, for a of 4 or 8 and a <= b <= a^2/2.
AnalyticResult<bool> decide_signed_comb(i128 a, i128 b);

// Whether rank k meets the budget of "hidden-rank".
AnalyticResult<bool> hidden_rank_feasible(i128 k, i128 x2, const Fraction& x3, const Fraction& x4,
                                          const Fraction& x5);

// The least feasible rank, or nothing when even rank x1 - x2 is infeasible.
AnalyticResult<std::optional<i128>> minimum_hidden_rank(i128 x1, i128 x2, const Fraction& x3, const Fraction& x4,
                                                        const Fraction& x5);

// The ceiling of (x1 + x5 x2)^2 / x3 - x4 x5^2, or 0 when that is not positive.
AnalyticResult<i128> trace_rank_bound(const Fraction& x1, const Fraction& x2, const Fraction& x3, i128 x4,
                                      const Fraction& x5);

// Whether the budget x3 suffices for x1 and x2.
AnalyticResult<bool> psd_budget_test(const Fraction& x1, const Fraction& x2, const Fraction& x3);

}  // namespace quorvatrine::analytic_core
