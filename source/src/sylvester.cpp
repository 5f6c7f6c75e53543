/*
 * Renders Sylvester errors as text and verifies a supplied kernel witness entry by entry. The
 * check first settles the shape, then measures the band of the witness once, and hands that band
 * to the residual sum of every entry it visits. It stops at the first entry that is nonzero or
 * overflows, so later entries have no influence on the answer.
 */
#include "sylvester.hpp"

#include <algorithm>

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

std::string decimal(std::size_t value) { return int128::to_decimal(u128{value}); }

}  // namespace

std::string SylvesterError::message() const {
  // Each case reads only the payload of its own kind, since the accessors throw InternalFault for
  // another. Without a default label, a compiler can warn about a kind that has no text.
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "Sylvester witness dimensions do not agree";
    case Kind::SizeOverflow:
      return "Sylvester workspace size overflow";
    case Kind::DenseOrderLimit:
      return "dense Sylvester order " + decimal(requested()) + " exceeds the maximum " + decimal(maximum());
    case Kind::InsufficientWorkspace:
      return std::string(variant_name(scratch())) + " scratch requires " + decimal(required()) + " entries, got " +
             decimal(available());
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Rank:
      return elimination_error().message();
    case Kind::Invariant:
      return "Sylvester witness invariant failed";
  }
  throw InternalFault("unknown SylvesterError");
}

namespace sylvester {
namespace {

// The widths of the band holding the nonzero entries of X: the largest
// k − l below the diagonal and l − k above it (each at least 0).
struct Band {
  std::size_t lower = 0;
  std::size_t upper = 0;
  bool any_nonzero = false;
};

// Entries at (2, 0) and (0, 1) give lower 2 and upper 1. A diagonal matrix and a zero matrix both
// have widths 0, so any_nonzero tells them apart. The comparisons before each subtraction keep the
// unsigned difference from wrapping.
Band band_of(const Rational128Matrix& x) {
  Band band;
  for (std::size_t k = 0; k < x.rows(); ++k) {
    for (std::size_t l = 0; l < x.cols(); ++l) {
      if (x.at(k, l).is_zero()) continue;
      band.any_nonzero = true;
      if (k > l && k - l > band.lower) band.lower = k - l;
      if (l > k && l - k > band.upper) band.upper = l - k;
    }
  }
  return band;
}

// (a·b)·c with the checked operations.
Result<Rational128, WideError> triple(const Rational128& a, const Rational128& b, const Rational128& c) {
  return QUORVATRINE_TRY(a.checked_mul(b)).checked_mul(c);
}

// Entry (i, j) of H₂ X G₁ − G₂ X H₁, summed over the nonzero entries of X
// inside its band, rows of X outer.
Result<Rational128, WideError> residual(const GeneralizedPair& first, const GeneralizedPair& second,
                                        const Rational128Matrix& x, const Band& band, std::size_t i, std::size_t j) {
  Rational128 sum = Rational128::ZERO;
  for (std::size_t k = 0; k < x.rows(); ++k) {
    // Clamped at column 0 and at the last column. With lower 1 and upper 0, row 2 covers columns 1
    // and 2; a row wholly outside the band gets an empty range.
    std::size_t begin = k > band.lower ? k - band.lower : 0;
    std::size_t end = std::min(x.cols(), k + band.upper + 1);
    for (std::size_t l = begin; l < end; ++l) {
      const Rational128& entry = x.at(k, l);
      if (entry.is_zero()) continue;
      auto kept = QUORVATRINE_TRY(triple(second.form().at(i, k), entry, first.metric().at(l, j)));
      auto removed = QUORVATRINE_TRY(triple(second.metric().at(i, k), entry, first.form().at(l, j)));
      // The difference is taken per entry of X, and each step is checked, so an intermediate that
      // does not fit is an error even if the complete sum would fit.
      auto difference = QUORVATRINE_TRY(kept.checked_sub(removed));
      sum = QUORVATRINE_TRY(sum.checked_add(difference));
    }
  }
  return sum;
}

}  // namespace

Result<KernelVerdict, SylvesterError> check_sylvester_kernel_witness(const GeneralizedPair& first,
                                                                     const GeneralizedPair& second,
                                                                     const Rational128Matrix& witness) {
  std::size_t n1 = first.order();
  std::size_t n2 = second.order();
  // Must come first: residual uses the rows and columns of X as indices into the matrices of both
  // pairs.
  if (witness.rows() != n2 || witness.cols() != n1) return fail(SylvesterError::dimension_mismatch());
  Band band = band_of(witness);
  // A zero X satisfies the equation for any two pairs, so it proves nothing and gets its own
  // verdict.
  if (!band.any_nonzero) return KernelVerdict::zero_witness();
  for (std::size_t i = 0; i < n2; ++i) {
    for (std::size_t j = 0; j < n1; ++j) {
      auto entry = QUORVATRINE_TRY_AS(SylvesterError::arithmetic, residual(first, second, witness, band, i, j));
      if (!entry.is_zero()) return KernelVerdict::nonzero_residual(i, j);
    }
  }
  return KernelVerdict::verified();
}

}  // namespace sylvester
}  // namespace quorvatrine
