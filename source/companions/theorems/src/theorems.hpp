// Integer recurrence laws, found exactly, for integer sequences and for the
// outputs of observed linear systems.
//
// A law is monic: taps c_0, ..., c_k in signed 128 bits, the constant tap
// first, c_k = 1. Terms x obey it when every window of k + 1 terms gives
// c_0 x_n + ... + c_k x_(n+k) = 0. Everything is checked 128-bit integer
// arithmetic: an overflow is
// TheoremError::Overflow, never a wrapped value. "No law" is an answer
// (std::nullopt), not an error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::theorems {

QUORVATRINE_FIELDLESS_ERROR(TheoremError,
                            (InvalidShape, "empty input or incompatible dimensions"),
                            (InvalidTaps, "expected a monic polynomial"),
                            (InvalidSupport, "expected strictly increasing powers"),
                            (LimitExceeded, "recurrence size limit exceeded"),
                            (Overflow, "checked i128 arithmetic overflow"));

using Law = std::vector<i128>;
using Row = std::vector<i128>;

template <class T>
using TheoremResult = Result<T, TheoremError>;
using LawSearch = TheoremResult<std::optional<Law>>;

// Limits, all inclusive.
inline constexpr std::size_t MAX_TERMS = 4096;
inline constexpr std::uint64_t MAX_ORDER = 64;
inline constexpr std::size_t MAX_POWERS = 65;
inline constexpr std::size_t MAX_SAVED_LAWS = 1024;
inline constexpr std::size_t MAX_ORBIT_DIMENSION = 64;
inline constexpr std::size_t MAX_ORBIT_TAPS = 65;
// The prime modulus of the minimality fallback, 2^31 - 1.
inline constexpr std::uint64_t FALLBACK_MODULUS = 2147483647;

// Orders 0 to 64 known not to give a law.
using OrderSet = std::array<bool, MAX_ORDER + 1>;

// The lowest-order law of at most `max_order` (cut to half the terms).
LawSearch find_minimal_law(std::span<const i128> terms, std::uint64_t max_order);

// The law whose nonzero taps lie on `powers`, the last power monic, fitted to
// every window of the terms.
LawSearch solve_law_for_taps(std::span<const i128> terms, std::span<const std::uint64_t> powers);

// Whether the law holds on every observed term c . A^m x of the system.
TheoremResult<bool> check_orbit_law(std::span<const Row> matrix, std::span<const i128> output,
                                    std::span<const i128> initial, std::span<const i128> taps);

// Whether the law holds on the orbit and no lower order does.
TheoremResult<bool> check_minimal_orbit_law(std::span<const Row> matrix, std::span<const i128> output,
                                            std::span<const i128> initial, std::span<const i128> taps);

// Inner steps, shared with the screening.

// Fraction-free elimination with gcd row normalisation, in place: true when
// each of the first `pivot_columns` columns gets a nonzero pivot.
TheoremResult<bool> exact_row_elimination(std::span<Row> rows, std::size_t pivot_columns);

// The law on a nonempty strictly increasing support from its first
// `equations` windows, verified on all of them.
LawSearch solve_law_coefficients(std::span<const i128> terms, std::span<const std::size_t> support,
                                 std::size_t equations);

// Whether a nonempty law holds on every window; stops at the first nonzero one.
TheoremResult<bool> check_law_windows(std::span<const i128> terms, std::span<const i128> law);

// The first law of order 0 .. min(highest, N/2) not in `skip`.
LawSearch search_law_orders(std::span<const i128> terms, std::uint64_t highest, const OrderSet& skip);

// Whether exact_row_elimination finds a pivot in each column of the k x k
// Hankel matrix whose row r holds x_r .. x_(r+k-1), of terms 0 .. 2k - 2;
// k is at most MAX_ORDER.
TheoremResult<bool> hankel_eliminates(std::span<const i128> terms, std::size_t order);

}  // namespace quorvatrine::theorems
