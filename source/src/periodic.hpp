// Periodic coefficients and an exact Abel-summation bound of an infinite sum.
//
// A list of coefficients (m_i, a_i) defines f(n) = Σ_{m_i | n} a_i. When f
// has mean Σ a_i / m_i = 0, its defect c(n) = 1 − (f(1) + … + f(n)) repeats
// with period P = lcm(m_i); the P cells c(k) = 1 − Σ a_i floor(k / m_i),
// k = 0 … P − 1, describe it completely. certify_abel_tail gives an upper
// bound for Σ_{n ≥ 1} c(n)² / (n (n + 1)): terms with n below a start a are
// summed exactly, and the rest through Abel summation, which needs only the
// cells' mean square and their largest centered prefix. The caller limits
// every loop: the period through `limit`, the exact part through `prefix`.
// Nothing is allocated.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(PeriodicError, Arithmetic, PeriodLimit, PrefixLimit);
}  // namespace kinds

// The error of periodic coefficients. Arithmetic prints the wrapped
// WideError's message alone and also carries this module's domain and shape
// failures (InvalidDomain, DimensionMismatch); its debug text is e.g.
// Arithmetic(Overflow).
class PeriodicError
    : public errors::Variant<kinds::PeriodicError, errors::Wraps<WideError>, errors::None, errors::None> {
 public:
  using Kind = kinds::PeriodicError;
  using Variant::Variant;

  // A WideError is Arithmetic, so cell arithmetic passes on with
  // QUORVATRINE_TRY.
  PeriodicError(WideError error) : PeriodicError(arithmetic(error)) {}

  static PeriodicError arithmetic(WideError error) {
    return make<PeriodicError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static PeriodicError period_limit() { return make<PeriodicError, Kind::PeriodLimit>(); }
  static PeriodicError prefix_limit() { return make<PeriodicError, Kind::PrefixLimit>(); }

  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const PeriodicError&, const PeriodicError&) = default;
};

namespace periodic {

struct PeriodicCoefficient {
  std::uint64_t modulus = 0;  // m_i, not 0
  Rational128 coefficient;    // a_i
  friend bool operator==(const PeriodicCoefficient&, const PeriodicCoefficient&) = default;
};

// One period of cells c(0) … c(P − 1) in the caller's slice. Only
// periodic_cells_into builds one, so the period is at least 1 and the cells
// belong to a mean-zero coefficient list.
class PeriodicCells {
 public:
  std::span<const Rational128> cells() const { return cells_; }
  std::uint64_t period() const { return cells_.size(); }

 private:
  explicit PeriodicCells(std::span<const Rational128> cells) : cells_(cells) {}
  friend Result<PeriodicCells, PeriodicError> periodic_cells_into(std::span<const PeriodicCoefficient>,
                                                                  std::uint64_t, std::span<Rational128>);

  std::span<const Rational128> cells_;
};

struct AbelTailBound {
  Rational128 mean_square;            // Σ c(k)² over one period, over P
  Rational128 centered_prefix_upper;  // largest running Σ (c(k)² − mean_square) from the phase, at least 0
  Rational128 prefix_sum;             // Σ_{n=1}^{a−1} c(n)² / (n (n + 1))
  Rational128 tail_upper;             // mean_square / a + centered_prefix_upper / (a (a + 1))
  Rational128 total_upper;            // prefix_sum + tail_upper
  std::uint64_t period = 0;           // P
  std::uint64_t start = 0;            // a
  std::uint64_t phase = 0;            // a mod P
  friend bool operator==(const AbelTailBound&, const AbelTailBound&) = default;
};

// P = lcm(m_i) (1 for an empty list). Limit 0, or a running lcm above the
// inclusive limit, is PeriodLimit; a modulus 0 or a mean other than zero
// Arithmetic(InvalidDomain); an lcm outside 64 bits Arithmetic(Overflow).
Result<std::uint64_t, PeriodicError> periodic_cell_period(std::span<const PeriodicCoefficient> coefficients,
                                                          std::uint64_t limit);

// The cells of one period; the slice must hold exactly P entries, else
// Arithmetic(DimensionMismatch) before any write. An arithmetic failure met
// while filling leaves the slice partly written.
Result<PeriodicCells, PeriodicError> periodic_cells_into(std::span<const PeriodicCoefficient> coefficients,
                                                         std::uint64_t limit, std::span<Rational128> cells);

// The certified bound with tail start a ≥ 1 (a = 0 is
// Arithmetic(InvalidDomain)); `prefix` caps the number of terms summed
// exactly and must be at least a − 1 (PrefixLimit otherwise).
Result<AbelTailBound, PeriodicError> certify_abel_tail(const PeriodicCells& cells, std::uint64_t start,
                                                       std::uint64_t prefix);

}  // namespace periodic
}  // namespace quorvatrine
