/*
 * Exercises three operations that write into storage lent by the caller: splitting n into prime
 * terms, sieving a table of primes, and expanding a ramp at a rational x over such a table. Case
 * tables pin down results, errors and exact work budgets, while the remaining tests repeat the
 * computation by a slower route, such as multiplying back, trial division or a direct sum over
 * prime powers. Tables and expansions point into the caller's keys and slots, so that storage must
 * outlive them, and a second call on the same storage overwrites what the first returned. A ramp
 * also needs a table whose bound reaches x.
 */
#include "prime_log.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using prime_log::PrimeLogExpansion;
using prime_log::PrimeLogLimits;
using prime_log::PrimeLogTerm;
using prime_log::PrimeTable;
using quorvatrine::testing::q;
using Kind = PrimeLogError::Kind;
using Terms = std::vector<std::pair<std::uint64_t, Rational128>>;

// The fields are, in order, the index, term and work limits. Here n or the bound may be at most
// 12, with at most 5 terms or primes and 128 steps; 12 has exactly the five primes 2, 3, 5, 7 and
// 11 below it.
constexpr PrimeLogLimits kExampleLimits{12, 5, 128};
constexpr PrimeLogLimits kWide{UINT64_MAX, UINT64_MAX, UINT64_MAX};

// Copies the terms in their stored order, so comparing with a Terms list checks the ascending
// order of the primes as well as the coefficients.
Terms terms_of(const PrimeLogExpansion& expansion) {
  Terms out;
  for (const auto& term : expansion.terms()) out.emplace_back(term.prime, term.coefficient);
  return out;
}

// Owned sieve storage; table() sieves into it.
struct Sieve {
  // A plain bool array, because std::vector<bool> packs its elements and cannot be viewed as a
  // std::span<bool>.
  std::unique_ptr<bool[]> marks;
  std::vector<std::uint64_t> keys;
  std::size_t bound;

  // The trailing () clears the marks to false. Bound 0 still allocates one element, but table()
  // passes a span of length 0.
  Sieve(std::size_t bound_, std::size_t key_slots)
      : marks(new bool[bound_ == 0 ? 1 : bound_]()), keys(key_slots, 0), bound(bound_) {}

  // The returned table views keys, so this Sieve must stay alive as long as the table is used, and
  // calling table() again sieves into the same storage.
  Result<PrimeTable, PrimeLogError> table(PrimeLogLimits limits) {
    return prime_log::prime_table_into(std::span<bool>(marks.get(), bound), keys, limits);
  }
};

PrimeTable sieved(Sieve& sieve) {
  auto table = sieve.table(kWide);
  EXPECT_TRUE(table.ok()) << debug_text(table.error());
  return *table;
}

// The slot count is the vector's size, and a success views the vector's elements, so the vector
// must not be resized or reused while the expansion is still being read.
Result<PrimeLogExpansion, PrimeLogError> log_of(std::uint64_t n, PrimeLogLimits limits,
                                                std::vector<PrimeLogTerm>& slots) {
  return prime_log::symbolic_log(n, limits, slots);
}

// The two arithmetic cases differ only in the wrapped WideError, which shows that both the message
// and the debug text depend on it.
TEST(PrimeLogError, MessagesAndDebugTexts) {
  struct Case {
    PrimeLogError error;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {PrimeLogError::arithmetic(WideError::InvalidDomain), "invalid mathematical domain", "Arithmetic(InvalidDomain)"},
      {PrimeLogError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {PrimeLogError::index_limit(), "prime-log index limit exceeded", "IndexLimit"},
      {PrimeLogError::term_limit(), "prime-log term limit exceeded", "TermLimit"},
      {PrimeLogError::work_limit(), "prime-log work limit exceeded", "WorkLimit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

TEST(SymbolicLog, ExpansionsAndFailures) {
  struct Case {
    std::uint64_t n;
    PrimeLogLimits limits;
    std::size_t slots;
    // Empty means the call must succeed and terms is compared; when an error is set, terms is not
    // looked at.
    std::optional<PrimeLogError> error;
    Terms terms;
  };
  const auto dimension = PrimeLogError::arithmetic(WideError::DimensionMismatch);
  // 360 = 2^3 · 3^2 · 5 needs three terms, so a term limit of 2 or only two slots refuses it. For
  // 12, a budget of 4 pays for the three tests by 2 and one more step for the cofactor 3 that is
  // left as a prime. n = 1 has no terms and therefore succeeds with no slots.
  const Case cases[] = {
      {12, kExampleLimits, 5, {}, {{2, q(2)}, {3, q(1)}}},
      {12, {12, 5, 4}, 5, {}, {{2, q(2)}, {3, q(1)}}},
      // Tests 12, 6 and 3 by 2 take the three steps; the cofactor 3 finds none left.
      {12, {12, 5, 3}, 5, PrimeLogError::work_limit(), {}},
      {1, kExampleLimits, 0, {}, {}},
      {0, kExampleLimits, 5, PrimeLogError::arithmetic(WideError::InvalidDomain), {}},
      {13, kExampleLimits, 5, PrimeLogError::index_limit(), {}},
      {360, {360, 5, 128}, 5, {}, {{2, q(3)}, {3, q(2)}, {5, q(1)}}},
      {360, {360, 2, 128}, 5, PrimeLogError::term_limit(), {}},
      {360, {360, 5, 128}, 2, dimension, {}},
      // The term limit is tested before the slots.
      {360, {360, 2, 128}, 2, PrimeLogError::term_limit(), {}},
      {2, {2, 1, 1}, 1, {}, {{2, q(1)}}},
      {2, {2, 1, 0}, 1, PrimeLogError::work_limit(), {}},
      {49, kWide, 4, {}, {{7, q(2)}}},
      {std::uint64_t{1} << 62, kWide, 4, {}, {{2, q(62)}}},
      {UINT64_MAX,
       kWide,
       8,
       {},
       {{3, q(1)}, {5, q(1)}, {17, q(1)}, {257, q(1)}, {641, q(1)}, {65537, q(1)}, {6700417, q(1)}}},
  };
  for (const auto& c : cases) {
    std::vector<PrimeLogTerm> slots(c.slots, PrimeLogTerm::EMPTY_SLOT);
    auto got = log_of(c.n, c.limits, slots);
    if (c.error) {
      ASSERT_FALSE(got.ok()) << c.n;
      EXPECT_EQ(got.error(), *c.error) << c.n;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.n << ": " << debug_text(got.error());
    EXPECT_EQ(terms_of(*got), c.terms) << c.n;
    // The expansion must be a view that starts at the caller's first slot, not a copy.
    EXPECT_EQ(got->terms().data(), slots.data());
  }
}

// Trial division by every j ≤ sqrt(n): the expansion multiplies back to n,
// lists each prime once in ascending order, and costs its counted steps.
TEST(SymbolicLog, MultipliesBackAndCountsSteps) {
  for (std::uint64_t n = 1; n <= 3000; ++n) {
    // Sixteen slots are ample: 2 · 3 · 5 · 7 · 11 = 2310 is the only way to reach five distinct
    // primes up to 3000.
    std::vector<PrimeLogTerm> slots(16, PrimeLogTerm::EMPTY_SLOT);
    auto got = log_of(n, kWide, slots);
    ASSERT_TRUE(got.ok()) << n;
    std::uint64_t product = 1;
    // Starting at 1 makes the strict comparison reject a first term of 1, and later any repeated
    // or descending prime.
    std::uint64_t previous = 1;
    for (const auto& term : got->terms()) {
      EXPECT_GT(term.prime, previous) << n;
      previous = term.prime;
      // The multiplication below uses the numerator as the exponent, so a fractional or
      // non-positive coefficient must stop the test first.
      ASSERT_TRUE(term.coefficient.is_integer() && term.coefficient.numerator() > 0) << n;
      for (i128 e = 0; e < term.coefficient.numerator(); ++e) product *= term.prime;
    }
    EXPECT_EQ(product, n);

    // Steps: one per divisibility test while j² ≤ the cofactor.
    std::uint64_t steps = 0;
    std::uint64_t m = n;
    // A successful division adds a step because the smaller cofactor is tested by the same j
    // again. For n = 12 the tests of 12, 6 and 3 by 2 give 3 steps, and the loop ends with m = 3.
    for (std::uint64_t j = 2; m >= 4 && j * j <= m; ++j) {
      ++steps;
      while (m % j == 0) {
        m /= j;
        ++steps;
      }
    }
    // A cofactor of 2 or more left after the loop is itself prime and costs one step to record: 12
    // needs 3 + 1 = 4, while 8 ends at m = 1 and needs just its 4 tests.
    std::uint64_t needed = steps + (m >= 2 ? 1 : 0);
    // This call writes into the slots that got views, so it has to follow the last use of got.
    EXPECT_TRUE(log_of(n, {n, 16, needed}, slots).ok()) << n;
    // needed is 0 only for n = 1, where needed - 1 would wrap to UINT64_MAX and lift the limit
    // instead of tightening it.
    if (needed > 0) {
      auto short_budget = log_of(n, {n, 16, needed - 1}, slots);
      ASSERT_FALSE(short_budget.ok()) << n;
      EXPECT_EQ(short_budget.error(), PrimeLogError::work_limit()) << n;
    }
  }
}

TEST(PrimeTable, SievesUnderLimits) {
  Sieve sieve(12, 5);
  auto table = sieve.table(kExampleLimits);
  ASSERT_TRUE(table.ok()) << debug_text(table.error());
  EXPECT_EQ(std::vector<std::uint64_t>(table->primes().begin(), table->primes().end()),
            (std::vector<std::uint64_t>{2, 3, 5, 7, 11}));
  EXPECT_EQ(table->bound(), 12u);
  EXPECT_EQ(table->primes().data(), sieve.keys.data());

  // 11 fixed steps plus the marks 4, 6, 8, 10, 12 and 9, 12.
  EXPECT_TRUE(sieve.table({12, 5, 18}).ok());
  // A budget of 17 covers the 11 fixed steps but not all seven marks.
  EXPECT_EQ(sieve.table({12, 5, 17}).error(), PrimeLogError::work_limit());

  struct Case {
    std::size_t bound;
    std::size_t keys;
    PrimeLogLimits limits;
    PrimeLogError error;
  };
  // Bound 13 has six primes, which also exceeds the term limit of 5, yet the index limit is the
  // error reported. In the first case the limits allow five primes but there are only four key
  // slots.
  const Case failures[] = {
      {12, 4, kExampleLimits, PrimeLogError::arithmetic(WideError::DimensionMismatch)},
      {12, 5, {12, 4, 128}, PrimeLogError::term_limit()},
      {13, 6, kExampleLimits, PrimeLogError::index_limit()},
      {12, 5, {12, 5, 10}, PrimeLogError::work_limit()},
  };
  for (const auto& c : failures) {
    Sieve failing(c.bound, c.keys);
    auto got = failing.table(c.limits);
    ASSERT_FALSE(got.ok()) << c.bound;
    EXPECT_EQ(got.error(), c.error) << c.bound;
  }

  // The fixed cost is refused before any write.
  Sieve untouched(12, 5);
  // Both values differ from the false and 0 set by the constructor, so clearing or sieving these
  // cells would show.
  untouched.marks[3] = true;
  untouched.keys[0] = 99;
  ASSERT_FALSE(untouched.table({12, 5, 10}).ok());
  EXPECT_TRUE(untouched.marks[3]);
  EXPECT_EQ(untouched.keys[0], 99u);

  // Bounds 0 and 1 hold no prime and cost nothing.
  for (std::size_t bound : {0u, 1u}) {
    Sieve empty(bound, 0);
    auto got = empty.table({bound, 0, 0});
    ASSERT_TRUE(got.ok()) << bound;
    EXPECT_TRUE(got->primes().empty());
    EXPECT_EQ(got->bound(), bound);
  }
}

TEST(PrimeTable, AgreesWithTrialDivision) {
  constexpr std::size_t bound = 2000;
  // One key slot per number is far more than the primes need, so primes() must cover only the
  // filled part of keys.
  Sieve sieve(bound, bound);
  PrimeTable table = sieved(sieve);
  std::vector<std::uint64_t> expected;
  for (std::uint64_t n = 2; n <= bound; ++n) {
    bool prime = true;
    // For 2 and 3 the loop body never runs, which leaves them prime as they should be.
    for (std::uint64_t d = 2; d * d <= n; ++d) prime = prime && n % d != 0;
    if (prime) expected.push_back(n);
  }
  EXPECT_EQ(std::vector<std::uint64_t>(table.primes().begin(), table.primes().end()), expected);
}

TEST(SymbolicRamp, ExpansionsAndFailures) {
  Sieve twelve(12, 5);
  auto example = twelve.table(kExampleLimits);
  ASSERT_TRUE(example.ok());
  std::vector<PrimeLogTerm> slots(8, PrimeLogTerm::EMPTY_SLOT);
  // At x = 4 the powers of 2 give (4/2 - 1) + (4/4 - 1) = 1, and 3 gives 4/3 - 1 = 1/3.
  auto at_four = prime_log::symbolic_ramp(q(4), *example, kExampleLimits, slots);
  ASSERT_TRUE(at_four.ok()) << debug_text(at_four.error());
  EXPECT_EQ(terms_of(*at_four), (Terms{{2, q(1)}, {3, q(1, 3)}}));

  Sieve ten(10, 4);
  PrimeTable small = sieved(ten);
  struct Case {
    Rational128 x;
    PrimeLogLimits limits;
    std::size_t slots;
    std::optional<PrimeLogError> error;
    Terms terms;
  };
  const PrimeLogLimits roomy{100, 10, 100};
  const auto dimension = PrimeLogError::arithmetic(WideError::DimensionMismatch);
  // At 9/2, the powers 2 and 4 give 5/4 + 1/8 = 11/8, and 3 gives 1/2. At 2 the sole contribution
  // is 2/2 - 1 = 0, so the expansion is empty. 11 passes the index limit of 100 but lies beyond
  // the table's bound of 10, a dimension mismatch, whereas I128_MAX breaks both rules and reports
  // the index limit.
  const Case cases[] = {
      {q(9, 2), roomy, 4, {}, {{2, q(11, 8)}, {3, q(1, 2)}}},
      {q(10), roomy, 4, {}, {{2, q(23, 4)}, {3, q(22, 9)}, {5, q(1)}, {7, q(3, 7)}}},
      {q(2), roomy, 4, {}, {}},
      {q(0), roomy, 0, {}, {}},
      {q(199, 100), roomy, 0, {}, {}},
      {q(-1), roomy, 4, PrimeLogError::arithmetic(WideError::InvalidDomain), {}},
      {q(-1, 2), roomy, 4, PrimeLogError::arithmetic(WideError::InvalidDomain), {}},
      {q(11), roomy, 4, dimension, {}},
      {q(10), {9, 10, 100}, 4, PrimeLogError::index_limit(), {}},
      {q(I128_MAX), roomy, 4, PrimeLogError::index_limit(), {}},
      // Four primes and the seven powers 2, 4, 8, 3, 9, 5, 7 up to 10.
      {q(10), {100, 10, 11}, 4, {}, {{2, q(23, 4)}, {3, q(22, 9)}, {5, q(1)}, {7, q(3, 7)}}},
      {q(10), {100, 10, 10}, 4, PrimeLogError::work_limit(), {}},
      {q(10), {100, 3, 100}, 4, PrimeLogError::term_limit(), {}},
      {q(10), roomy, 3, dimension, {}},
      // A zero coefficient takes no slot: at 3, L_2 has 1/2 and L_3 vanishes.
      {q(3), {100, 1, 100}, 1, {}, {{2, q(1, 2)}}},
  };
  for (const auto& c : cases) {
    std::vector<PrimeLogTerm> out(c.slots, PrimeLogTerm::EMPTY_SLOT);
    auto got = prime_log::symbolic_ramp(c.x, small, c.limits, out);
    if (c.error) {
      ASSERT_FALSE(got.ok()) << to_string(c.x);
      EXPECT_EQ(got.error(), *c.error) << to_string(c.x);
      continue;
    }
    ASSERT_TRUE(got.ok()) << to_string(c.x) << ": " << debug_text(got.error());
    EXPECT_EQ(terms_of(*got), c.terms) << to_string(c.x);
  }

  // Over the table of bound 12, 13 would miss the prime 13.
  auto beyond = prime_log::symbolic_ramp(q(13), *example, roomy, slots);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error().message(), "dimension mismatch");

  // x = 8 + 1/d with d near 2^123: 7/8 · x overflows for the powers 2, 4, 8.
  const i128 d = (i128{1} << 123) + 1;
  // The numerator 8d + 1 = 2^126 + 9 still fits an i128, so x itself can be built. Its whole part
  // 8 is within the table and the limits, which leaves the arithmetic as the cause of failure.
  auto huge = prime_log::symbolic_ramp(q(8 * d + 1, d), small, roomy, slots);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), PrimeLogError::arithmetic(WideError::Overflow));
}

// The ramp is Σ_{n ≤ x} (x / n − 1) Λ(n): summed directly over the prime
// powers n = p^k up to x, grouped by p.
TEST(SymbolicRamp, AgreesWithTheDirectSum) {
  constexpr std::size_t bound = 2000;
  Sieve sieve(bound, bound);
  PrimeTable table = sieved(sieve);
  std::mt19937_64 random(113);
  for (int trial = 0; trial < 200; ++trial) {
    // The largest x is 3999/2, just below the bound of 2000, so the table covers every trial.
    Rational128 x = q(static_cast<i128>(random() % 4000), static_cast<i128>(2 + random() % 20));
    auto r = static_cast<std::uint64_t>(x.numerator() / x.denominator());
    std::map<std::uint64_t, Rational128> direct;
    for (std::uint64_t p : table.primes()) {
      // Primes stay at or below 2000 and power at or below r, so the product that ends the loop
      // cannot overflow.
      for (std::uint64_t power = p; power <= r; power *= p) {
        Rational128 term = x.checked_div(q(static_cast<i128>(power))).value().checked_sub(Rational128::ONE).value();
        // A first access creates a default Rational128, and the sum relies on that being zero.
        direct[p] = direct[p].checked_add(term).value();
      }
    }
    Terms expected;
    for (const auto& [p, c] : direct) {
      // The ramp gives a vanishing coefficient no term, so the expected list must drop it too;
      // this happens when x equals a prime p and no smaller power of p contributes.
      if (!c.is_zero()) expected.emplace_back(p, c);
    }
    std::vector<PrimeLogTerm> out(bound, PrimeLogTerm::EMPTY_SLOT);
    auto got = prime_log::symbolic_ramp(x, table, kWide, out);
    ASSERT_TRUE(got.ok()) << to_string(x) << ": " << debug_text(got.error());
    EXPECT_EQ(terms_of(*got), expected) << to_string(x);
  }
}

}  // namespace
}  // namespace quorvatrine
