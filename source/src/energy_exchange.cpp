/*
 * Splits the energy of two operator images of a vector x into a plus and a minus part under one
 * shared metric. ExchangeWindows::create checks that the shapes agree, and exchange_components
 * relies on that when it applies both operators to x, storing the images in caller scratch. It
 * then combines their energies and cross term with checked arithmetic. Errors from lower layers
 * travel inside ExchangeError, whose message defers to the wrapped error.
 */
#include "energy_exchange.hpp"

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {

std::string ExchangeError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Inertia:
      return inertia_error().message();
    case Kind::Metric:
      return metric_error().message();
    case Kind::ConcentrationBound:
      return "the whole-operator concentration bound failed";
    case Kind::MetricMismatch:
      return "exchange terms must use the same original metrics";
    case Kind::InventoryMismatch:
      return "exchange inventory or regime does not match";
    case Kind::VerificationFailed:
      return "the exchange equation or bound failed exact verification";
  }
  throw InternalFault("unknown ExchangeError");
}

namespace energy_exchange {

Result<ExchangeWindows, ExchangeError> ExchangeWindows::create(const Rational128Matrix& first,
                                                               const Rational128Matrix& second,
                                                               const PreparedMetric& metric) {
  // The metric acts on the images, so its order must equal the row count, not the column count.
  if (first.rows() != metric.order() || second.rows() != first.rows() || second.cols() != first.cols()) {
    return fail(WideError::DimensionMismatch);
  }
  return ExchangeWindows(first, second, metric);
}

Result<ExchangeComponents, ExchangeError> exchange_components(const ExchangeWindows& windows,
                                                              std::span<const Rational128> x,
                                                              std::span<Rational128> scratch) {
  const Rational128Matrix& g = windows.metric().matrix();
  std::size_t m = windows.first().rows();
  std::size_t n = windows.first().cols();
  if (x.size() != n) return fail(WideError::DimensionMismatch);
  // Answered before scratch is measured, so an empty problem accepts empty scratch.
  if (m == 0 || n == 0) return ExchangeComponents{};
  auto images = sizes::sum(m, m);
  if (!images) return fail(WideError::Overflow);
  if (scratch.size() < *images) return fail(WideError::DimensionMismatch);

  // The first m entries hold the first image and the next m the second; anything beyond is left
  // untouched. Scratch must not overlap x, which is still read while the images are written.
  std::span<Rational128> y1 = scratch.first(m);
  std::span<Rational128> y2 = scratch.subspan(m, m);
  for (std::size_t i = 0; i < m; ++i) y1[i] = QUORVATRINE_TRY(windows.first().row_dot(i, x));
  for (std::size_t i = 0; i < m; ++i) y2[i] = QUORVATRINE_TRY(windows.second().row_dot(i, x));

  Rational128 first_energy = QUORVATRINE_TRY(g.quadratic(y1));
  Rational128 second_energy = QUORVATRINE_TRY(g.quadratic(y2));
  Rational128 concentration = QUORVATRINE_TRY(first_energy.checked_add(second_energy));
  Rational128 cross = Rational128::ZERO;
  // Accumulates y1ᵀ·g·y2 row by row, needing no storage for g·y2.
  for (std::size_t i = 0; i < m; ++i) {
    Rational128 row = QUORVATRINE_TRY(g.row_dot(i, y2));
    Rational128 term = QUORVATRINE_TRY(y1[i].checked_mul(row));
    cross = QUORVATRINE_TRY(cross.checked_add(term));
  }
  const Rational128 two = Rational128::from_integer(2);
  Rational128 signed_exchange = QUORVATRINE_TRY(two.checked_mul(cross));
  Rational128 sum = QUORVATRINE_TRY(concentration.checked_add(signed_exchange));
  Rational128 difference = QUORVATRINE_TRY(concentration.checked_sub(signed_exchange));
  // For symmetric g these are half the energies of y1 + y2 and y1 − y2. With g = 1, y1 = 3, y2 =
  // 1: concentration 10, cross 3, signed exchange 6, so plus = 8 and minus = 2.
  Rational128 plus = QUORVATRINE_TRY(sum.checked_div(two));
  Rational128 minus = QUORVATRINE_TRY(difference.checked_div(two));
  // Half-energies under a positive semidefinite metric cannot be negative, so a negative value is
  // reported as failed verification rather than returned.
  if (plus < Rational128::ZERO || minus < Rational128::ZERO) return fail(ExchangeError::verification_failed());
  return ExchangeComponents{plus, minus, concentration, signed_exchange};
}

}  // namespace energy_exchange
}  // namespace quorvatrine
