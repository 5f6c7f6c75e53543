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

QUORVATRINE_FIELDLESS_ERROR(AccumulationError,
                            (InvalidTaps, "expected a monic polynomial of supported positive order"),
                            (InvalidSamples, "invalid number of filter samples"),
                            (OrderLimit, "product order exceeds limit"),
                            (Overflow, "recurrence arithmetic overflow"),
                            (InvalidSource, "invalid source identifier"),
                            (Conflict, "conflicting recurrence for source"),
                            (Capacity, "source capacity exhausted"),
                            (Rejected, "source recurrence failed verification"),
                            (InvalidSnapshot, "invalid recurrence snapshot"));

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
