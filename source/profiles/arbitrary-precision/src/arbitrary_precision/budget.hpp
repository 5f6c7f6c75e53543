// Exact big-integer and big-rational arithmetic under a budget.
//
// No integer that an operation takes, returns or forms on the way may be
// wider than `bits` base-2 digits, and every operation pays its work
// units before it starts: with too few units left it fails with
// WorkLimitExceeded and the budget is unchanged; otherwise the units are
// spent and stay spent whatever the arithmetic answers. Width tests come
// before zero tests, and two early tests (the digit count of a decimal text,
// the bit-length sum of a product) refuse work certain to end too wide.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "arbitrary_precision/big_integer.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"

namespace quorvatrine::arbitrary_precision {

// Why an arithmetic kernel refused:
//   InvalidBudget   a budget made with a bit limit of 0
//   Capacity        an operand, intermediate value or result wider than the limit
//   InvalidInteger  decimal text that is no optional sign followed by digits
//   DivisionByZero  a zero denominator or divisor
// Its message is its debug text, the variant name.
QUORVATRINE_FIELDLESS_ERROR(PrecisionError,
                            (InvalidBudget, "InvalidBudget"),
                            (Capacity, "Capacity"),
                            (InvalidInteger, "InvalidInteger"),
                            (DivisionByZero, "DivisionByZero"));

namespace kinds {
QUORVATRINE_ENUM(ArbitraryError, Arithmetic, WorkLimitExceeded);
}  // namespace kinds

// An operation's failure: "Arithmetic(Capacity)" or "WorkLimitExceeded".
class ArbitraryError : public errors::Variant<kinds::ArbitraryError, errors::Wraps<PrecisionError>, errors::None> {
 public:
  using Kind = kinds::ArbitraryError;
  using Variant::Variant;

  static ArbitraryError arithmetic(PrecisionError error) {
    return make<ArbitraryError, Kind::Arithmetic>(errors::Wraps<PrecisionError>{error});
  }
  static ArbitraryError work_limit_exceeded() { return make<ArbitraryError, Kind::WorkLimitExceeded>(); }

  // The debug text ("Arithmetic(Capacity)").
  [[nodiscard]] std::string message() const;

  friend bool operator==(const ArbitraryError&, const ArbitraryError&) = default;
};

template <class T>
using Arbitrary = Result<T, ArbitraryError>;

struct Quotient {
  BigInteger quotient;
  BigInteger remainder;
};

class ArbitraryBudget {
 public:
  // InvalidBudget when `bits` is 0.
  static Result<ArbitraryBudget, PrecisionError> create(std::uint64_t bits, std::uint64_t remaining_work);

  [[nodiscard]] std::uint64_t bits() const { return bits_; }
  [[nodiscard]] std::uint64_t remaining_work() const { return remaining_work_; }

  // An optional "+" or "-", then one or more ASCII digits; leading zeros are
  // skipped. Costs max(text length, 1).
  Arbitrary<BigInteger> parse_integer(std::string_view text);
  // numerator / denominator in lowest terms, positive denominator; the pair
  // is width-tested before it is reduced. Costs 1.
  Arbitrary<BigRational> rational(BigInteger numerator, BigInteger denominator);
  Arbitrary<BigRational> rational_of(const BigInteger& numerator, const BigInteger& denominator);
  Arbitrary<BigRational> add(const BigRational& a, const BigRational& b);
  Arbitrary<BigRational> subtract(const BigRational& a, const BigRational& b);
  Arbitrary<BigRational> multiply(const BigRational& a, const BigRational& b);
  Arbitrary<BigRational> divide(const BigRational& a, const BigRational& b);
  // Capacity when a numerator times the other denominator, divided by the
  // gcd of both denominators, exceeds the bit limit.
  Arbitrary<std::strong_ordering> compare(const BigRational& a, const BigRational& b);
  // Of the magnitudes; never negative, gcd(a, 0) = |a|.
  Arbitrary<BigInteger> gcd(const BigInteger& a, const BigInteger& b);
  // Euclidean: 0 <= remainder < |b| and a = quotient * b + remainder.
  Arbitrary<Quotient> div_rem(const BigInteger& a, const BigInteger& b);

 private:
  ArbitraryBudget(std::uint64_t bits, std::uint64_t remaining_work) : bits_(bits), remaining_work_(remaining_work) {}

  // Takes `cost` units, or fails with WorkLimitExceeded leaving the budget.
  Result<void, ArbitraryError> charge(std::uint64_t cost);

  std::uint64_t bits_;
  std::uint64_t remaining_work_;
};

}  // namespace quorvatrine::arbitrary_precision
