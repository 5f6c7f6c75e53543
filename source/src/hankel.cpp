/*
 * Checks that a matrix equals a rank-one part plus an alias part, entry by entry, and sums the
 * weighted energies of all three into a ledger. Each index pair is also filed in one of three
 * bands by the product of its labels. The totals are then derived a second way and compared before
 * a CheckedDecomposition is made. That object later combines its rank-one energy with a polynomial
 * kernel energy. Bad input and overflow are errors, while a failed comparison gives an empty
 * optional.
 */
#include "hankel.hpp"

#include <cstddef>
#include <cstdint>

#include "moment_kernel.hpp"

namespace quorvatrine::hankel {
namespace {

// (x·y)·z; a zero factor gives 0 through the checked products.
Result<Rational128, WideError> triple_product(const Rational128& x, const Rational128& y, const Rational128& z) {
  Rational128 first = QUORVATRINE_TRY(x.checked_mul(y));
  return first.checked_mul(z);
}

// s·d² with d = Σ w_i·r_i over the shorter length, as (s·d)·d.
Result<Rational128, WideError> rank_one_total(std::span<const Rational128> weights, std::span<const Rational128> rank,
                                              const Rational128& scale) {
  // This closed form equals the sum of the rank-one terms over all pairs. For weights (1, 2), rank
  // (3, 1) and scale 2, d = 5 and the result is 50; the pairs give 18 + 12 + 12 + 8 = 50.
  if (scale.is_zero()) return Rational128::ZERO;
  Rational128 dot = QUORVATRINE_TRY(checked_dot(weights, rank));
  return triple_product(scale, dot, dot);
}

Result<Rational128, WideError> sum_of_three(const Rational128& a, const Rational128& b, const Rational128& c) {
  Rational128 first = QUORVATRINE_TRY(a.checked_add(b));
  return first.checked_add(c);
}

// Adds one pair's energies to its band.
Result<void, WideError> add_to_band(ProductBand& band, const Rational128& full, const Rational128& alias,
                                    const Rational128& rank_one) {
  // The count is tested before it is raised so that it cannot wrap to zero. If a later addition
  // fails, the band is left half updated, which is harmless because the caller drops its local
  // ledger on error.
  if (band.terms == UINT64_MAX) return fail(WideError::Overflow);
  ++band.terms;
  band.full = QUORVATRINE_TRY(band.full.checked_add(full));
  band.alias = QUORVATRINE_TRY(band.alias.checked_add(alias));
  band.rank_one = QUORVATRINE_TRY(band.rank_one.checked_add(rank_one));
  return {};
}

// The ledger's totals re-derived from its parts: the decomposition of the
// energy and the three band partitions.
Result<bool, WideError> ledger_balances(const HankelLedger& ledger) {
  Rational128 alias_total = QUORVATRINE_TRY(ledger.alias_diagonal.checked_add(ledger.alias_off_diagonal));
  if (QUORVATRINE_TRY(ledger.rank_one_energy.checked_add(alias_total)) != ledger.full_energy) return false;
  const ProductBand& low = ledger.low;
  const ProductBand& middle = ledger.middle;
  const ProductBand& corner = ledger.corner;
  if (QUORVATRINE_TRY(sum_of_three(low.full, middle.full, corner.full)) != ledger.full_energy) return false;
  if (QUORVATRINE_TRY(sum_of_three(low.alias, middle.alias, corner.alias)) != alias_total) return false;
  if (QUORVATRINE_TRY(sum_of_three(low.rank_one, middle.rank_one, corner.rank_one)) != ledger.rank_one_energy) {
    return false;
  }
  if (QUORVATRINE_TRY(corner.rank_one.checked_neg()) != ledger.corner_compensation) return false;
  // In the corner, full = rank-one + alias, so adding the negated rank-one part must leave the
  // alias part alone.
  return QUORVATRINE_TRY(corner.full.checked_add(ledger.corner_compensation)) == corner.alias;
}

}  // namespace

Result<ProductCutoffs, WideError> ProductCutoffs::create(u128 first, u128 second) {
  // Equal cutoffs are allowed and leave the middle band empty, since a product is then either at
  // most first or at least second.
  if (second < first) return fail(WideError::InvalidDomain);
  return ProductCutoffs(first, second);
}

Result<std::optional<CheckedDecomposition>, WideError> check_hankel_decomposition(
    std::span<const u128> labels, std::span<const Rational128> weights, std::span<const Rational128> rank,
    const Rational128& scale, const Rational128Matrix& full, const Rational128Matrix& alias,
    const ProductCutoffs& cutoffs) {
  const std::size_t n = labels.size();
  if (weights.size() != n || rank.size() != n) return fail(WideError::DimensionMismatch);
  if (full.rows() != n || full.cols() != n || alias.rows() != n || alias.cols() != n) {
    return fail(WideError::DimensionMismatch);
  }
  if (scale < Rational128::ZERO) return fail(WideError::InvalidDomain);
  if (n > 0) {
    // A nonzero first label and strict growth make all labels positive and distinct. The last is
    // then the largest, so the single range test below bounds every label.
    if (labels[0] == 0) return fail(WideError::InvalidDomain);
    for (std::size_t i = 1; i < n; ++i) {
      if (labels[i] <= labels[i - 1]) return fail(WideError::InvalidDomain);
    }
    if (labels[n - 1] > UINT64_MAX) return fail(WideError::Overflow);
  }

  HankelLedger ledger;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      Rational128 rank_one = QUORVATRINE_TRY(triple_product(scale, rank[i], rank[j]));
      const Rational128& full_entry = full.at(i, j);
      const Rational128& alias_entry = alias.at(i, j);
      // One differing entry settles the answer as empty, before its terms reach the ledger. An
      // overflow met at an earlier pair is still reported as an error.
      if (QUORVATRINE_TRY(rank_one.checked_add(alias_entry)) != full_entry) {
        return std::optional<CheckedDecomposition>();
      }

      Rational128 full_term = QUORVATRINE_TRY(triple_product(full_entry, weights[i], weights[j]));
      Rational128 alias_term = QUORVATRINE_TRY(triple_product(alias_entry, weights[i], weights[j]));
      Rational128 rank_one_term = QUORVATRINE_TRY(triple_product(rank_one, weights[i], weights[j]));
      ledger.full_energy = QUORVATRINE_TRY(ledger.full_energy.checked_add(full_term));
      Rational128& alias_part = i == j ? ledger.alias_diagonal : ledger.alias_off_diagonal;
      alias_part = QUORVATRINE_TRY(alias_part.checked_add(alias_term));

      // Both labels are below 2^64, so the product fits.
      const u128 product = labels[i] * labels[j];
      // The low band includes the first cutoff and the corner includes the second. For labels 1,
      // 2, 3 and cutoffs 4 and 9, the products 1 to 4 are low (six ordered pairs), 6 is middle
      // (two) and 9 is corner (one).
      ProductBand& band = product <= cutoffs.first()  ? ledger.low
                          : product < cutoffs.second() ? ledger.middle
                                                       : ledger.corner;
      QUORVATRINE_TRY(add_to_band(band, full_term, alias_term, rank_one_term));
    }
  }
  // Taken from the closed form and not from the loop's sums, so that ledger_balances compares two
  // separate derivations when it adds up the bands.
  ledger.rank_one_energy = QUORVATRINE_TRY(rank_one_total(weights, rank, scale));
  ledger.corner_compensation = QUORVATRINE_TRY(ledger.corner.rank_one.checked_neg());

  if (!QUORVATRINE_TRY(ledger_balances(ledger))) return std::optional<CheckedDecomposition>();
  return std::optional<CheckedDecomposition>(CheckedDecomposition(weights, ledger, alias));
}

Result<std::optional<AliasPolynomialBound>, WideError> CheckedDecomposition::check_alias_polynomial(
    std::span<const Rational128> nodes, std::span<const Rational128> coefficients, const Rational128& tolerance,
    std::span<Rational128> moments) const {
  if (coefficients.size() != moments.size() || nodes.size() != weights_.size()) {
    return fail(WideError::DimensionMismatch);
  }
  // moments is not passed here, so it stays untouched when no budget comes back and the result is
  // empty.
  std::optional<Rational128> budget =
      QUORVATRINE_TRY(moment_kernel::check_kernel_error(nodes, weights_, coefficients, alias_, tolerance));
  if (!budget) return std::optional<AliasPolynomialBound>();
  Rational128 energy = QUORVATRINE_TRY(moment_kernel::polynomial_kernel_energy(nodes, weights_, coefficients, moments));
  // The ledger has full energy = rank-one energy + alias total. Here the polynomial energy takes
  // the place of the alias total.
  Rational128 approximate = QUORVATRINE_TRY(ledger_.rank_one_energy.checked_add(energy));
  return std::optional<AliasPolynomialBound>(AliasPolynomialBound{energy, approximate, *budget});
}

}  // namespace quorvatrine::hankel
