/*
 * Adds, subtracts, multiplies and inverts series held as finite coefficient windows, writing each
 * result into the caller's buffer. An operation first derives from its truncated operands how far
 * the result is known and refuses a higher cutoff, then finds the start exponent, and window cuts
 * the output to the entries from there to the cutoff. Only then are coefficients computed, and
 * result wraps them as exact or truncated. The order matters: the coefficient loops rely on the
 * precision test to keep them off unknown coefficients, and on window for their index bounds.
 */
#include "laurent.hpp"

#include <algorithm>
#include <cstddef>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {

std::string LaurentError::message() const {
  switch (kind()) {
    case Kind::ExponentOverflow:
      return "Laurent exponent or dimension overflow";
    case Kind::DimensionMismatch:
      return "Laurent output length mismatch";
    case Kind::InsufficientPrecision:
      return "requested Laurent coefficient is unknown";
    case Kind::LeadingCoefficientUnknown:
      return "Laurent leading coefficient is unknown";
    case Kind::ZeroSeries:
      return "the zero Laurent series is not invertible";
    case Kind::InvalidDomain:
      return "invalid Laurent mathematical domain";
    case Kind::Arithmetic:
      return arithmetic_error().message();
  }
  throw InternalFault("unknown LaurentError");
}

namespace laurent {
namespace {

// Exponents are 64-bit and lengths at most 2^64 − 1, so every bound below is
// a sum or difference of at most three such values and cannot leave 128 bits.

std::optional<std::size_t> first_nonzero_index(const Laurent& series) {
  auto values = series.coefficients();
  auto found = std::find_if(values.begin(), values.end(), [](const Rational128& c) { return !c.is_zero(); });
  if (found == values.end()) return std::nullopt;
  return static_cast<std::size_t>(found - values.begin());
}

// Stored leading zeros are skipped, so this can lie above lower: with lower −2 and coefficients 0,
// 0, 5 it is exponent 0.
std::optional<i128> first_nonzero_exponent(const Laurent& series) {
  auto index = first_nonzero_index(series);
  if (!index) return std::nullopt;
  return i128{series.lower()} + static_cast<i128>(*index);
}

std::optional<i128> last_nonzero_exponent(const Laurent& series) {
  auto values = series.coefficients();
  auto found = std::find_if(values.rbegin(), values.rend(), [](const Rational128& c) { return !c.is_zero(); });
  if (found == values.rend()) return std::nullopt;
  // The reverse distance is counted back from upper − 1. With lower −2 and coefficients 0, 5, 0,
  // upper is 1 and the distance 1, which gives exponent −1.
  return i128{series.upper()} - 1 - static_cast<i128>(found - values.rbegin());
}

// A truncated series whose stored coefficients are all zero does not count, since its unknown part
// may hold a nonzero one.
bool is_exact_zero(const Laurent& series) { return series.is_exact() && !first_nonzero_index(series); }

// The exponent below which nothing is nonzero: the first nonzero exponent, or
// `upper` of a truncated series without one; none for the exact zero series.
std::optional<i128> start_bound(const Laurent& series) {
  if (auto first = first_nonzero_exponent(series)) return first;
  if (series.is_exact()) return std::nullopt;
  return i128{series.upper()};
}

// The stored coefficient at `exponent`, or zero outside the stored range.
const Rational128& stored_or_zero(const Laurent& series, i128 exponent) {
  // This answers zero even from upper of a truncated series on, where the coefficient is unknown,
  // so callers must test precision first.
  if (exponent < series.lower() || exponent >= series.upper()) return Rational128::ZERO;
  return series.coefficients()[static_cast<std::size_t>(exponent - series.lower())];
}

// The output window [start, cutoff): DimensionMismatch unless the buffer
// holds its cutoff − start entries. `start` is at most the cutoff and fits
// 64 bits.
Result<std::span<Rational128>, LaurentError> window(i128 start, std::int64_t cutoff, std::span<Rational128> buffer) {
  // Callers clamp the start to the cutoff beforehand, so a start above it is an internal fault and
  // not a caller's error.
  ensure(start <= cutoff && int128::fits_64(start), "Laurent window start outside the exponent range");
  u128 length = static_cast<u128>(i128{cutoff} - start);
  if (length > buffer.size()) return fail(LaurentError::dimension_mismatch());
  return buffer.first(static_cast<std::size_t>(length));
}

// The result series over a filled window that starts at `start`.
Laurent result(i128 start, std::span<const Rational128> coefficients, bool exact) {
  // The window has cutoff − start entries, so the built series ends exactly at the cutoff and its
  // upper fits 64 bits.
  auto lower = static_cast<std::int64_t>(start);
  auto built = exact ? Laurent::exact(lower, coefficients) : Laurent::truncated(lower, coefficients);
  ensure(built.ok(), "Laurent result window leaves the exponent range");
  return *built;
}

// The smallest precision bound met so far: a result is known below it.
struct KnownBound {
  // Empty means no limit, as when both operands are exact.
  std::optional<i128> below;

  void limit(i128 bound) { below = std::min(below.value_or(bound), bound); }
  // A cutoff equal to the bound is allowed, because a result covers only exponents below its
  // cutoff.
  bool exceeded_by(std::int64_t cutoff) const { return below && cutoff > *below; }
};

// The exact zero series at the cutoff: no coefficients, lower = upper = cutoff.
Laurent empty_at(std::int64_t cutoff, std::span<Rational128> buffer) { return result(cutoff, buffer.first(0), true); }

// Shared body of addition and subtraction; combine gets the left coefficient first, which
// subtraction depends on.
template <class Combine>
Result<Laurent, LaurentError> combine_into(const Laurent& left, const Laurent& right, std::int64_t cutoff,
                                           std::span<Rational128> buffer, Combine combine) {
  KnownBound known;
  for (const Laurent* series : {&left, &right}) {
    // A sum is known only where both operands are: uppers 3 and 5 allow a cutoff of 3 but not 4.
    if (!series->is_exact()) known.limit(series->upper());
  }
  if (known.exceeded_by(cutoff)) return fail(LaurentError::insufficient_precision());

  // Starting from the cutoff leaves an empty window when both operands are exactly zero or begin
  // at or past the cutoff.
  i128 start = cutoff;
  for (const Laurent* series : {&left, &right}) {
    if (auto bound = start_bound(*series)) start = std::min(start, *bound);
  }
  std::span<Rational128> out = QUORVATRINE_TRY(window(start, cutoff, buffer));

  for (std::size_t k = 0; k < out.size(); ++k) {
    i128 exponent = start + static_cast<i128>(k);
    out[k] = QUORVATRINE_TRY(combine(stored_or_zero(left, exponent), stored_or_zero(right, exponent)));
  }

  bool exact = left.is_exact() && right.is_exact();
  for (const Laurent* series : {&left, &right}) {
    // The operands are tested, not their sum, so terms at or past the cutoff make the result
    // truncated even if they would cancel.
    if (auto last = last_nonzero_exponent(*series); last && *last >= cutoff) exact = false;
  }
  return result(start, out, exact);
}

}  // namespace

Result<Laurent, LaurentError> Laurent::create(std::int64_t lower, std::span<const Rational128> coefficients,
                                              bool exact) {
  // An empty span is valid and gives upper = lower.
  i128 upper = i128{lower} + static_cast<i128>(coefficients.size());
  if (!int128::fits_64(upper)) return fail(LaurentError::exponent_overflow());
  return Laurent(coefficients, lower, static_cast<std::int64_t>(upper), exact);
}

Result<Laurent, LaurentError> Laurent::exact(std::int64_t lower, std::span<const Rational128> coefficients) {
  return create(lower, coefficients, true);
}

Result<Laurent, LaurentError> Laurent::truncated(std::int64_t lower, std::span<const Rational128> coefficients) {
  return create(lower, coefficients, false);
}

std::optional<std::int64_t> Laurent::known_below() const {
  if (exact_) return std::nullopt;
  return upper_;
}

Result<Rational128, LaurentError> Laurent::coefficient(std::int64_t exponent) const {
  if (!exact_ && exponent >= upper_) return fail(LaurentError::insufficient_precision());
  return stored_or_zero(*this, exponent);
}

Result<Laurent, LaurentError> add_into(const Laurent& left, const Laurent& right, std::int64_t cutoff,
                                       std::span<Rational128> buffer) {
  return combine_into(left, right, cutoff, buffer,
                      [](const Rational128& a, const Rational128& b) { return a.checked_add(b); });
}

Result<Laurent, LaurentError> subtract_into(const Laurent& left, const Laurent& right, std::int64_t cutoff,
                                            std::span<Rational128> buffer) {
  return combine_into(left, right, cutoff, buffer,
                      [](const Rational128& a, const Rational128& b) { return a.checked_sub(b); });
}

Result<Laurent, LaurentError> multiply_into(const Laurent& left, const Laurent& right, std::int64_t cutoff,
                                            std::span<Rational128> buffer) {
  // Zero times an unknown coefficient is still zero, so the other factor's precision does not
  // matter here.
  if (is_exact_zero(left) || is_exact_zero(right)) return empty_at(cutoff, buffer);
  // Neither is the exact zero series, so both have a start bound.
  i128 left_start = *start_bound(left);
  i128 right_start = *start_bound(right);

  // A truncated factor leaves the product known below its upper plus the
  // other factor's start bound.
  KnownBound known;
  // The first unknown left term meets the right factor's lowest possible term. If left is known
  // below 3 and right starts at 2, the product is known below 5.
  if (!left.is_exact()) known.limit(left.upper() + right_start);
  if (!right.is_exact()) known.limit(right.upper() + left_start);
  if (known.exceeded_by(cutoff)) return fail(LaurentError::insufficient_precision());

  i128 product_start = left_start + right_start;
  // The unclamped start is tested, so an overflow is reported even when the window would be empty.
  if (!int128::fits_64(product_start)) return fail(LaurentError::exponent_overflow());
  i128 start = std::min(product_start, i128{cutoff});
  std::span<Rational128> out = QUORVATRINE_TRY(window(start, cutoff, buffer));

  // Exact factors that are not zero have a last nonzero exponent, so both dereferences hold. Their
  // top coefficients multiply to a nonzero one, so the sum is the product's true highest exponent.
  bool exact = left.is_exact() && right.is_exact() &&
               *last_nonzero_exponent(left) + *last_nonzero_exponent(right) < cutoff;

  // The slots accumulate terms, so whatever the buffer held before must be cleared.
  std::fill(out.begin(), out.end(), Rational128::ZERO);
  const auto left_values = left.coefficients();
  const auto right_values = right.coefficients();
  const i128 right_count = static_cast<i128>(right_values.size());
  for (std::size_t i = 0; i < left_values.size(); ++i) {
    if (left_values[i].is_zero()) continue;
    // The right indices whose exponent sum lies in [start, cutoff).
    i128 offset = i128{left.lower()} + static_cast<i128>(i) + right.lower();
    i128 first = std::max<i128>(start - offset, 0);
    // Signed bounds let end fall below first or below zero, and the loop then does nothing. With
    // offset 0, start −1, cutoff 2 and four right coefficients, j runs over 0 and 1 and fills
    // slots 1 and 2.
    i128 end = std::min<i128>(i128{cutoff} - offset, right_count);
    for (i128 j = first; j < end; ++j) {
      const Rational128& factor = right_values[static_cast<std::size_t>(j)];
      if (factor.is_zero()) continue;
      Rational128 term = QUORVATRINE_TRY(left_values[i].checked_mul(factor));
      Rational128& slot = out[static_cast<std::size_t>(offset + j - start)];
      slot = QUORVATRINE_TRY(slot.checked_add(term));
    }
  }
  return result(start, out, exact);
}

Result<Laurent, LaurentError> invert_into(const Laurent& series, std::int64_t cutoff, std::span<Rational128> buffer) {
  std::optional<std::size_t> lead = first_nonzero_index(series);
  if (!lead) {
    return fail(series.is_exact() ? LaurentError::zero_series() : LaurentError::leading_coefficient_unknown());
  }
  const i128 v = i128{series.lower()} + static_cast<i128>(*lead);
  // With its first nonzero term at v, the series has upper − v known coefficients from there on,
  // which determine as many of the inverse from −v. For v = 1 and upper 4 these are exponents −1,
  // 0 and 1, so the cutoff may be at most 2.
  if (!series.is_exact() && cutoff > i128{series.upper()} - 2 * v) return fail(LaurentError::insufficient_precision());

  // Negating v can leave the range: v = −2^63 gives 2^63.
  if (!int128::fits_64(-v)) return fail(LaurentError::exponent_overflow());
  i128 start = std::min(-v, i128{cutoff});
  std::span<Rational128> out = QUORVATRINE_TRY(window(start, cutoff, buffer));

  auto values = series.coefficients();
  std::span<const Rational128> after = values.subspan(*lead + 1);
  const bool monomial = std::all_of(after.begin(), after.end(), [](const Rational128& c) { return c.is_zero(); });
  // Only the inverse of a single term ends; any further nonzero term makes it infinite. That one
  // term must also lie below the cutoff.
  const bool exact = series.is_exact() && monomial && -v < cutoff;
  // An empty window has no slot for the leading coefficient written next.
  if (out.empty()) return result(start, out, exact);

  const Rational128& c = values[*lead];
  out[0] = QUORVATRINE_TRY(Rational128::ONE.checked_div(c));
  // Each coefficient uses the earlier ones, so the order must ascend. For 2 + 4x the output starts
  // 1/2; then 4 · 1/2 / 2 negated gives −1, and 4 · (−1) / 2 negated gives 2.
  for (std::size_t n = 1; n < out.size(); ++n) {
    // The precision test keeps every s_j read of a truncated series stored.
    std::size_t terms = std::min(n, after.size());
    // An exact series may supply fewer than n terms, since the absent ones are zero.
    ensure(series.is_exact() || terms == n, "Laurent inverse reads an unknown coefficient");
    Rational128 sum = QUORVATRINE_TRY(checked_sum_of_products(
        1, terms + 1, [&](std::size_t j) { return after[j - 1]; }, [&](std::size_t j) { return out[n - j]; }));
    Rational128 quotient = QUORVATRINE_TRY(sum.checked_div(c));
    out[n] = QUORVATRINE_TRY(quotient.checked_neg());
  }
  return result(start, out, exact);
}

}  // namespace laurent
}  // namespace quorvatrine
