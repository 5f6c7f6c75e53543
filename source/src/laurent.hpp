// Exact arithmetic on Laurent series known through a finite coefficient
// window.
//
// A Laurent borrows its coefficients. An exact one is zero outside the stored
// range; a truncated one is zero below `lower` and unknown from `upper` on.
// Sums, differences, products and inverses are written into a caller buffer
// up to a caller-chosen cutoff. The result is marked exact only if nothing
// could appear at or past the cutoff, and truncated there otherwise. Any
// operation that would have to read an unknown coefficient fails instead of
// guessing.
//
// Exponent bounds are compared in 128-bit arithmetic, so only the exponents
// a result actually carries must fit 64 bits. Every check (precision, then
// the buffer length) runs before the first write; an arithmetic failure met
// later leaves the coefficients computed so far in the buffer. Nothing is
// allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(LaurentError, ExponentOverflow, DimensionMismatch, InsufficientPrecision, LeadingCoefficientUnknown,
                 ZeroSeries, InvalidDomain, Arithmetic);
}  // namespace kinds

// The error of Laurent arithmetic. Arithmetic prints the wrapped WideError's
// message alone; its debug text is Arithmetic(Overflow).
class LaurentError
    : public errors::Variant<kinds::LaurentError, errors::None, errors::None, errors::None, errors::None, errors::None,
                             errors::None, errors::Wraps<WideError>> {
 public:
  using Kind = kinds::LaurentError;
  using Variant::Variant;

  // A WideError is Arithmetic, so coefficient arithmetic passes on with
  // QUORVATRINE_TRY.
  LaurentError(WideError error) : LaurentError(arithmetic(error)) {}

  static LaurentError exponent_overflow() { return make<LaurentError, Kind::ExponentOverflow>(); }
  static LaurentError dimension_mismatch() { return make<LaurentError, Kind::DimensionMismatch>(); }
  static LaurentError insufficient_precision() { return make<LaurentError, Kind::InsufficientPrecision>(); }
  static LaurentError leading_coefficient_unknown() { return make<LaurentError, Kind::LeadingCoefficientUnknown>(); }
  static LaurentError zero_series() { return make<LaurentError, Kind::ZeroSeries>(); }
  static LaurentError invalid_domain() { return make<LaurentError, Kind::InvalidDomain>(); }
  static LaurentError arithmetic(WideError error) {
    return make<LaurentError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }

  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const LaurentError&, const LaurentError&) = default;
};

namespace laurent {

// A borrowed Laurent series: coefficients of the exponents lower … upper − 1
// in ascending order, exact or known only below `upper`. Stored coefficients
// may be zero anywhere.
class Laurent {
 public:
  // ExponentOverflow when lower + length leaves the signed 64-bit range.
  static Result<Laurent, LaurentError> exact(std::int64_t lower, std::span<const Rational128> coefficients);
  static Result<Laurent, LaurentError> truncated(std::int64_t lower, std::span<const Rational128> coefficients);

  std::span<const Rational128> coefficients() const { return coefficients_; }
  std::int64_t lower() const { return lower_; }
  std::int64_t upper() const { return upper_; }
  bool is_exact() const { return exact_; }

  // `upper` for a truncated series, nothing for an exact one.
  std::optional<std::int64_t> known_below() const;

  // The coefficient at `exponent`: stored, or zero outside the stored range;
  // InsufficientPrecision at or above `upper` of a truncated series.
  Result<Rational128, LaurentError> coefficient(std::int64_t exponent) const;

 private:
  Laurent(std::span<const Rational128> coefficients, std::int64_t lower, std::int64_t upper, bool exact)
      : coefficients_(coefficients), lower_(lower), upper_(upper), exact_(exact) {}
  static Result<Laurent, LaurentError> create(std::int64_t lower, std::span<const Rational128> coefficients,
                                              bool exact);

  std::span<const Rational128> coefficients_;
  std::int64_t lower_;
  std::int64_t upper_;
  bool exact_;
};

// Every result has upper = cutoff, lower = its start exponent and its
// coefficients at the front of `buffer` (cutoff − start entries; the rest of
// the buffer is not touched). A cutoff above what the operands determine is
// InsufficientPrecision, a shorter buffer DimensionMismatch, a coefficient
// overflow Arithmetic.

// left + right below `cutoff`.
Result<Laurent, LaurentError> add_into(const Laurent& left, const Laurent& right, std::int64_t cutoff,
                                       std::span<Rational128> buffer);
// left − right below `cutoff`.
Result<Laurent, LaurentError> subtract_into(const Laurent& left, const Laurent& right, std::int64_t cutoff,
                                            std::span<Rational128> buffer);
// left · right below `cutoff`; an exact zero factor gives the exact empty
// series at the cutoff without any other check.
Result<Laurent, LaurentError> multiply_into(const Laurent& left, const Laurent& right, std::int64_t cutoff,
                                            std::span<Rational128> buffer);
// 1 / series below `cutoff`; ZeroSeries or LeadingCoefficientUnknown when
// no stored coefficient is nonzero.
Result<Laurent, LaurentError> invert_into(const Laurent& series, std::int64_t cutoff, std::span<Rational128> buffer);

}  // namespace laurent
}  // namespace quorvatrine
