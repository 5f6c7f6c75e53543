/*
 * Turns a mean-zero coefficient list into one period of exact defect cells, then bounds an
 * infinite weighted sum of their squares. The period computation validates the list before any
 * cell is written, and its result fixes the slice length. The cells are filled by a sieve when a
 * prior bound shows that its sums fit, otherwise one by one from the closed formula. The tail
 * certificate then reads the finished cells in place, so the caller's slice must stay alive and
 * unchanged until it returns.
 */
#include "periodic.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "arithmetic/rational128.hpp"
#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {

std::string PeriodicError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::PeriodLimit:
      return "period limit exceeded";
    case Kind::PrefixLimit:
      return "prefix limit exceeded";
  }
  throw InternalFault("unknown PeriodicError");
}

namespace periodic {
namespace {

Rational128 integer(std::uint64_t value) { return Rational128::from_integer(static_cast<i128>(value)); }

// A bound B with |c(k)| · L ≤ B for every cell and every partial sum of the
// sieve route, L the lcm of the coefficient denominators; nothing when a step
// leaves 128 bits or B is not below 2^127. Below it every sum of the sieve
// route has its numerators and common denominators within signed 128 bits.
std::optional<u128> sieve_scale_bound(std::span<const PeriodicCoefficient> coefficients, std::uint64_t period) {
  u128 lcm = 1;
  for (const auto& c : coefficients) {
    auto denominator = static_cast<u128>(c.coefficient.denominator());
    // Dividing by the gcd first keeps the product at the lcm itself: 4 and 6 give 4 / 2 · 6 = 12.
    auto scaled = int128::mul(lcm / arithmetic::rational128::gcd(lcm, denominator), denominator);
    if (!scaled || !int128::fits_signed(*scaled)) return std::nullopt;
    lcm = *scaled;
  }
  // Starts at L because the running defect starts at 1, which is L over the common denominator.
  u128 bound = lcm;
  for (const auto& c : coefficients) {
    auto weight = int128::mul(int128::magnitude(c.coefficient.numerator()),
                              lcm / static_cast<u128>(c.coefficient.denominator()));
    if (!weight) return std::nullopt;
    // (period − 1) / modulus counts the multiples the sieve visits. For (1, 1) and (2, −2) the
    // period is 2 and L = 1, so B = 1 + 1·1 + 2·0 = 2.
    auto term = int128::mul(*weight, static_cast<u128>((period - 1) / c.modulus));
    if (!term) return std::nullopt;
    auto sum = int128::add(bound, *term);
    if (!sum) return std::nullopt;
    bound = *sum;
  }
  if (!int128::fits_signed(bound)) return std::nullopt;
  return bound;
}

// f at the multiples of each modulus, then the running defect r = 1 − Σ f.
Result<void, PeriodicError> fill_by_sieve(std::span<const PeriodicCoefficient> coefficients,
                                          std::span<Rational128> cells) {
  std::fill(cells.begin(), cells.end(), Rational128::ZERO);
  const std::size_t period = cells.size();
  for (const auto& c : coefficients) {
    if (c.coefficient.is_zero()) continue;
    // The modulus divides the period, so index + modulus never passes it.
    for (std::size_t index = c.modulus; index < period; index += c.modulus) {
      cells[index] = QUORVATRINE_TRY(cells[index].checked_add(c.coefficient));
    }
  }
  // All multiples must be summed before this pass, which overwrites each f(k) with c(k). Cell 0
  // received nothing from the sieve, so c(0) = 1; for (1, 1) and (2, −2) the cells 0, 1 become 1,
  // 0.
  Rational128 running = Rational128::ONE;
  for (auto& cell : cells) {
    running = QUORVATRINE_TRY(running.checked_sub(cell));
    cell = running;
  }
  return {};
}

// c(k) = 1 − Σ a_i floor(k / m_i) cell by cell.
Result<void, PeriodicError> fill_directly(std::span<const PeriodicCoefficient> coefficients,
                                          std::span<Rational128> cells) {
  for (std::size_t k = 0; k < cells.size(); ++k) {
    Rational128 value = Rational128::ONE;
    for (const auto& c : coefficients) {
      // Below the modulus the floor is 0, so the term vanishes. For (1, 1) and (3, −3), k = 2
      // gives 1 − 1·2 = −1, the second coefficient being skipped.
      if (k < c.modulus || c.coefficient.is_zero()) continue;
      Rational128 term = QUORVATRINE_TRY(c.coefficient.checked_mul(integer(k / c.modulus)));
      value = QUORVATRINE_TRY(value.checked_sub(term));
    }
    cells[k] = value;
  }
  return {};
}

Result<Rational128, WideError> square(const Rational128& value) { return value.checked_mul(value); }

}  // namespace

Result<std::uint64_t, PeriodicError> periodic_cell_period(std::span<const PeriodicCoefficient> coefficients,
                                                          std::uint64_t limit) {
  // Even an empty list has period 1, so no period fits a limit of 0.
  if (limit == 0) return fail(PeriodicError::period_limit());
  std::uint64_t lcm = 1;
  Rational128 mean = Rational128::ZERO;
  for (const auto& c : coefficients) {
    if (c.modulus == 0) return fail(PeriodicError::arithmetic(WideError::InvalidDomain));
    // The gcd divides a 64-bit modulus, so the narrowing loses nothing.
    auto common = static_cast<std::uint64_t>(arithmetic::rational128::gcd(lcm, c.modulus));
    auto next = sizes::product(lcm / common, c.modulus);
    if (!next) return fail(PeriodicError::arithmetic(WideError::Overflow));
    // The lcm cannot shrink as moduli are added, so the first excess is final.
    if (*next > limit) return fail(PeriodicError::period_limit());
    lcm = *next;
    Rational128 share = QUORVATRINE_TRY(c.coefficient.checked_div(integer(c.modulus)));
    mean = QUORVATRINE_TRY(mean.checked_add(share));
  }
  // Over one period the defect changes by −P · mean, so only a zero mean brings it back to 1 and
  // makes the cells repeat.
  if (!mean.is_zero()) return fail(PeriodicError::arithmetic(WideError::InvalidDomain));
  return lcm;
}

Result<PeriodicCells, PeriodicError> periodic_cells_into(std::span<const PeriodicCoefficient> coefficients,
                                                         std::uint64_t limit, std::span<Rational128> cells) {
  const std::uint64_t period = QUORVATRINE_TRY(periodic_cell_period(coefficients, limit));
  if (cells.size() != period) return fail(PeriodicError::arithmetic(WideError::DimensionMismatch));
  // Only the presence of a bound matters here, not its value. Both routes give the same cells; the
  // direct one takes a multiplication per coefficient and cell but does not need the bound.
  if (sieve_scale_bound(coefficients, period)) {
    QUORVATRINE_TRY(fill_by_sieve(coefficients, cells));
  } else {
    QUORVATRINE_TRY(fill_directly(coefficients, cells));
  }
  return PeriodicCells(cells);
}

Result<AbelTailBound, PeriodicError> certify_abel_tail(const PeriodicCells& cells, std::uint64_t start,
                                                       std::uint64_t prefix) {
  if (start == 0) return fail(PeriodicError::arithmetic(WideError::InvalidDomain));
  // The exact prefix below runs start − 1 terms; the caller's prefix limit
  // must allow them before any is summed.
  if (prefix < start - 1) return fail(PeriodicError::prefix_limit());

  const auto values = cells.cells();
  const std::uint64_t period = cells.period();
  ensure(period >= 1, "periodic cells without a period");

  Rational128 square_sum = Rational128::ZERO;
  for (const auto& value : values) {
    Rational128 squared = QUORVATRINE_TRY(square(value));
    square_sum = QUORVATRINE_TRY(square_sum.checked_add(squared));
  }
  const Rational128 mean_square = QUORVATRINE_TRY(square_sum.checked_div(integer(period)));

  // The period read from the phase on, wrapping once.
  const std::uint64_t phase = start % period;
  Rational128 running = Rational128::ZERO;
  Rational128 largest = Rational128::ZERO;
  for (std::uint64_t i = 0; i < period; ++i) {
    // Written with subtractions so that phase + i cannot wrap in 64 bits. With period 5 and start
    // 7 the phase is 2, and k runs 2, 3, 4, 0, 1.
    std::uint64_t k = i < period - phase ? phase + i : i - (period - phase);
    Rational128 squared = QUORVATRINE_TRY(square(values[k]));
    Rational128 centered = QUORVATRINE_TRY(squared.checked_sub(mean_square));
    running = QUORVATRINE_TRY(running.checked_add(centered));
    // One period is enough to find the maximum: the centered squares sum to zero over it, so the
    // running sums repeat afterwards.
    largest = std::max(largest, running);
  }
  if (!running.is_zero()) return fail(PeriodicError::arithmetic(WideError::InvalidDomain));

  Rational128 prefix_sum = Rational128::ZERO;
  // Dividing by n and n + 1 in turn avoids forming their product in 64 bits, and n + 1 cannot wrap
  // because n < start. Start 1 leaves the sum at zero.
  for (std::uint64_t n = 1; n < start; ++n) {
    Rational128 term = QUORVATRINE_TRY(square(values[n % period]));
    term = QUORVATRINE_TRY(term.checked_div(integer(n)));
    term = QUORVATRINE_TRY(term.checked_div(integer(n + 1)));
    prefix_sum = QUORVATRINE_TRY(prefix_sum.checked_add(term));
  }

  const Rational128 a = integer(start);
  // The addition is done in 128 bits because start may be the largest 64-bit value.
  const Rational128 a_next = Rational128::from_integer(static_cast<i128>(start) + 1);
  // The weights 1 / (n (n + 1)) telescope to 1 / a from n = a on, which gives the constant part.
  // They also decrease, so Abel summation bounds the centered part by its largest prefix times the
  // first weight. For cells 1, 0 and a = 2, the mean square and largest prefix are both 1/2, so
  // the tail bound is 1/4 + 1/12 = 1/3.
  Rational128 constant_part = QUORVATRINE_TRY(mean_square.checked_div(a));
  Rational128 centered_part = QUORVATRINE_TRY(largest.checked_div(a));
  centered_part = QUORVATRINE_TRY(centered_part.checked_div(a_next));
  const Rational128 tail_upper = QUORVATRINE_TRY(constant_part.checked_add(centered_part));
  const Rational128 total_upper = QUORVATRINE_TRY(prefix_sum.checked_add(tail_upper));

  return AbelTailBound{mean_square, largest, prefix_sum, tail_upper, total_upper, period, start, phase};
}

}  // namespace periodic
}  // namespace quorvatrine
