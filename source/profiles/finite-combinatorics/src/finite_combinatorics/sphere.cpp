/*
 * Counts the words of a fixed length over the digits 0 to alphabet - 1 by the sum of their squared
 * digits, finds the most common sum, and turns a rank into a word with that sum. Control starts at
 * preflight_sphere, which bounds all sizes and yields a plan. With that plan build_table fills a
 * caller's table, or replay_table verifies one, and either yields a SphereCount. SphereCount reads
 * the same table again in unrank, so the caller must keep it alive and unchanged.
 */
#include "finite_combinatorics/sphere.hpp"

#include <algorithm>

#include "support/debug.hpp"
#include "support/fault.hpp"

namespace quorvatrine::finite_combinatorics {
namespace {

// A size that must also fit the 64-bit fields of a plan or a budget.
std::optional<std::uint64_t> narrow(std::optional<u128> value) {
  // An empty value means an earlier step overflowed, and it stays empty, so a chain of steps needs
  // one test at its end.
  if (!value || *value > UINT64_MAX) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

// base^exponent by binary powering; the base is not squared after the last
// bit, so a power that fits never overflows on the way.
std::optional<u128> checked_power(u128 base, std::uint64_t exponent) {
  u128 result = 1;
  // For exponent 5 the result becomes b, the base goes to b^2 and then b^4, and the result becomes
  // b^5; b^8 is never computed. Exponent 0 gives 1.
  while (exponent != 0) {
    if (exponent & 1) {
      auto product = int128::mul(result, base);
      if (!product) return std::nullopt;
      result = *product;
    }
    exponent >>= 1;
    if (exponent != 0) {
      auto square = int128::mul(base, base);
      if (!square) return std::nullopt;
      base = *square;
    }
  }
  return result;
}

// d must not exceed the plan's dimension, because the optional is dereferenced without a test.
std::size_t row_start(std::uint64_t d, std::uint64_t s) {
  // Within a plan every offset is below table_entries, which fits.
  return static_cast<std::size_t>(*sphere::row_offset(d, s));
}

}  // namespace

void debug_write(debug::Writer& out, const SphereBudget& budget) {
  // Spreads the tuple of fields into separate arguments, so the record follows whatever fields()
  // lists.
  std::apply([&](const auto&... fields) { out.record("SphereBudget", fields...); }, budget.fields());
}

std::string SphereError::message() const { return debug_text(*this); }

u128 SpherePlan::lower_bound() const {
  // The average number of words per norm, rounded up: some norm must hold at least that many.
  // Three binary digits give 8 words over 4 norms, so at least 2. Testing the remainder avoids a
  // sum that could overflow before the division.
  return word_count_ / norm_count_ + (word_count_ % norm_count_ != 0 ? 1 : 0);
}

SphereCount::SphereCount(const SpherePlan& plan, std::span<const u128> table) : table_(table), plan_(plan) {
  const std::size_t start = row_start(plan.dimension(), plan.digit_square_max());
  // Scans the last row, which covers words of full length. The strict comparison keeps the
  // smallest norm on a tie: the row 1, 3, 3, 1 gives norm 1 with 3 words.
  for (std::uint64_t q = 0; q < plan.norm_count(); ++q) {
    if (table[start + q] > cardinality_) {
      cardinality_ = table[start + q];
      squared_norm_ = q;
    }
  }
}

namespace sphere {

// Row k has s k + 1 entries, one for each norm from 0 to s k, so row d starts at d + s d (d - 1) /
// 2. For s = 4 and d = 3 that is 3 + 12 = 15, the sum of the row lengths 1, 5 and 9.
std::optional<u128> row_offset(u128 d, u128 s) {
  // Row 0 is handled first because d - 1 would wrap around.
  if (d == 0) return 0;
  // d (d - 1) is even, so halve the even factor first.
  u128 a = d;
  u128 b = d - 1;
  if (a % 2 == 0) a /= 2; else b /= 2;
  auto half = int128::mul(a, b);
  if (!half) return std::nullopt;
  auto scaled = int128::mul(s, *half);
  if (!scaled) return std::nullopt;
  return int128::add(d, *scaled);
}

Result<SpherePlan, SphereError> preflight_sphere(std::uint64_t dimension, std::uint64_t alphabet, u128 max_ratio,
                                                 u128 modulus, const SphereBudget& budget) {
  // Refusing zeros here also keeps a - 1 below from wrapping.
  if (dimension == 0 || alphabet == 0 || max_ratio == 0 || modulus == 0) return fail(SphereError::invalid_parameters());
  auto base = int128::mul(static_cast<u128>(alphabet), max_ratio);
  if (!base) return fail(SphereError::capacity());
  auto required = checked_power(*base, dimension);
  if (!required) return fail(SphereError::capacity());
  // A modulus equal to base^dimension is enough, since members run from 0 to one less than that.
  if (modulus < *required) return fail(SphereError::modulus_too_small(*required, modulus));

  const u128 a = alphabet;
  const u128 d = dimension;
  // From here the sizes are derived in order. For alphabet 3 and dimension 2: s = 4, norms 0 to 8
  // make 9, and the table has 15 entries with 14 * 3 = 42 transitions.
  auto s = narrow(int128::mul(a - 1, a - 1));
  if (!s) return fail(SphereError::capacity());
  auto ds = int128::mul(d, static_cast<u128>(*s));
  auto norm_count = ds ? narrow(int128::add(*ds, 1)) : std::nullopt;
  auto rows = int128::add(d, 1);
  if (!norm_count || !rows) return fail(SphereError::capacity());
  // The start of the row after the last one is the length of the whole table.
  auto entries = narrow(row_offset(*rows, *s));
  if (!entries) return fail(SphereError::capacity());
  // The single entry of row 0 has no predecessors; each other entry is charged one check per
  // digit.
  auto transitions = narrow(int128::mul(static_cast<u128>(*entries - 1), a));
  if (!transitions) return fail(SphereError::capacity());
  auto word_count = checked_power(a, dimension);
  if (!word_count) return fail(SphereError::capacity());
  // No count can exceed the number of words, so its bit length bounds all entries.
  const auto count_bits = static_cast<std::uint32_t>(int128::bit_length(*word_count));

  SphereBudget needs{*entries, *transitions, count_bits};
  // The budget is compared last, so the error can report the complete needs.
  if (needs.table_entries > budget.table_entries || needs.transition_checks > budget.transition_checks ||
      needs.count_bits > budget.count_bits) {
    return fail(SphereError::budget_exceeded(needs));
  }
  return SpherePlan{*base, *word_count, dimension, alphabet, *s, *norm_count, *entries, *transitions, count_bits};
}

Result<SphereCount, SphereError> build_table(const SpherePlan& plan, std::span<u128> table) {
  if (table.size() != plan.table_entries()) return fail(SphereError::shape(plan.table_entries(), table.size()));
  // Clearing is required because the loop below adds into the entries.
  std::fill(table.begin(), table.end(), u128{0});
  // The empty word is the one word of length 0, with norm 0.
  table[0] = 1;
  const std::uint64_t s = plan.digit_square_max();
  for (std::uint64_t d = 1; d <= plan.dimension(); ++d) {
    const std::size_t previous = row_start(d - 1, s);
    const std::size_t current = row_start(d, s);
    // Each count in row d - 1 is pushed forward by appending every digit j, which raises the norm
    // by j^2. With two digits the rows are 1, then 1 1, then 1 2 1, then 1 3 3 1. The target q +
    // j^2 is at most s d, so it stays inside row d.
    for (std::uint64_t q = 0; q <= s * (d - 1); ++q) {
      const u128 ways = table[previous + q];
      if (ways == 0) continue;
      for (std::uint64_t j = 0; j < plan.alphabet(); ++j) {
        u128& entry = table[current + q + j * j];
        auto sum = int128::add(entry, ways);
        if (!sum) return fail(SphereError::capacity());
        entry = *sum;
      }
    }
  }
  return SphereCount(plan, table);
}

Result<std::optional<SphereCount>, SphereError> replay_table(const SpherePlan& plan, std::span<const u128> table) {
  using Replayed = std::optional<SphereCount>;
  if (table.size() != plan.table_entries()) return fail(SphereError::shape(plan.table_entries(), table.size()));
  // A table with wrong contents gives an empty optional; errors are kept for a wrong length or an
  // overflow.
  if (table[0] != 1) return Replayed();
  const std::uint64_t s = plan.digit_square_max();
  for (std::uint64_t d = 1; d <= plan.dimension(); ++d) {
    const std::size_t previous = row_start(d - 1, s);
    const std::size_t current = row_start(d, s);
    const std::uint64_t previous_top = s * (d - 1);
    // Works in the other direction from build_table: each entry is recomputed from the row before
    // it. That row has already been verified, so the check carries from row 0 to the last.
    for (std::uint64_t q = 0; q <= s * d; ++q) {
      u128 expected = 0;
      // The bound j * j <= q keeps the subtraction from wrapping.
      for (std::uint64_t j = 0; j < plan.alphabet() && j * j <= q; ++j) {
        // A small digit can leave a rest above the previous row's top while a larger digit still
        // fits, so this skips the digit and does not end the loop.
        if (q - j * j > previous_top) continue;
        auto sum = int128::add(expected, table[previous + q - j * j]);
        if (!sum) return fail(SphereError::capacity());
        expected = *sum;
      }
      if (table[current + q] != expected) return Replayed();
    }
  }
  return Replayed(SphereCount(plan, table));
}

}  // namespace sphere

// Walks the positions from the left. Each digit j owns a block of ranks as long as the number of
// ways to finish the word, so ranks follow lexicographic order. With two digits, length 3 and norm
// 1, rank 1 falls in the block of 2 for a leading 0, then skips the block of 1 for a second 0, and
// gives 0, 1, 0.
Result<u128, SphereError> SphereCount::unrank(u128 rank, std::span<std::uint64_t> digits) const {
  if (digits.size() != plan_.dimension()) return fail(SphereError::shape(plan_.dimension(), digits.size()));
  if (rank >= cardinality_) return fail(SphereError::rank_out_of_range());
  const std::uint64_t s = plan_.digit_square_max();
  std::uint64_t remaining = squared_norm_;
  u128 member = 0;
  for (std::uint64_t i = 0; i < plan_.dimension(); ++i) {
    const std::uint64_t after = plan_.dimension() - 1 - i;
    std::uint64_t j = 0;
    for (;; ++j) {
      // Stops the search at the alphabet's end and keeps remaining - j * j from wrapping. Digits
      // already found stay written when this fails.
      if (j == plan_.alphabet() || j * j > remaining) return fail(SphereError::rank_out_of_range());
      const std::uint64_t rest = remaining - j * j;
      // A rest above s * after has no completion, and without the test the index would run into
      // the next row.
      const u128 ways = rest > s * after ? 0 : table_[row_start(after, s) + rest];
      if (rank < ways) break;
      rank -= ways;
    }
    // The digits also form a number in the plan's base, with the first digit as the most
    // significant; 0, 1, 0 in base 2 gives 2.
    digits[i] = j;
    // member < base^D, which preflight bounded, so these steps cannot fail.
    auto shifted = int128::mul(member, plan_.base());
    auto next = shifted ? int128::add(*shifted, static_cast<u128>(j)) : std::nullopt;
    ensure(next.has_value(), "sphere member beyond the preflight's bound");
    member = *next;
    remaining -= j * j;
  }
  return member;
}

}  // namespace quorvatrine::finite_combinatorics
