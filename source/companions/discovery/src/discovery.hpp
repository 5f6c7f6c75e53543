// Recurrence laws of observed integer linear systems, for all initial
// states at once.
//
// A system is a square integer matrix A with an output row c; its observed
// terms from a state x are y_m = c . A^m x. A monic law t_0 .. t_k holds for
// every state exactly when t_0 c + t_1 cA + ... + t_k cA^k = 0, and it is
// minimal when c, cA, ..., cA^(k-1) are independent. The certificate keeps
// those rows with the law, so it can be re-verified and used to generate
// terms. All arithmetic is checked signed 128-bit arithmetic.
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

namespace kinds {
QUORVATRINE_ENUM(DiscoveryError, Shape, Limit, Overflow, InvalidCertificate);
}  // namespace kinds

class DiscoveryError : public errors::Fieldless<kinds::DiscoveryError> {
 public:
  using Kind = kinds::DiscoveryError;
  using Variant::Variant;

  static const DiscoveryError Shape;
  static const DiscoveryError Limit;
  static const DiscoveryError Overflow;
  static const DiscoveryError InvalidCertificate;

  [[nodiscard]] std::string message() const;

  friend bool operator==(const DiscoveryError&, const DiscoveryError&) = default;

 private:
  template <Kind K>
  static constexpr DiscoveryError of() { return make<DiscoveryError, K>(); }
};

inline constexpr DiscoveryError DiscoveryError::Shape = of<Kind::Shape>();
inline constexpr DiscoveryError DiscoveryError::Limit = of<Kind::Limit>();
inline constexpr DiscoveryError DiscoveryError::Overflow = of<Kind::Overflow>();
inline constexpr DiscoveryError DiscoveryError::InvalidCertificate = of<Kind::InvalidCertificate>();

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
