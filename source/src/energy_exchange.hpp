// The energy two windows of a vector exchange, split exactly into channels.
//
// Two window matrices W1 and W2 of one shape (m x n) map a vector x into a
// space with a prepared metric G of order m. With y1 = W1 x and y2 = W2 x,
// exchange_components answers the channel energies ½‖y1 + y2‖²_G and
// ½‖y1 − y2‖²_G; adding them gives the concentration ‖y1‖² + ‖y2‖², and
// subtracting them the signed exchange 2⟨y1, y2⟩. A negative channel is
// refused.
// Only the metric's matrix is used, not its factor. y1 and y2 live in the
// caller's scratch; nothing is allocated.
#pragma once

#include <span>
#include <string>
#include <utility>

#include "inertia.hpp"
#include "metric.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(ExchangeError, Arithmetic, Inertia, Metric, ConcentrationBound, MetricMismatch, InventoryMismatch,
                 VerificationFailed);
}  // namespace kinds

// The error of window exchanges. The wrapping variants print the wrapped
// error's message alone. Of the others only VerificationFailed is returned
// here; ConcentrationBound, MetricMismatch and InventoryMismatch belong to
// the vocabulary of callers that combine exchanges.
class ExchangeError
    : public errors::Variant<kinds::ExchangeError, errors::Wraps<WideError>, errors::Wraps<InertiaError>,
                             errors::Wraps<MetricError>, errors::None, errors::None, errors::None, errors::None> {
 public:
  using Kind = kinds::ExchangeError;
  using Variant::Variant;

  // WideError and MetricError results pass on with QUORVATRINE_TRY.
  ExchangeError(WideError error) : ExchangeError(arithmetic(error)) {}
  ExchangeError(MetricError error) : ExchangeError(metric(std::move(error))) {}

  static ExchangeError arithmetic(WideError error) {
    return make<ExchangeError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static ExchangeError inertia(InertiaError error) {
    return make<ExchangeError, Kind::Inertia>(errors::Wraps<InertiaError>{std::move(error)});
  }
  static ExchangeError metric(MetricError error) {
    return make<ExchangeError, Kind::Metric>(errors::Wraps<MetricError>{std::move(error)});
  }
  static ExchangeError concentration_bound() { return make<ExchangeError, Kind::ConcentrationBound>(); }
  static ExchangeError metric_mismatch() { return make<ExchangeError, Kind::MetricMismatch>(); }
  static ExchangeError inventory_mismatch() { return make<ExchangeError, Kind::InventoryMismatch>(); }
  static ExchangeError verification_failed() { return make<ExchangeError, Kind::VerificationFailed>(); }

  // The wrapped error of Arithmetic, Inertia or Metric.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const InertiaError& inertia_error() const { return inner<Kind::Inertia>(); }
  const MetricError& metric_error() const { return inner<Kind::Metric>(); }

  std::string message() const;

  friend bool operator==(const ExchangeError&, const ExchangeError&) = default;
};

// plus = ½‖y1 + y2‖²_G, minus = ½‖y1 − y2‖²_G, concentration = plus + minus
// = ‖y1‖²_G + ‖y2‖²_G, signed = plus − minus = 2⟨y1, y2⟩_G.
struct ExchangeComponents {
  Rational128 plus;
  Rational128 minus;
  Rational128 concentration;
  Rational128 signed_exchange;

  friend bool operator==(const ExchangeComponents&, const ExchangeComponents&) = default;
};

namespace energy_exchange {

// Two windows of one logical shape m x n and the metric G of order m they
// map into; made only by create, which checks the shapes. Borrows the
// window views' and the metric's storage.
class ExchangeWindows {
 public:
  // DimensionMismatch (as Arithmetic) unless first has as many logical rows
  // as the metric's order and second exactly first's logical shape.
  static Result<ExchangeWindows, ExchangeError> create(const Rational128Matrix& first, const Rational128Matrix& second,
                                                       const PreparedMetric& metric);

  const Rational128Matrix& first() const { return first_; }
  const Rational128Matrix& second() const { return second_; }
  const PreparedMetric& metric() const { return metric_; }

 private:
  ExchangeWindows(const Rational128Matrix& first, const Rational128Matrix& second, const PreparedMetric& metric)
      : first_(first), second_(second), metric_(metric) {}

  Rational128Matrix first_;
  Rational128Matrix second_;
  PreparedMetric metric_;
};

// The four components for x (exactly n entries), with y1 and y2 written to
// scratch entries 0 … m − 1 and m … 2m − 1 (at least 2m entries). All zero,
// the scratch untouched, when m or n is zero. Shapes are Arithmetic holding
// DimensionMismatch, 2m beyond a machine word Arithmetic(Overflow); a negative
// channel is VerificationFailed.
// `scratch` must not overlap x or the storage of the windows and the metric.
Result<ExchangeComponents, ExchangeError> exchange_components(const ExchangeWindows& windows,
                                                              std::span<const Rational128> x,
                                                              std::span<Rational128> scratch);

}  // namespace energy_exchange
}  // namespace quorvatrine
