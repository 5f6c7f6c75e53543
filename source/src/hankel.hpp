// Signed product-kernel decompositions on labelled atoms (labels ℓ_i
// positive and strictly increasing, weights w_i of any sign): a claim that
// the full kernel matrix splits as F = A + s·r·rᵀ, with A the alias matrix
// and s·r·rᵀ a scaled rank-one correction.
//
// Checking compares the claim entry by entry and keeps a ledger of wᵀFw,
// wᵀAw and s·(wᵀr)², each split by the label product ℓ_i·ℓ_j into low,
// middle and corner bands, with every total confirmed by separate sums.
// Once a decomposition has passed, a polynomial moment kernel can be tested
// against its alias matrix, giving the compensated polynomial energy and its
// error budget. All arithmetic is checked Rational128; nothing is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::hankel {

// The two label-product cutoffs. A product P up to first is low, one of at
// least second is corner, and anything strictly between is middle.
class ProductCutoffs {
 public:
  // InvalidDomain when second < first, which would put a product in the low
  // and the corner band at once.
  static Result<ProductCutoffs, WideError> create(u128 first, u128 second);

  u128 first() const { return first_; }
  u128 second() const { return second_; }

 private:
  ProductCutoffs(u128 first, u128 second) : first_(first), second_(second) {}

  u128 first_;
  u128 second_;
};

// The weighted sums of one band over its ordered pairs (i, j).
struct ProductBand {
  Rational128 full;      // Σ F_ij·w_i·w_j
  Rational128 alias;     // Σ A_ij·w_i·w_j
  Rational128 rank_one;  // Σ s·r_i·r_j·w_i·w_j
  std::uint64_t terms = 0;

  friend bool operator==(const ProductBand&, const ProductBand&) = default;
};

struct HankelLedger {
  Rational128 full_energy;          // wᵀFw
  Rational128 rank_one_energy;      // s·(wᵀr)²
  Rational128 alias_diagonal;       // Σ_i A_ii·w_i²
  Rational128 alias_off_diagonal;   // Σ_{i≠j} A_ij·w_i·w_j
  Rational128 corner_compensation;  // −corner.rank_one
  ProductBand low;
  ProductBand middle;
  ProductBand corner;

  friend bool operator==(const HankelLedger&, const HankelLedger&) = default;
};

// What a checked decomposition answers for a polynomial kernel that stands
// in for its alias matrix.
struct AliasPolynomialBound {
  Rational128 polynomial_energy;  // Σ_k p_k·M_k² of the atoms
  Rational128 approximate_full;   // rank_one_energy + polynomial_energy
  Rational128 error_bound;        // the moment kernel's budget δ·(Σ|w_i|)²

  friend bool operator==(const AliasPolynomialBound&, const AliasPolynomialBound&) = default;
};

class CheckedDecomposition;

// The decomposition F = A + s·r·rᵀ when it holds exactly, nothing when it
// does not. Checks first, none of them reading an entry: labels, weights and
// rank of one length n and F, A of logical shape n x n (DimensionMismatch);
// s ≥ 0 (InvalidDomain); a nonzero first label and strictly increasing
// labels (InvalidDomain); a last label below 2^64 (Overflow), so that every
// label product fits. Overflow from any sum or product.
Result<std::optional<CheckedDecomposition>, WideError> check_hankel_decomposition(
    std::span<const u128> labels, std::span<const Rational128> weights, std::span<const Rational128> rank,
    const Rational128& scale, const Rational128Matrix& full, const Rational128Matrix& alias,
    const ProductCutoffs& cutoffs);

// A decomposition that passed its check; borrows the weights and the alias
// matrix.
class CheckedDecomposition {
 public:
  const HankelLedger& ledger() const { return ledger_; }

  // Checks the polynomial kernel p(x_i·x_j) on the given nodes against the
  // alias matrix within the tolerance, then takes its energy through the
  // moments scratch (both from moment_kernel); nothing when some alias entry
  // is outside the tolerance. DimensionMismatch unless coefficients and
  // moments are equally long and there is one node per weight.
  Result<std::optional<AliasPolynomialBound>, WideError> check_alias_polynomial(
      std::span<const Rational128> nodes, std::span<const Rational128> coefficients, const Rational128& tolerance,
      std::span<Rational128> moments) const;

 private:
  CheckedDecomposition(std::span<const Rational128> weights, const HankelLedger& ledger,
                       const Rational128Matrix& alias)
      : weights_(weights), ledger_(ledger), alias_(alias) {}

  friend Result<std::optional<CheckedDecomposition>, WideError> check_hankel_decomposition(
      std::span<const u128>, std::span<const Rational128>, std::span<const Rational128>, const Rational128&,
      const Rational128Matrix&, const Rational128Matrix&, const ProductCutoffs&);

  std::span<const Rational128> weights_;
  HankelLedger ledger_;
  Rational128Matrix alias_;
};

}  // namespace quorvatrine::hankel
