// One recurrence law that every trajectory of an observed integer linear
// system obeys, whatever state it starts from.
//
// The system is a square integer matrix A and an output row c; started from
// state x it emits y_m = c . A^m x. A monic law t_0 .. t_k fits every start
// exactly when the row combination t_0 c + t_1 cA + ... + t_k cA^k vanishes,
// and no shorter law fits when c, cA, ..., cA^(k-1) are independent. The
// certificate stores those rows beside the law, so that it can be checked
// again and used to generate terms. All arithmetic is checked signed 128-bit
// arithmetic.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::discovery {

QUORVATRINE_FIELDLESS_ERROR(DiscoveryError,
                            (Shape, "incompatible observable system dimensions"),
                            (Limit, "discovery dimension or sample limit exceeded"),
                            (Overflow, "discovery arithmetic overflow"),
                            (InvalidCertificate, "invalid or nonminimal observable certificate"));

using Row = std::vector<i128>;

template <class T>
using DiscoveryResult = Result<T, DiscoveryError>;

// Limits, inclusive.
inline constexpr std::size_t MAX_DIMENSION = 128;
inline constexpr std::size_t MAX_TERMS = 4096;

// The rows c, cA, ..., cA^(k-1) as computed, the monic law t_0 .. t_k and
// the dimension of the system.
struct ObservableCertificate {
  std::vector<Row> basis_rows;
  Row taps;
  std::size_t dimension = 0;

  [[nodiscard]] std::size_t order() const { return basis_rows.size(); }

  auto fields() const {
    return std::tuple(debug::field("basis_rows", basis_rows), debug::field("taps", taps),
                      debug::field("dimension", dimension));
  }
  friend bool operator==(const ObservableCertificate&, const ObservableCertificate&) = default;
};

// y_0 .. y_(count-1) by evolving the state.
DiscoveryResult<Row> generate_observable_terms(std::span<const Row> matrix, std::span<const i128> output,
                                               std::span<const i128> initial, std::size_t count);

// The certificate of the minimal law, found by reducing the Krylov rows.
DiscoveryResult<ObservableCertificate> minimal_observable_certificate(std::span<const Row> matrix,
                                                                      std::span<const i128> output);

// The certificate of a supplied law; InvalidCertificate unless it holds for
// every state and is minimal.
DiscoveryResult<ObservableCertificate> check_observable_law(std::span<const Row> matrix, std::span<const i128> output,
                                                            std::span<const i128> taps);

// Whether `certificate` is exactly the one this system gives for its law.
Result<void, DiscoveryError> verify_observable_certificate(const ObservableCertificate& certificate,
                                                           std::span<const Row> matrix, std::span<const i128> output);

// y_0 .. y_(count-1) from a certificate of this library: basis rows first,
// then the law.
DiscoveryResult<Row> reduced_observable_terms(const ObservableCertificate& certificate,
                                              std::span<const i128> initial, std::size_t count);

}  // namespace quorvatrine::discovery
