// Monic recurrence laws as filters: the monic rule, residuals of terms under
// a law, the support of a law and the product of two laws. AccumulationError
// is the error of the whole library, the recurrence memory included.
//
// A law c_0 .. c_k (lowest first) is monic here when it has 2 to 65
// coefficients and c_k = 1, so its order is 1 to 64. All arithmetic is
// checked signed 128-bit arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::accumulation {

namespace kinds {
QUORVATRINE_ENUM(AccumulationError, InvalidTaps, InvalidSamples, OrderLimit, Overflow, InvalidSource, Conflict,
                 Capacity, Rejected, InvalidSnapshot);
}  // namespace kinds

class AccumulationError : public errors::Fieldless<kinds::AccumulationError> {
 public:
  using Kind = kinds::AccumulationError;
  using Variant::Variant;

  static const AccumulationError InvalidTaps;
  static const AccumulationError InvalidSamples;
  static const AccumulationError OrderLimit;
  static const AccumulationError Overflow;
  static const AccumulationError InvalidSource;
  static const AccumulationError Conflict;
  static const AccumulationError Capacity;
  static const AccumulationError Rejected;
  static const AccumulationError InvalidSnapshot;

  [[nodiscard]] std::string message() const;

  friend bool operator==(const AccumulationError&, const AccumulationError&) = default;

 private:
  template <Kind K>
  static constexpr AccumulationError of() { return make<AccumulationError, K>(); }
};

inline constexpr AccumulationError AccumulationError::InvalidTaps = of<Kind::InvalidTaps>();
inline constexpr AccumulationError AccumulationError::InvalidSamples = of<Kind::InvalidSamples>();
inline constexpr AccumulationError AccumulationError::OrderLimit = of<Kind::OrderLimit>();
inline constexpr AccumulationError AccumulationError::Overflow = of<Kind::Overflow>();
inline constexpr AccumulationError AccumulationError::InvalidSource = of<Kind::InvalidSource>();
inline constexpr AccumulationError AccumulationError::Conflict = of<Kind::Conflict>();
inline constexpr AccumulationError AccumulationError::Capacity = of<Kind::Capacity>();
inline constexpr AccumulationError AccumulationError::Rejected = of<Kind::Rejected>();
inline constexpr AccumulationError AccumulationError::InvalidSnapshot = of<Kind::InvalidSnapshot>();

template <class T>
using AccumulationResult = Result<T, AccumulationError>;

using Law = std::vector<i128>;

// Limits, inclusive.
inline constexpr std::size_t MAX_LAW_ORDER = 64;
inline constexpr std::size_t MAX_FILTER_TERMS = 4096;

Result<void, AccumulationError> check_monic_taps(std::span<const i128> taps);

// r_n = c_0 x_n + ... + c_k x_(n+k) for every window n = 0 .. N - k - 1.
AccumulationResult<std::vector<i128>> filter_residuals(std::span<const i128> terms, std::span<const i128> taps);

// The indices of the nonzero coefficients, increasing; it ends with the order.
AccumulationResult<std::vector<std::uint64_t>> recurrence_powers(std::span<const i128> taps);

// The coefficients of the product of the two characteristic polynomials.
AccumulationResult<Law> multiply_recurrences(std::span<const i128> a, std::span<const i128> b);

}  // namespace quorvatrine::accumulation
