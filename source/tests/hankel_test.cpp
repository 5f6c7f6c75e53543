/*
 * Checks decompositions F = A + s·r·rᵀ of a matrix over labelled atoms. A successful check yields
 * a ledger that splits the weighted energies of F, A and s·r·rᵀ into bands by the product of two
 * labels: low up to the first cutoff, corner from the second on, middle between. A false identity
 * gives an empty optional and malformed input an error, and the tests keep the two apart. The
 * checked object can then compare A with a polynomial in products of nodes. Random cases rebuild
 * the ledger totals by an independent route.
 */
#include "hankel.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using Rats = std::vector<Rational128>;
using Labels = std::vector<u128>;

Rational128Matrix view(std::size_t rows, std::size_t cols, const Rats& data) {
  return Rational128Matrix::create(rows, cols, data).value();
}

hankel::ProductCutoffs cutoffs(u128 first, u128 second) {
  return hankel::ProductCutoffs::create(first, second).value();
}

// The worked decomposition: F = A + 4·r·rᵀ on labels 1, 2.
struct Worked {
  Labels labels = {1, 2};
  Rats weights = {q(1), q(-1)};
  Rats rank = {q(1), q(1, 2)};
  Rational128 scale = q(4);
  // s·r·rᵀ is {4, 2, 2, 1}; adding alias to it entry by entry gives full, as in 4 − 1/4 = 15/4.
  Rats full = {q(15, 4), q(3, 2), q(3, 2), q(0)};
  Rats alias = {q(-1, 4), q(-1, 2), q(-1, 2), q(-1)};

  Result<std::optional<hankel::CheckedDecomposition>, WideError> check() const {
    return hankel::check_hankel_decomposition(labels, weights, rank, scale, view(2, 2, full), view(2, 2, alias),
                                              cutoffs(1, 4));
  }
};

TEST(HankelDecomposition, LedgerOfTheWorkedDecomposition) {
  const Worked worked;
  auto checked = worked.check().value();
  ASSERT_TRUE(checked.has_value());
  hankel::HankelLedger expected;
  // With weights 1 and −1, full gives 15/4 − 3/2 − 3/2 + 0 = 3/4, the rank-one part 4·(1 − 1/2)² =
  // 1, and alias −1/4 − 1 on the diagonal and 1/2 + 1/2 off it. The totals agree: 1 − 5/4 + 1 =
  // 3/4.
  expected.full_energy = q(3, 4);
  expected.rank_one_energy = q(1);
  expected.alias_diagonal = q(-5, 4);
  expected.alias_off_diagonal = q(1);
  expected.corner_compensation = q(-1);
  // A band holds its full, alias and rank-one energies and its number of ordered pairs; the
  // cutoffs 1 and 4 put the product 1 in low, 2 in middle and 4 in corner.
  expected.low = {q(15, 4), q(-1, 4), q(4), 1};  // (1, 1)
  expected.middle = {q(-3), q(1), q(-4), 2};  // (1, 2) and (2, 1)
  expected.corner = {q(0), q(-1), q(1), 1};  // (2, 2)
  EXPECT_EQ(checked->ledger(), expected);

  // p(t) = −t/4 equals the alias matrix on nodes 1, 2.
  Rats moments(2, q(9));
  // p is taken at the products of nodes 1, 2 and 4, giving −1/4, −1/2 and −1. The moments Σ
  // w_i·x_i^k are 1 − 1 = 0 and 1 − 2 = −1, so the polynomial energy is 0·0² − 1/4·(−1)² = −1/4,
  // and adding the rank-one energy 1 gives 3/4. Tolerance 0 makes the error term 0.
  EXPECT_EQ(checked->check_alias_polynomial(Rats{q(1), q(2)}, Rats{q(0), q(-1, 4)}, q(0), moments).value(),
            (hankel::AliasPolynomialBound{q(-1, 4), q(3, 4), q(0)}));
  EXPECT_EQ(moments, (Rats{q(0), q(-1)}));
  // The zero polynomial is 1 away from A(2, 2).
  EXPECT_EQ(checked->check_alias_polynomial(Rats{q(1), q(2)}, Rats{}, q(1, 2), {}).value(), std::nullopt);
  // At tolerance 1 the largest entry, −1, is just within reach. The error term 4 equals 1·(1 +
  // 1)², the tolerance times the squared sum of absolute weights.
  EXPECT_EQ(checked->check_alias_polynomial(Rats{q(1), q(2)}, Rats{}, q(1), {}).value(),
            (hankel::AliasPolynomialBound{q(0), q(1), q(4)}));

  // One coefficient needs one moment slot, so a span of two is refused; the next calls fail on the
  // node count and on a negative tolerance.
  EXPECT_EQ(checked->check_alias_polynomial(Rats{q(1), q(2)}, Rats{q(1)}, q(0), moments).error(),
            WideError::DimensionMismatch);
  EXPECT_EQ(checked->check_alias_polynomial(Rats{q(1)}, Rats{}, q(0), {}).error(), WideError::DimensionMismatch);
  EXPECT_EQ(checked->check_alias_polynomial(Rats{q(1), q(2)}, Rats{}, q(-1), {}).error(), WideError::InvalidDomain);
}

TEST(HankelDecomposition, RejectsAFalseClaimAndBadArguments) {
  Worked changed;
  // 3/2 becomes 5/2, so F(1, 2) no longer equals −1/2 + 2. The input is well formed, hence success
  // with an empty optional, not an error.
  changed.full[1] = q(5, 2);
  EXPECT_EQ(changed.check().value(), std::nullopt);

  struct Case {
    void (*spoil)(Worked&);
    WideError error;
  };
  // Each row starts from a valid Worked and breaks one rule: the scale must not be negative,
  // labels must be positive and strictly increasing, and lengths must agree. The label 2^64 is too
  // large because its square, 2^128, does not fit in u128.
  const Case cases[] = {
      {[](Worked& w) { w.scale = q(-1); }, WideError::InvalidDomain},
      {[](Worked& w) { w.labels = {2, 1}; }, WideError::InvalidDomain},
      {[](Worked& w) { w.labels = {1, 1}; }, WideError::InvalidDomain},
      {[](Worked& w) { w.labels = {0, 2}; }, WideError::InvalidDomain},
      {[](Worked& w) { w.labels = {1, static_cast<u128>(1) << 64}; }, WideError::Overflow},
      {[](Worked& w) { w.rank.pop_back(); }, WideError::DimensionMismatch},
      {[](Worked& w) { w.labels.pop_back(); }, WideError::DimensionMismatch},
  };
  for (const Case& c : cases) {
    Worked spoiled;
    c.spoil(spoiled);
    EXPECT_EQ(spoiled.check().error(), c.error);
  }
  // The largest label that is accepted: (2^64 − 1)² still fits.
  Worked wide;
  wide.labels = {1, UINT64_MAX};
  EXPECT_TRUE(wide.check().value().has_value());

  const Worked worked;
  const Rats six(6);
  EXPECT_EQ(hankel::check_hankel_decomposition(worked.labels, worked.weights, worked.rank, worked.scale,
                                               view(2, 2, worked.full), view(2, 3, six), cutoffs(1, 4))
                .error(),
            WideError::DimensionMismatch);

  EXPECT_EQ(hankel::ProductCutoffs::create(4, 1).error(), WideError::InvalidDomain);
  // Equal cutoffs are allowed and leave the middle band empty.
  EXPECT_TRUE(hankel::ProductCutoffs::create(4, 4).ok());
}

TEST(HankelDecomposition, NoAtomsIsCheckedWithAZeroLedger) {
  auto checked = hankel::check_hankel_decomposition({}, {}, {}, q(3), view(0, 0, {}), view(0, 0, {}), cutoffs(1, 4))
                     .value();
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(checked->ledger(), hankel::HankelLedger{});
}

// Random decompositions over random cutoffs: every ledger total equals an
// independent quadratic form, and each band the form over its own pairs.
TEST(HankelProperties, LedgerMatchesIndependentSums) {
  std::mt19937 random(1226);
  std::uniform_int_distribution<int> small(-5, 5);
  std::uniform_int_distribution<int> size(0, 6);
  for (int round = 0; round < 150; ++round) {
    const std::size_t n = static_cast<std::size_t>(size(random));
    Labels labels;
    Rats weights, rank;
    u128 label = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Steps of 1 to 4 keep the labels positive and strictly increasing, as the check demands.
      label += 1 + static_cast<u128>((small(random) + 5) % 4);
      labels.push_back(label);
      weights.push_back(q(small(random), 1 + (small(random) + 5) % 3));
      rank.push_back(q(small(random), 1 + (small(random) + 5) % 2));
    }
    const Rational128 scale = q((small(random) + 5) % 4, 2);
    Rats alias(n * n), full(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        // Entries (i, j) and (j, i) are drawn separately, so alias is in general not symmetric.
        alias[i * n + j] = q(small(random), 1 + (small(random) + 5) % 3);
        full[i * n + j] = alias[i * n + j]
                              .checked_add(scale.checked_mul(rank[i]).value().checked_mul(rank[j]).value())
                              .value();
      }
    }
    const u128 first = static_cast<u128>((small(random) + 5) * 4);
    // The gap may be 0, which covers an empty middle band; first = 0 likewise leaves low empty,
    // since products are at least 1.
    const u128 second = first + static_cast<u128>((small(random) + 5) * 4);
    auto checked =
        hankel::check_hankel_decomposition(labels, weights, rank, scale, view(n, n, full), view(n, n, alias),
                                           cutoffs(first, second))
            .value();
    ASSERT_TRUE(checked.has_value());
    const hankel::HankelLedger& ledger = checked->ledger();
    EXPECT_EQ(ledger.full_energy, view(n, n, full).quadratic(weights).value());
    const Rational128 wr = checked_dot(weights, rank).value();
    EXPECT_EQ(ledger.rank_one_energy, scale.checked_mul(wr).value().checked_mul(wr).value());
    EXPECT_EQ(ledger.alias_diagonal.checked_add(ledger.alias_off_diagonal).value(),
              view(n, n, alias).quadratic(weights).value());

    // Each band: the forms of F, A and s·r·rᵀ with every other pair masked out.
    auto band_of = [&](u128 product) { return product <= first ? 0 : product < second ? 1 : 2; };
    const hankel::ProductBand* bands[] = {&ledger.low, &ledger.middle, &ledger.corner};
    for (int b = 0; b < 3; ++b) {
      Rats full_part(n * n), alias_part(n * n), rank_part(n * n);
      std::uint64_t terms = 0;
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
          if (band_of(labels[i] * labels[j]) != b) continue;
          ++terms;
          full_part[i * n + j] = full[i * n + j];
          alias_part[i * n + j] = alias[i * n + j];
          rank_part[i * n + j] = full[i * n + j].checked_sub(alias[i * n + j]).value();
        }
      }
      EXPECT_EQ(bands[b]->full, view(n, n, full_part).quadratic(weights).value());
      EXPECT_EQ(bands[b]->alias, view(n, n, alias_part).quadratic(weights).value());
      EXPECT_EQ(bands[b]->rank_one, view(n, n, rank_part).quadratic(weights).value());
      EXPECT_EQ(bands[b]->terms, terms);
    }
    EXPECT_EQ(ledger.corner_compensation, ledger.corner.rank_one.checked_neg().value());

    // Any one entry of F moved breaks the claim.
    if (n > 0) {
      // The round number picks the entry, so different positions are hit across rounds. full is
      // rebuilt in the next round, so the change can stay.
      full[static_cast<std::size_t>(round) % (n * n)] = full[static_cast<std::size_t>(round) % (n * n)]
                                                           .checked_add(q(1, 7))
                                                           .value();
      EXPECT_EQ(hankel::check_hankel_decomposition(labels, weights, rank, scale, view(n, n, full),
                                                   view(n, n, alias), cutoffs(first, second))
                    .value(),
                std::nullopt);
    }
  }
}

}  // namespace
}  // namespace quorvatrine
