// section: Arithmetic and kernels
// task: Verify a signed product kernel
// guide: docs/guide/product-kernel.md
//
// Checks F = A + s·r·rᵀ over two labels, reads its band ledger, and bounds
// the energy with a polynomial kernel in place of the alias matrix.
// Links with talvene_quorvatrine.
#include <array>
#include <optional>

#include "hankel.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(compensated_product_kernel, WideError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array<u128, 2> labels{1, 2};
  const std::array weights{r(1), r(-1)};
  const std::array rank{r(1), QUORVATRINE_TRY(Rational128::create(1, 2))};
  // Row by row, entry (m, n) is -m·n/4 for labels m and n, which is what lets a linear polynomial
  // reproduce the matrix exactly below.
  const std::array alias{QUORVATRINE_TRY(Rational128::create(-1, 4)), QUORVATRINE_TRY(Rational128::create(-1, 2)),
                         QUORVATRINE_TRY(Rational128::create(-1, 2)), r(-1)};
  // Each entry is the alias entry plus 4·r_i·r_j: 4 - 1/4 = 15/4, 2 - 1/2 = 3/2 and 1 - 1 = 0.
  // Changing rank, alias or the scale r(4) means recomputing these.
  const std::array full{QUORVATRINE_TRY(Rational128::create(15, 4)), QUORVATRINE_TRY(Rational128::create(3, 2)),
                        QUORVATRINE_TRY(Rational128::create(3, 2)), r(0)};

  const Rational128Matrix full_matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, full));
  const Rational128Matrix alias_matrix = QUORVATRINE_TRY(Rational128Matrix::create(2, 2, alias));
  const hankel::ProductCutoffs cutoffs = QUORVATRINE_TRY(hankel::ProductCutoffs::create(1, 4));
  const std::optional<hankel::CheckedDecomposition> decomposition = QUORVATRINE_TRY(
      hankel::check_hankel_decomposition(labels, weights, rank, r(4), full_matrix, alias_matrix, cutoffs));
  // An arithmetic or input error has already returned through the macro; an empty optional means
  // that the identity does not hold.
  if (!decomposition) throw InternalFault("the decomposition holds exactly");

  const hankel::HankelLedger& ledger = decomposition->ledger();
  // Since A = F - s·r·rᵀ, the compensation is the negated rank-one share of the corner.
  check(ledger.corner.alias == QUORVATRINE_TRY(ledger.corner.full.checked_add(ledger.corner_compensation)),
        "the corner's alias sum is its full sum plus the compensation");

  const std::array nodes{r(1), r(2)};
  // p(t) = -t/4, taken at products of nodes: 1, 2, 2 and 4 give -1/4, -1/2, -1/2 and -1, so
  // tolerance 0 is enough.
  const std::array coefficients{r(0), QUORVATRINE_TRY(Rational128::create(-1, 4))};
  std::array moments{r(0), r(0)};
  const std::optional<hankel::AliasPolynomialBound> exact =
      QUORVATRINE_TRY(decomposition->check_alias_polynomial(nodes, coefficients, r(0), moments));
  if (!exact) throw InternalFault("the alias kernel is exactly polynomial");
  // The polynomial part gives -(1 - 2)²/4 = -1/4 and the rank-one part 4·(1 - 1/2)² = 1, together
  // 3/4, equal to 15/4 - 2·3/2 + 0 from the full matrix.
  check(exact->approximate_full == ledger.full_energy, "the compensated energy is the full energy");

  const Rational128 half = QUORVATRINE_TRY(Rational128::create(1, 2));
  // No coefficients means p = 0, which needs no moment storage. The last alias entry is then off
  // by 1, more than 1/2, and the refusal comes back as an empty optional, not as an error.
  check(!QUORVATRINE_TRY(decomposition->check_alias_polynomial(nodes, {}, half, {})).has_value(),
        "the zero polynomial is not within 1/2 of the alias kernel");

  out.line("full energy = ", ledger.full_energy);
  out.line("corner full = ", ledger.corner.full, ", alias = ", ledger.corner.alias,
           ", compensation = ", ledger.corner_compensation);
  out.line("compensated polynomial energy = ", exact->approximate_full, ", error budget = ", exact->error_bound);
  return {};
}
